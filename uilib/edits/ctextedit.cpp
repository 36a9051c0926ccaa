/*
 * Lays a themed panel under a QPlainTextEdit and fits Qt's scroll area into it. Most of the work
 * starts in event(): painting draws the panel behind the unfilled viewport, and resizes and layout
 * requests go to Qt first, after which layoutScrollBars() moves the bars inside the border. In
 * auto-height mode a change of the document's size calls updateGeometry(), which makes a layout
 * ask heightForWidth() again.
 */
#include "uilib/edits/ctextedit.h"

#include "uilib/anim/canimationwidget.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/style/cpalette.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QScopedPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// The document's own margin; the viewport margins make up the rest of the panel's padding.
constexpr int kDocumentMargin = 4;
} // namespace

CTextEdit::CTextEdit(int styleType, QWidget *parent)
    : QPlainTextEdit(parent)
    , CPanelDraw(this)
    , CDrawable(styleType)
    , CEventFocus1(this)
{
    viewport()->setAttribute(Qt::WA_Hover);
    setFrameStyle(QFrame::NoFrame);
    // The panel is painted on the widget behind the viewport, so a filled viewport or corner would
    // cover it.
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(kDocumentMargin);
    auto *corner = new QWidget;
    corner->setAutoFillBackground(false);
    setCornerWidget(corner);
    m_animation = new CAnimationWidget(2, this);
    m_animation->setWidget(this);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { emit plainTextChanged(toPlainText()); });
    // Queued, so that the bars are placed after Qt has finished its own layout for the new range,
    // which would otherwise move them back.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &CTextEdit::layoutScrollBars, Qt::QueuedConnection);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CTextEdit::layoutScrollBars, Qt::QueuedConnection);
    applyStyle();
}

CTextEdit::~CTextEdit() = default;

void CTextEdit::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applyTextEdit(this, styleType());
}

void CTextEdit::setText(const QString &text)
{
    // setPlainText() resets the undo history and the cursor, which an equal text must not cause.
    if (text == toPlainText())
        return;
    setPlainText(text);
}

void CTextEdit::setTextSilently(const QString &text)
{
    // Holds back all signals of this object until the function returns, plainTextChanged included.
    const QSignalBlocker blocker(this);
    setText(text);
}

void CTextEdit::setPadding(const QMargins &padding)
{
    CPanelDraw::setPadding(padding);
    // A padding of 10 becomes a viewport margin of 6 plus the document's own 4.
    setViewportMargins(padding.left() - kDocumentMargin, padding.top() - kDocumentMargin,
                       padding.right() - kDocumentMargin, padding.bottom() - kDocumentMargin);
}

void CTextEdit::setAutoHeight(bool on)
{
    if (on == m_autoHeight)
        return;
    m_autoHeight = on;
    if (on) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_autoHeightConnection =
            connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                    [this] { updateGeometry(); });
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        disconnect(m_autoHeightConnection);
    }
    updateGeometry();
}

bool CTextEdit::hasHeightForWidth() const
{
    return m_autoHeight;
}

int CTextEdit::heightForWidth(int width) const
{
    if (!m_autoHeight)
        return -1;
    const QSize chrome = CPanelDraw::sizeHint();
    // Wrapping the live document at a trial width would disturb the display. The clone also gets
    // Qt's standard layout, whose height is in pixels, while the plain-text layout counts lines.
    QScopedPointer<QTextDocument> copy(document()->clone());
    // The floor matters for narrow widgets: a negative text width would switch wrapping off.
    copy->setTextWidth(std::max(10, width - chrome.width()));
    // The padding already contains the document margin at top and bottom, so 8 is taken off: a
    // chrome height of 20 and a document of 58 give 70.
    return chrome.height() + int(std::lround(copy->size().height())) - 2 * kDocumentMargin;
}

QSize CTextEdit::minimumSizeHint() const
{
    const QSize base = QAbstractScrollArea::minimumSizeHint();
    if (!m_autoHeight)
        return base;
    const QFontMetrics metrics(document()->defaultFont());
    return QSize(base.width(), CPanelDraw::sizeHint().height() + metrics.lineSpacing());
}

QSize CTextEdit::sizeHint() const
{
    if (sizeAdjustPolicy() == QAbstractScrollArea::AdjustIgnored)
        return QSize(16, 16);
    return minimumSizeHint();
}

void CTextEdit::layoutScrollBars()
{
    // Qt keeps each bar in a container of its own; the containers are what gets shown, hidden and
    // moved.
    QWidget *horizontal = horizontalScrollBar()->parentWidget();
    QWidget *vertical = verticalScrollBar()->parentWidget();
    if (!horizontal || !vertical || horizontal == this || vertical == this)
        return;
    // With a 300 by 200 widget, borders of 1 and both bars 10 thick, the horizontal bar starts at
    // (1, 189) and is 288 wide, the vertical one starts at (289, 1) and is 188 high, and the
    // corner fills the 10 by 10 square at (289, 189).
    const QMargins b = borderWidths();
    const bool horizontalShown = horizontal->isVisibleTo(this);
    const bool verticalShown = vertical->isVisibleTo(this);
    const int w = width();
    const int h = height();
    if (horizontalShown) {
        const int v = verticalShown ? vertical->width() : 0;
        const int barHeight = horizontal->height();
        horizontal->setGeometry(b.left(), h - b.bottom() - barHeight, w - b.right() - b.left() - v, barHeight);
    }
    if (verticalShown) {
        const int hh = horizontalShown ? horizontal->height() : 0;
        const int barWidth = vertical->width();
        vertical->setGeometry(w - b.right() - barWidth, b.top(), barWidth, h - b.bottom() - b.top() - hh);
    }
    QWidget *corner = cornerWidget();
    if (corner && horizontalShown && verticalShown)
        corner->setGeometry(vertical->x(), horizontal->y(), vertical->width(), horizontal->height());
}

bool CTextEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // One repaint per key, however much the key changes.
        setUpdatesEnabled(false);
        // Fires once control is back in the event loop, and is dropped if the edit has been
        // deleted by then.
        QTimer::singleShot(0, this, [this] { setUpdatesEnabled(true); });
        return QPlainTextEdit::event(event);
    case QEvent::FocusIn: {
        const bool handled = QPlainTextEdit::event(event);
        emit focused(static_cast<QFocusEvent *>(event)->reason());
        return handled;
    }
    case QEvent::FocusOut: {
        const bool handled = QPlainTextEdit::event(event);
        emit focusLost();
        return handled;
    }
    case QEvent::Paint: {
        {
            // The inner block ends this context before Qt opens its own painter on the same
            // widget.
            CPaintContext context(this);
            CPanelDraw::paint(context, m_animation);
        }
        return QPlainTextEdit::event(event);
    }
    case QEvent::Resize: {
        const bool handled = QPlainTextEdit::event(event);
        setPaintSize(size());
        layoutScrollBars();
        return handled;
    }
    case QEvent::LayoutRequest: {
        const bool handled = QPlainTextEdit::event(event);
        layoutScrollBars();
        return handled;
    }
    default:
        return QPlainTextEdit::event(event);
    }
}
