/*
 * Runs a line edit whose panel, icon, inner buttons and message label are arranged around Qt's own
 * text area. Changes to the icon, buttons, margins or borders go through relayTextMargins, which
 * reserves room for them in QLineEdit's text margins, while layoutInner places the buttons and the
 * label. Text changes arrive at handleTextChanged, which toggles the clear button, and at validate
 * while an expression is set. The shared state sits in Private, which several methods check for
 * because they may run without it.
 */
#include "uilib/edits/clinedit.h"

#include "uilib/anim/canimationwidget.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgetbase.h"
#include "uilib/widgets/cwidgettext.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <algorithm>

namespace {

QMargins sum(const QMargins &a, const QMargins &b)
{
    return QMargins(a.left() + b.left(), a.top() + b.top(), a.right() + b.right(), a.bottom() + b.bottom());
}

// Inner buttons keep a fixed width when the theme gave them one, else their own preference.
int innerButtonWidth(const QWidget *button)
{
    if (button->minimumWidth() == button->maximumWidth())
        return button->minimumWidth();
    return button->sizeHint().width();
}

CStateColors defaultIconColors()
{
    const QColor none(Qt::transparent);
    return CStateColors(none, none, none, QColor(), none, none, none, QColor());
}

} // namespace

class CLinEdit::Private
{
public:
    explicit Private(CLinEdit *edit)
        : q(edit)
    {
    }

    CLinEdit *q;
    int textOffset = 0;
    int buttonSpacing = 0;
    // Zero leaves the echo mode alone; any other value ties it to the focus.
    int passwordMode = 0;
    // Comes from CIconRepo and is not deleted here.
    CIcon *icon = nullptr;
    QMargins iconMargins;
    CStateColors iconColors = defaultIconColors();
    bool defaultWidthHint = true;
    // In order of addition, the first one rightmost. A button deleted elsewhere leaves a null
    // entry, which the loops skip.
    QList<QPointer<QWidget>> buttons;
    QPointer<CButton> clearButton;
    bool cancelClears = false;
    bool messageShown = false;
    // Starts true because a field without an expression has nothing to fail.
    bool valid = true;
    QPointer<QRegularExpressionValidator> validator;
    QMetaObject::Connection validation;
    CAnimationWidget *animation = nullptr;
    // Normally a child of the field's parent, which may delete it first; hence the QPointer.
    QPointer<CWidgetText> label;
};

CLinEdit::CLinEdit(int styleType, QWidget *parent)
    : QLineEdit(parent)
    , CPanelDraw(this)
    , CDrawable(styleType)
    , CEventFocus1(this)
    , d(std::make_unique<Private>(this))
{
    // The panel is the frame; Qt's own would paint over it.
    setFrame(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textChanged, this, &CLinEdit::handleTextChanged);
    setFocusPolicy(Qt::WheelFocus);
    d->animation = new CAnimationWidget(2, this);
    d->animation->setWidget(this);
    // Comes last so that the palette meets a field whose private state and animation already
    // exist.
    applyStyle();
}

CLinEdit::~CLinEdit()
{
    // A label that is a child of this field is deleted by Qt; one under another parent, or under
    // none, has to go here.
    if (d->label && d->label->parent() != this)
        delete d->label.data();
}

CAnimationWidget *CLinEdit::stateAnimation() const
{
    return d->animation;
}

void CLinEdit::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applyLineEdit(this, styleType());
}

CButton *CLinEdit::addButton(const QString &iconName)
{
    auto *button = new CButton(26, iconName, this);
    addInnerButton(button);
    return button;
}

void CLinEdit::addInnerButton(QWidget *button)
{
    button->setParent(this);
    if (auto *base = qobject_cast<CWidgetBase *>(button))
        connect(base, &CWidgetBase::visibilityToParentChanged, this, [this] { relayTextMargins(); });
    // Must precede relayTextMargins, which sums the widths of the listed buttons.
    d->buttons.append(button);
    relayTextMargins();
}

void CLinEdit::addClearButton(bool cancelClears)
{
    // A second call changes nothing, not even the cancelClears choice.
    if (d->clearButton)
        return;
    const QString iconName = Cpalette::current() ? Cpalette::current()->iconPath(4) : QString();
    auto *button = new CButton(26, iconName, this);
    d->clearButton = button;
    // Visibility is set before the button is added, so the first margin calculation already counts
    // it correctly.
    button->setVisible(!text().isEmpty());
    addInnerButton(button);
    connect(button, &CButton::clicked, this, &CLinEdit::clearFromButton);
    d->cancelClears = cancelClears;
    // Closes the path from keyPressEvent: the cancel key emits cancelPressed, and that clears the
    // field like a click.
    if (cancelClears)
        connect(this, &CLinEdit::cancelPressed, this, &CLinEdit::clearFromButton);
    layoutInner();
}

void CLinEdit::clearFromButton()
{
    clear();
    // clear() emits textChanged but not textEdited, so listeners for user edits are told by hand.
    emit textEdited(QString());
    if (d->clearButton)
        d->clearButton->hide();
}

CButton *CLinEdit::clearButton() const
{
    return d->clearButton;
}

QList<QWidget *> CLinEdit::innerButtons() const
{
    QList<QWidget *> buttons;
    for (const QPointer<QWidget> &button : d->buttons) {
        if (button)
            buttons.append(button);
    }
    return buttons;
}

void CLinEdit::setIcon(const QString &name)
{
    CIcon *icon = name.isEmpty() ? nullptr : CIconRepo::instance().icon(name);
    // An unusable icon counts as none, so it takes no width and paintEvent skips it.
    if (icon && (!icon->isValid() || icon->defaultSize().isEmpty()))
        icon = nullptr;
    d->icon = icon;
    relayTextMargins();
}

void CLinEdit::setIconMargins(const QMargins &margins)
{
    d->iconMargins = margins;
    relayTextMargins();
}

void CLinEdit::setIconColors(const CStateColors &colors)
{
    if (d->iconColors == colors)
        return;
    d->iconColors = colors;
    update();
}

void CLinEdit::setButtonsSpacing(int spacing)
{
    d->buttonSpacing = spacing;
    relayTextMargins();
}

void CLinEdit::setTextOffset(int offset)
{
    d->textOffset = offset;
    relayTextMargins();
}

void CLinEdit::setDefaultWidthHint(bool on)
{
    d->defaultWidthHint = on;
    updateGeometry();
}

void CLinEdit::setPasswordMode(int mode)
{
    d->passwordMode = mode;
    applyEchoMode();
}

int CLinEdit::passwordMode() const
{
    return d->passwordMode;
}

void CLinEdit::applyEchoMode()
{
    if (d->passwordMode == 0)
        return;
    // Qt updates the focus widget before it sends the focus events, so hasFocus() is already right
    // when event() calls this.
    setEchoMode(hasFocus() ? QLineEdit::Normal : QLineEdit::Password);
}

void CLinEdit::setTextSilently(const QString &newText)
{
    const QSignalBlocker blocker(this);
    if (newText == text())
        return;
    setText(newText);
    // The blocker also silences this field's own textChanged connection, so the clear button and
    // the geometry are updated by a direct call.
    handleTextChanged(newText);
}

void CLinEdit::setMargins(const QMargins &margins)
{
    CPanelDraw::setMargins(margins);
    relayTextMargins();
}

void CLinEdit::setPadding(const QMargins &padding)
{
    CPanelDraw::setPadding(padding);
    relayTextMargins();
}

void CLinEdit::geometryChanged()
{
    CPanelDraw::geometryChanged();
    // Border widths reach the text margins through here; margins and padding through their setters.
    relayTextMargins();
}

int CLinEdit::iconWidth() const
{
    if (!d || !d->icon)
        return 0;
    return d->icon->defaultSize().width() + d->iconMargins.left() + d->iconMargins.right();
}

int CLinEdit::buttonsWidth() const
{
    if (!d)
        return 0;
    int width = 0;
    for (const QPointer<QWidget> &button : d->buttons) {
        // isVisibleTo counts a button that would show with the field, so the width is right before
        // the field itself is on screen.
        if (button && button->isVisibleTo(this))
            width += innerButtonWidth(button);
    }
    // The spacing is added once, not per button: two 20 pixel buttons with a spacing of 4 take 44,
    // and no visible buttons take 0.
    return width > 0 ? width + d->buttonSpacing : 0;
}

void CLinEdit::relayTextMargins()
{
    if (!d)
        return;
    const QMargins m = margins(), b = borderWidths(), p = padding();
    // With padding 6, margin 0, border 1 and an icon width of 20, the left margin is 6 + 0 + 1 +
    // 20 - 2 = 25.
    const int left = p.left() + m.left() + b.left() + iconWidth() - 2;
    const int right = buttonsWidth() + b.right() + p.right() + m.right() - 2;
    // Opposite signs at top and bottom shift the text vertically without changing its height; an
    // offset of 1 moves it down one pixel.
    const QMargins wanted(left, d->textOffset, right, -d->textOffset);
    if (textMargins() != wanted)
        setTextMargins(wanted);
    updateGeometry();
    update();
}

QSize CLinEdit::chromeSize() const
{
    const QMargins all = sum(sum(padding(), margins()), borderWidths());
    return QSize(all.left() + all.right() + iconWidth(), all.top() + all.bottom());
}

// The width has three modes: a fixed number of 'x' widths by default, for both hints; otherwise
// one 'x' for the minimum, and the wider of the shown text and the input mask for the preferred
// size. Without a palette and with a 7 pixel 'x', the default adds 24 * 7 = 168 to the frame, icon
// and buttons.
QSize CLinEdit::hintFor(bool minimum) const
{
    QSize size = chromeSize();
    const QFontMetrics metrics = fontMetrics();
    const int xAdvance = metrics.horizontalAdvance(QLatin1Char('x'));
    if (d->defaultWidthHint) {
        const int count = Cpalette::current() ? Cpalette::current()->metric(26) : 24;
        size.rwidth() += xAdvance * count;
    } else if (minimum) {
        size.rwidth() += xAdvance;
    } else {
        const QString shown = text().isEmpty() ? placeholderText() : text();
        size.rwidth() += std::max(metrics.horizontalAdvance(shown), metrics.horizontalAdvance(inputMask()));
    }
    size.rheight() += metrics.height();
    size.rwidth() += buttonsWidth() + 3;
    return size;
}

QSize CLinEdit::sizeHint() const
{
    return hintFor(false);
}

QSize CLinEdit::minimumSizeHint() const
{
    return hintFor(true);
}

void CLinEdit::handleTextChanged(const QString &newText)
{
    if (d->clearButton) {
        const bool shouldShow = !newText.isEmpty();
        // Margins and buttons are laid out again just when the text turns empty or stops being
        // empty, not on each keystroke.
        if (d->clearButton->isVisibleTo(this) != shouldShow) {
            d->clearButton->setVisible(shouldShow);
            relayTextMargins();
            layoutInner();
        }
    }
    const QSizePolicy::Policy policy = sizePolicy().horizontalPolicy();
    // The preferred width may depend on the text, so the layout is asked again; under the two
    // Minimum policies typing alone does not trigger this.
    if (policy != QSizePolicy::Minimum && policy != QSizePolicy::MinimumExpanding)
        updateGeometry();
}

void CLinEdit::setRegExp(const QString &pattern)
{
    if (d->validator) {
        // A validator that someone else has set since then is left in place.
        if (validator() == d->validator)
            setValidator(nullptr);
        d->validator->deleteLater();
        d->validator = nullptr;
    }
    // Without this, each new expression would add another connection to validate.
    disconnect(d->validation);
    if (pattern.isEmpty())
        return;
    const QRegularExpression expression(pattern);
    if (!expression.isValid()) {
        // A pattern that does not compile cannot judge anything: the field stays unchecked rather
        // than invalid for good.
        qWarning("CLinEdit: ignoring a regular expression that does not compile: %s",
                 qPrintable(expression.errorString()));
        return;
    }
    d->validator = new QRegularExpressionValidator(expression, this);
    setValidator(d->validator);
    d->validation = connect(this, &QLineEdit::textChanged, this, &CLinEdit::validate);
    // Starting from false makes the textChanged below report isValidChanged(true) when the current
    // text is acceptable. Text that is already invalid causes no signal, since the state does not
    // change.
    d->valid = false;
    showMessage(QString(), QColor());
    // Runs validate on the existing text, and reaches all other textChanged listeners although the
    // text is the same.
    emit textChanged(text());
}

void CLinEdit::validate(const QString &currentText)
{
    if (!d->validator)
        return;
    QString copy = currentText;
    int position = 0;
    // Intermediate input passes as valid: for the pattern \d{3}, "12" is accepted and "1a" is not.
    // The validator takes its text by non-const reference, hence the copy.
    const bool valid = d->validator->validate(copy, position) != QValidator::Invalid;
    if (valid == d->valid)
        return;
    d->valid = valid;
    emit isValidChanged(valid);
}

bool CLinEdit::isValid() const
{
    return d->valid;
}

void CLinEdit::showMessage(const QString &message, const QColor &color)
{
    // Set before layoutInner, which shows the label or hides it by this flag.
    d->messageShown = true;
    if (!d->label)
        d->label = new CWidgetText(8, parentWidget());
    d->label->setText(message);
    d->label->resize(width(), d->label->sizeHint().height());
    // The caller's colour comes first, then the palette's, and plain red when there is no palette.
    const QColor textColor =
        color.isValid() ? color : (Cpalette::current() ? Cpalette::current()->color(19) : QColor(Qt::red));
    setWidgetTextColor(d->label, textColor);
    layoutInner();
}

void CLinEdit::hideMessage()
{
    if (!d->label)
        return;
    d->messageShown = false;
    d->label->clear();
    layoutInner();
}

bool CLinEdit::isMessageShown() const
{
    return d->messageShown;
}

CWidgetText *CLinEdit::messageLabel() const
{
    return d->label;
}

// The label is positioned in the parent's coordinates, so it has to follow the field to a new
// parent.
void CLinEdit::moveLabelToParent()
{
    if (d->label && d->label->parentWidget() != parentWidget())
        d->label->setParent(parentWidget());
}

void CLinEdit::layoutInner()
{
    const QMargins m = margins(), b = borderWidths();
    const int top = b.top() + m.top();
    const int innerHeight = std::max(0, height() - (m.top() + m.bottom() + b.top() + b.bottom()));
    // Buttons are placed from the right edge inwards: in a field 200 wide with a border of 1 and
    // no margin, buttons of 20 and 30 start at 179 and 149.
    int right = width() - b.right() - m.right();
    for (const QPointer<QWidget> &button : d->buttons) {
        if (!button || !button->isVisibleTo(this))
            continue;
        const int buttonWidth = innerButtonWidth(button);
        right -= buttonWidth;
        button->setGeometry(right, top, buttonWidth, innerHeight);
    }
    if (!d->label)
        return;
    // The label lies directly below the field, outside its rectangle, so it needs a parent to sit
    // in; raise() keeps it above sibling widgets.
    if (d->label->parentWidget() && d->messageShown && parentWidget()) {
        d->label->setGeometry(x(), y() + height(), width(), d->label->sizeHint().height());
        d->label->show();
        d->label->raise();
    } else {
        d->label->hide();
    }
}

// Reacts before QLineEdit does and still passes each event on, so Qt's own handling is kept.
bool CLinEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        applyEchoMode();
        emit focused();
        break;
    case QEvent::FocusOut:
        applyEchoMode();
        emit focusLost();
        break;
    case QEvent::ParentChange:
        moveLabelToParent();
        layoutInner();
        break;
    case QEvent::Move:
    // The label is a sibling and does not move or appear with the field by itself.
    case QEvent::Show:
        layoutInner();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void CLinEdit::keyPressEvent(QKeyEvent *event)
{
    // With no text to clear, the key goes on to QLineEdit as usual.
    if (event->matches(QKeySequence::Cancel) && !text().isEmpty() && d->clearButton && d->cancelClears) {
        event->accept();
        emit cancelPressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CLinEdit::mouseMoveEvent(QMouseEvent *event)
{
    // During a drag, such as a text selection, the cursor stays as it is.
    if (event->buttons() != Qt::NoButton) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    // Leaves out the icon and the visible buttons, so the text cursor shape appears just over the
    // text.
    const QRect textArea =
        rect().marginsRemoved(sum(margins(), borderWidths())).adjusted(iconWidth(), 0, -buttonsWidth(), 0);
    setCursor(textArea.contains(event->pos()) ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void CLinEdit::paintEvent(QPaintEvent *event)
{
    {
        CPaintContext context(this);
        // The panel goes first, since QLineEdit then draws the text over it and the icon follows
        // on top.
        CPanelDraw::paint(context, d->animation);
    }
    QLineEdit::paintEvent(event);
    if (!d->icon)
        return;
    QPainter painter(this);
    // Padding is not removed here; it lies between the icon and the text, as relayTextMargins adds
    // it after the icon width.
    const QRect area = rect().marginsRemoved(sum(sum(margins(), borderWidths()), d->iconMargins));
    const QSize iconSize = d->icon->defaultSize();
    const QRect cell = alignRect(Qt::AlignLeft | Qt::AlignVCenter, area, iconSize, false);
    const QColor tint = d->iconColors.normal().isValid() ? stateColor(d->iconColors, d->animation) : QColor();
    d->icon->paintAnimated(&painter, cell, Qt::AlignCenter, iconSize, tint, d->animation);
}

void CLinEdit::resizeEvent(QResizeEvent *event)
{
    // The panel gets the new size before the buttons and the label are placed.
    setPaintSize(size());
    QLineEdit::resizeEvent(event);
    layoutInner();
}
