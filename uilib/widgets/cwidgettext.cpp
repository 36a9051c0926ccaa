/*
 * Adds two plain-text modes to QLabel, elision and wrapping at any character, and leaves other
 * text to QLabel. paintEvent() first brings a cached elided string up to date, then draws that
 * string or the wrapped text, or hands over to QLabel. Rich text gets its wrapping through a
 * callback that is registered for the label while wrapAnywhere is on. A resize or a call to
 * setElideMode() empties the cache, so isElided() is settled again only by the next paint.
 */
#include "uilib/widgets/cwidgettext.h"

#include "uilib/anim/canimationinactive.h"
#include "uilib/anim/copacityeffect.h"
#include "uilib/hooks/itextoptioncallback.h"
#include "uilib/hooks/textoptionregistry.h"
#include "uilib/style/cpalette.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <climits>

// Also the label's text-option callback: rich text, which QLabel lays out in a text document, gets
// the wrap-anywhere option whatever Qt code sets the document's option.
class CWidgetText::Private : public Glob::ITextOptionCallback
{
public:
    explicit Private(CWidgetText *label)
        : q(label)
    {
    }

    void adjustTextOption(QTextOption &option) override
    {
        if (wrapAnywhere)
            option.setWrapMode(QTextOption::WrapAnywhere);
    }

    CWidgetText *q;
    CAnimationInactive *animation = nullptr;
    Qt::TextElideMode elideMode = Qt::ElideNone;
    // Meaningful only while elided is true; it keeps its old content when elided turns false.
    QString elidedText;
    // The text that the elision was last worked out for. Clearing it forces a new measurement at
    // the next paint.
    QString fullText;
    bool elided = false;
    bool wrapAnywhere = false;
};

CWidgetText::CWidgetText(int styleType, QWidget *parent)
    : QLabel(parent)
    , CDrawable(styleType)
    , d(std::make_unique<Private>(this))
{
    // Created before applyStyle() runs, so that stateAnimation() is not null when the palette
    // styles the label.
    d->animation = new CAnimationInactive(1, this);
    d->animation->setWidget(this);
    auto *effect = new COpacityEffect(this);
    connect(d->animation, &CAnimationInactive::disabledProgressChanged, this,
            [this, effect] { effect->setOpacity(d->animation->opacity()); });
    applyStyle();
}

CWidgetText::CWidgetText(QWidget *parent)
    : CWidgetText(7, parent)
{
}

CWidgetText::~CWidgetText()
{
    // The registry was given a pointer to d, which is about to be destroyed, so the entry has to
    // go first.
    if (d->wrapAnywhere)
        unregisterTextOptionCallback(this);
}

void CWidgetText::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applyLabel(this, styleType());
}

CAnimationInactive *CWidgetText::stateAnimation() const
{
    return d->animation;
}

Qt::TextElideMode CWidgetText::elideMode() const
{
    return d->elideMode;
}

bool CWidgetText::isElided() const
{
    return d->elided;
}

QString CWidgetText::elidedText() const
{
    return d->elidedText;
}

void CWidgetText::setElideMode(Qt::TextElideMode mode)
{
    // Reset even if the mode stays the same, so the next paint measures again.
    d->fullText.clear();
    d->elided = false;
    if (d->elideMode == mode)
        return;
    d->elideMode = mode;
    QSizePolicy policy = sizePolicy();
    // Maximum lets a layout shrink an eliding label below its size hint but not stretch it beyond;
    // without elision the label may do both.
    policy.setHorizontalPolicy(mode == Qt::ElideNone ? QSizePolicy::Preferred : QSizePolicy::Maximum);
    setSizePolicy(policy);
    update();
}

bool CWidgetText::wrapAnywhere() const
{
    return d->wrapAnywhere;
}

void CWidgetText::setWrapAnywhere(bool on)
{
    if (d->wrapAnywhere == on)
        return;
    d->wrapAnywhere = on;
    // The callback has to be added or removed before the new layout below, or that layout would
    // still use the previous wrap mode.
    if (on)
        registerTextOptionCallback(this, d.get());
    else
        unregisterTextOptionCallback(this);
    // Makes QLabel lay its text out again, so that a rich-text document takes the new option.
    setWordWrap(wordWrap());
    // Height-for-width may just have been switched on or off, and the parent layout has to ask
    // again.
    updateGeometry();
    update();
}

// Tells whether this class wraps the text itself. AutoText counts as plain only if Qt finds no
// markup in it; rich text takes the callback route instead.
bool CWidgetText::wrapsPlainTextAnywhere() const
{
    if (!d->wrapAnywhere)
        return false;
    return textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
}

QSize CWidgetText::minimumSizeHint() const
{
    if (d->elideMode == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    // Room for the first character and the dots: "Settings" asks for the width of "S...", and with
    // no measured text it is just "...".
    const QString shortest = d->fullText.isEmpty() ? QStringLiteral("...") : d->fullText.left(1) + "...";
    const QMargins margins = contentsMargins();
    return QFontMetrics(font()).boundingRect(shortest).size() +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

bool CWidgetText::hasHeightForWidth() const
{
    return wrapsPlainTextAnywhere() || QLabel::hasHeightForWidth();
}

int CWidgetText::heightForWidth(int width) const
{
    if (!wrapsPlainTextAnywhere())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    // At least 1, so that a width smaller than the margins still gives a usable rectangle; a width
    // of 100 with side margins of 4 leaves 92. The INT_MAX height below leaves room for any number
    // of lines.
    const int inner = std::max(1, width - margins.left() - margins.right());
    const QRect bounds =
        QFontMetrics(font()).boundingRect(QRect(0, 0, inner, INT_MAX), int(alignment()) | Qt::TextWrapAnywhere, text());
    return bounds.height() + margins.top() + margins.bottom();
}

void CWidgetText::updateElision()
{
    // Only the text is compared, so a change of width has to clear fullText to be noticed, as
    // resizeEvent() does.
    if (text() == d->fullText)
        return;
    d->fullText = text();
    d->elided = false;
    // Rich text is not elided, as a cut could fall inside a tag.
    if (d->elideMode == Qt::ElideNone || Qt::mightBeRichText(d->fullText))
        return;
    d->elidedText = QFontMetrics(font()).elidedText(d->fullText, d->elideMode, contentsRect().width(), 0);
    // Text that fits comes back unchanged, so elided stays false and the other paint paths take
    // it.
    d->elided = d->elidedText != d->fullText;
}

void CWidgetText::paintEvent(QPaintEvent *event)
{
    updateElision();
    // Elision is tested before wrapping, so with both enabled, text too wide for one line is
    // elided rather than wrapped.
    if (d->elided) {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), int(alignment()), d->elidedText);
        return;
    }
    if (wrapsPlainTextAnywhere()) {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextOption option(alignment());
        option.setWrapMode(QTextOption::WrapAnywhere);
        painter.drawText(QRectF(contentsRect()), text(), option);
        return;
    }
    QLabel::paintEvent(event);
}

void CWidgetText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    d->fullText.clear();
    d->elided = false;
}
