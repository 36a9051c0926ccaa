/*
 * Turns mouse events of a window's native handle into moves, resizes and maximising, and keeps a
 * drawn shadow in step with the window. hitZone classifies the pointer position, and the press,
 * move, release and double-click handlers act on that zone and return true to keep the event from
 * the widgets. A user action is either handed to the window system or followed here from a stored
 * origin; both ways end in finishUserAction. Events of the widget itself are only observed: they
 * reattach the filter when the native window changes, end actions on hide and refresh the shadow.
 */
#include "uilib/windows/cplatformintegration.h"

#include "uilib/windows/cborder.h"
#include "uilib/windows/cshadowpanel.h"
#include "uilib/windows/windowattributes.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

// A press on the caption becomes a move once the pointer has travelled this far (Manhattan).
constexpr int kCaptionDragThreshold = 5;

// Zones that are not edges or corners give empty edges, which startUserResize refuses.
Qt::Edges edgesOf(CPlatformIntegration::Zone zone)
{
    switch (zone) {
    case CPlatformIntegration::LeftEdge:
        return Qt::LeftEdge;
    case CPlatformIntegration::TopEdge:
        return Qt::TopEdge;
    case CPlatformIntegration::RightEdge:
        return Qt::RightEdge;
    case CPlatformIntegration::BottomEdge:
        return Qt::BottomEdge;
    case CPlatformIntegration::TopLeftCorner:
        return Qt::TopEdge | Qt::LeftEdge;
    case CPlatformIntegration::TopRightCorner:
        return Qt::TopEdge | Qt::RightEdge;
    case CPlatformIntegration::BottomLeftCorner:
        return Qt::BottomEdge | Qt::LeftEdge;
    case CPlatformIntegration::BottomRightCorner:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return Qt::Edges();
    }
}

Qt::CursorShape cursorOf(CPlatformIntegration::Zone zone)
{
    switch (zone) {
    case CPlatformIntegration::LeftEdge:
    case CPlatformIntegration::RightEdge:
        return Qt::SizeHorCursor;
    case CPlatformIntegration::TopEdge:
    case CPlatformIntegration::BottomEdge:
        return Qt::SizeVerCursor;
    case CPlatformIntegration::TopLeftCorner:
    case CPlatformIntegration::BottomRightCorner:
        return Qt::SizeFDiagCursor;
    case CPlatformIntegration::TopRightCorner:
    case CPlatformIntegration::BottomLeftCorner:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// Relies on the order of the enum: edges and corners occupy 3 to 10, above Outside, Client and
// Caption. A new zone that does not resize must stay below LeftEdge.
bool isResizeZone(CPlatformIntegration::Zone zone)
{
    return zone >= CPlatformIntegration::LeftEdge;
}

} // namespace

int CPlatformIntegration::zoneCode(Zone zone)
{
    switch (zone) {
    case Client:
        return 1;
    case Caption:
        return 2;
    case LeftEdge:
        return 10;
    case RightEdge:
        return 11;
    case TopEdge:
        return 12;
    case TopLeftCorner:
        return 13;
    case TopRightCorner:
        return 14;
    case BottomEdge:
        return 15;
    case BottomLeftCorner:
        return 16;
    case BottomRightCorner:
        return 17;
    default:
        return -2;
    }
}

CPlatformIntegration::CPlatformIntegration(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    m_border = new CBorder(this, window);
    if (window) {
        window->installEventFilter(this);
        // The native window may not exist yet; in that case the WinIdChange event attaches the
        // filter later.
        if (window->windowHandle())
            watchNativeWindow();
    }
}

CPlatformIntegration::~CPlatformIntegration()
{
    if (m_nativeWindow)
        m_nativeWindow->removeEventFilter(this);
}

void CPlatformIntegration::setResizable(bool resizable)
{
    m_resizable = resizable;
}

void CPlatformIntegration::setMovable(bool movable)
{
    m_movable = movable;
}

void CPlatformIntegration::setTitleBar(QWidget *titleBar)
{
    m_titleBar = titleBar;
}

void CPlatformIntegration::addClientWidget(QWidget *widget)
{
    if (!widget)
        return;
    // Keeps each live widget in the list once. Entries of destroyed widgets turn null and match
    // nothing here, as the argument is not null.
    for (const QPointer<QWidget> &known : qAsConst(m_clientWidgets)) {
        if (known == widget)
            return;
    }
    m_clientWidgets.append(widget);
}

void CPlatformIntegration::addClientWidgets(const QList<QWidget *> &widgets)
{
    for (QWidget *widget : widgets)
        addClientWidget(widget);
}

void CPlatformIntegration::setDwmFrame(bool on)
{
    m_dwmFrame = on;
    applyFrameMode();
}

CShadowPanel *CPlatformIntegration::shadowPanel() const
{
    return m_shadow;
}

QSize CPlatformIntegration::clientSize() const
{
    if (!m_window)
        return QSize();
    const double ratio = m_window->devicePixelRatioF();
    // Rounded to whole device pixels: a width of 101 at ratio 1.5 is 151.5 and gives 152.
    return QSize(qRound(m_window->width() * ratio), qRound(m_window->height() * ratio));
}

double CPlatformIntegration::resizeBorderThickness(double devicePixelRatio)
{
    // The padded border and the sizing frame of a framed window, 4 device pixels each, the frame
    // growing with the scale.
    return std::round(4.0 + 4.0 * devicePixelRatio) / devicePixelRatio;
}

// Resize zones are tested before the title bar, so the upper strip of a title bar at the window's
// top resizes rather than moves. A maximised or full-screen window has no resize zones but can
// still answer Caption.
CPlatformIntegration::Zone CPlatformIntegration::hitZone(QPoint global) const
{
    if (!m_window)
        return Outside;
    const QRect rect = m_window->frameGeometry();
    const int x = global.x();
    const int y = global.y();
    // Right and bottom are exclusive, as for the window system's rectangles.
    const int left = rect.left();
    const int top = rect.top();
    // QRect::right() would be one less: left 100 and width 200 give 300 here, against 299 from
    // QRect.
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();

    if (m_resizable && !m_window->isMaximized() && !m_window->isFullScreen()) {
        const double t = resizeBorderThickness(m_window->devicePixelRatioF());
        // An axis whose minimum equals its maximum is fixed, so its edges do not resize; corners
        // need both axes free.
        const bool horizontal = m_window->minimumWidth() != m_window->maximumWidth();
        const bool vertical = m_window->minimumHeight() != m_window->maximumHeight();
        const bool inLeft = x >= left && x < left + t;
        const bool inRight = x >= right - t && x < right;
        const bool inTop = y >= top && y < top + t;
        const bool inBottom = y >= bottom - t && y < bottom;
        // Later assignments win, so corners override edges. In a window too small to keep opposite
        // zones apart, right beats left and top beats bottom.
        Zone zone = Outside;
        if (horizontal) {
            if (inLeft)
                zone = LeftEdge;
            if (inRight)
                zone = RightEdge;
        }
        if (vertical) {
            if (inBottom)
                zone = BottomEdge;
            if (inTop)
                zone = TopEdge;
        }
        if (horizontal && vertical) {
            if (inBottom && inLeft)
                zone = BottomLeftCorner;
            if (inBottom && inRight)
                zone = BottomRightCorner;
            if (inTop && inLeft)
                zone = TopLeftCorner;
            if (inTop && inRight)
                return TopRightCorner;
        }
        if (zone != Outside)
            return zone;
    }

    if (m_movable && m_titleBar && m_titleBar->isVisible()) {
        if (m_titleBar->rect().contains(m_titleBar->mapFromGlobal(global))) {
            // childAt returns the innermost child, so a client widget is recognised only when it
            // is itself the widget under the pointer. Bare title bar and unregistered children,
            // such as a label, count as caption.
            QWidget *child = m_window->childAt(m_window->mapFromGlobal(global));
            if (!child)
                return Caption;
            for (const QPointer<QWidget> &client : m_clientWidgets) {
                if (client == child)
                    return Client;
            }
            return Caption;
        }
    }

    if (left < x && x < right && top < y && y < bottom)
        return Client;
    return Outside;
}

void CPlatformIntegration::startUserMove()
{
    startUserMove(QCursor::pos());
}

// Does nothing while the window is hidden or another move or resize is running, so started and
// finished signals stay paired. The flag is set before the signal, so slots already see
// isMovingByUser() as true.
void CPlatformIntegration::startUserMove(QPoint fromGlobal)
{
    if (!m_window || !m_window->isVisible() || isInSizeMove())
        return;
    m_movingByUser = true;
    emit moveByUserStarted();
    QWindow *handle = m_window->windowHandle();
    // On success the window system drives the pointer, and the end is inferred later from a
    // release, a move without buttons, an Enter event or a hide.
    if (handle && handle->startSystemMove())
        return;
    m_followingPointer = true;
    // Empty edges tell followPointer to move the window rather than resize it.
    m_resizeEdges = Qt::Edges();
    m_followOriginGlobal = fromGlobal;
    m_followOriginGeometry = m_window->geometry();
}

void CPlatformIntegration::startUserResize(Qt::Edges edges, QPoint fromGlobal)
{
    if (!m_window || !m_window->isVisible() || isInSizeMove() || !edges)
        return;
    m_resizingByUser = true;
    emit resizeByUserStarted();
    QWindow *handle = m_window->windowHandle();
    if (handle && handle->startSystemResize(edges))
        return;
    // Fallback: followPointer computes each new geometry from this origin, with the edges saying
    // which sides follow.
    m_followingPointer = true;
    m_resizeEdges = edges;
    m_followOriginGlobal = fromGlobal;
    m_followOriginGeometry = m_window->geometry();
}

// Ends whichever action is running and does nothing when there is none, so several end signs may
// arrive for one action. Each flag is cleared before its signal, so slots see that action as over.
void CPlatformIntegration::finishUserAction()
{
    m_followingPointer = false;
    if (m_movingByUser) {
        m_movingByUser = false;
        emit moveByUserFinished();
    }
    if (m_resizingByUser) {
        m_resizingByUser = false;
        emit resizeByUserFinished();
    }
}

void CPlatformIntegration::followPointer(QPoint global)
{
    if (!m_window)
        return;
    // Measured from the start of the action, not the last event, so clamping at a size limit adds
    // no drift: the edge meets the pointer again when it comes back.
    const QPoint delta = global - m_followOriginGlobal;
    if (!m_resizeEdges) {
        m_window->move(m_followOriginGeometry.topLeft() + delta);
        return;
    }
    QRect rect = m_followOriginGeometry;
    const QSize minimum = m_window->minimumSize();
    const QSize maximum = m_window->maximumSize();
    if (m_resizeEdges & Qt::LeftEdge) {
        const int width = qBound(minimum.width(), rect.width() - delta.x(), maximum.width());
        // The right edge stays put while the left one moves. With left 100, width 200 and a
        // pointer 30 to the right, the width becomes 170 and left 299 + 1 - 170 = 130; a minimum
        // width of 180 would stop it at left 120.
        rect.setLeft(rect.right() + 1 - width);
    }
    if (m_resizeEdges & Qt::RightEdge)
        rect.setWidth(qBound(minimum.width(), rect.width() + delta.x(), maximum.width()));
    if (m_resizeEdges & Qt::TopEdge) {
        const int height = qBound(minimum.height(), rect.height() - delta.y(), maximum.height());
        // Same as for the left edge: the bottom stays fixed, and the height limits decide how far
        // the top can go.
        rect.setTop(rect.bottom() + 1 - height);
    }
    if (m_resizeEdges & Qt::BottomEdge)
        rect.setHeight(qBound(minimum.height(), rect.height() + delta.y(), maximum.height()));
    m_window->setGeometry(rect);
}

void CPlatformIntegration::updateHoverCursor(QPoint global)
{
    if (!m_nativeWindow || !m_window)
        return;
    const Zone zone = hitZone(global);
    if (isResizeZone(zone)) {
        m_nativeWindow->setCursor(cursorOf(zone));
        m_hoverCursorSet = true;
    } else if (m_hoverCursorSet) {
        // Restores the cursor once, on leaving a resize zone. Without the flag each hover move
        // over the content would override the cursor of the native window.
        m_hoverCursorSet = false;
        QWidget *under = m_window->childAt(m_window->mapFromGlobal(global));
        m_nativeWindow->setCursor((under ? under : m_window.data())->cursor());
    }
}

// Returns true when the press must not reach the widgets. A resize starts at once, while a caption
// press only records its position and leaves the decision to handleMove or handleDoubleClick.
bool CPlatformIntegration::handlePress(QPoint global)
{
    if (isInSizeMove())
        return true;
    const Zone zone = hitZone(global);
    if (isResizeZone(zone)) {
        m_pressConsumed = true;
        startUserResize(edgesOf(zone), global);
        return true;
    }
    if (zone == Caption) {
        m_pressConsumed = true;
        m_captionPressPending = true;
        m_captionPressGlobal = global;
        return true;
    }
    return false;
}

bool CPlatformIntegration::handleMove(QPoint global, Qt::MouseButtons buttons)
{
    // This test comes first because while following the pointer here, isInSizeMove() is true as
    // well. A move without the left button means its release was missed, so the action ends.
    if (m_followingPointer) {
        if (buttons & Qt::LeftButton)
            followPointer(global);
        else
            finishUserAction();
        return true;
    }
    if (isInSizeMove() && buttons == Qt::NoButton) {
        // The window system let the pointer go: its move or resize is over.
        finishUserAction();
        return false;
    }
    if (m_captionPressPending) {
        // Travel of 3 across and 2 down adds up to 5 and starts the move; 2 and 2 does not.
        if ((global - m_captionPressGlobal).manhattanLength() >= kCaptionDragThreshold) {
            m_captionPressPending = false;
            // Starts from the press position rather than the present one, so the window catches up
            // with the threshold distance and the grabbed point stays under the pointer.
            startUserMove(m_captionPressGlobal);
            // True only if the window system declined the move; the window then jumps to the
            // current position without waiting for the next event.
            if (m_followingPointer)
                followPointer(global);
        }
        return true;
    }
    if (buttons == Qt::NoButton)
        updateHoverCursor(global);
    return false;
}

bool CPlatformIntegration::handleRelease()
{
    m_captionPressPending = false;
    if (isInSizeMove())
        finishUserAction();
    // Read and cleared together, so a consumed press swallows one release and later releases reach
    // the widgets.
    const bool consumed = m_pressConsumed;
    m_pressConsumed = false;
    return consumed;
}

bool CPlatformIntegration::handleDoubleClick(QPoint global)
{
    if (hitZone(global) != Caption)
        return false;
    // A caption press left pending would turn the next pointer travel into a move of the window
    // just maximised or restored.
    m_captionPressPending = false;
    m_pressConsumed = true;
    // Without the maximise hint the double click changes nothing, yet it is still consumed as a
    // caption event.
    if (m_window && (m_window->windowFlags() & Qt::WindowMaximizeButtonHint)) {
        if (m_window->isMaximized())
            m_window->showNormal();
        else
            m_window->showMaximized();
    }
    return true;
}

// Only the left button is acted on; presses and releases of other buttons pass through to the
// widgets.
bool CPlatformIntegration::filterWindowEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        return mouse->button() == Qt::LeftButton && handlePress(mouse->globalPos());
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        return handleMove(mouse->globalPos(), mouse->buttons());
    }
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && handleRelease();
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        return mouse->button() == Qt::LeftButton && handleDoubleClick(mouse->globalPos());
    }
    case QEvent::Enter:
        // Pointer events coming back to the window show that the window system's grab is over.
        // When the pointer is followed here, the action goes on until the button is released.
        if (isInSizeMove() && !m_followingPointer)
            finishUserAction();
        return false;
    default:
        return false;
    }
}

bool CPlatformIntegration::eventFilter(QObject *watched, QEvent *event)
{
    // Only native window events can be consumed; for the widget the filter falls through to false.
    if (watched == m_nativeWindow && m_nativeWindow)
        return filterWindowEvent(event);
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::WinIdChange:
        // Qt reports a created or replaced native window this way, and the mouse filter has to
        // move to the new one.
        watchNativeWindow();
        break;
    case QEvent::Hide:
        // A hidden window may never see the release, so the pending press and any running action
        // end here, and listeners still get their finished signal.
        m_captionPressPending = false;
        if (isInSizeMove())
            finishUserAction();
        updateShadow();
        break;
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        updateShadow();
        break;
    default:
        break;
    }
    return false;
}

// Moves the event filter to the current native window, if it changed. The frame mode is applied
// even when the handle is the same, so an existing shadow gets createShadowWindow() called again.
void CPlatformIntegration::watchNativeWindow()
{
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    if (handle != m_nativeWindow) {
        if (m_nativeWindow)
            m_nativeWindow->removeEventFilter(this);
        m_nativeWindow = handle;
        if (handle)
            handle->installEventFilter(this);
    }
    applyFrameMode();
}

void CPlatformIntegration::applyFrameMode()
{
    const bool drawnShadow = !m_dwmFrame && m_nativeWindow && isCompositionEnabled();
    if (!drawnShadow) {
        // The QPointer turns null on deletion, so shadowPanel() answers null and updateShadow()
        // does nothing until a new panel is made.
        delete m_shadow;
        return;
    }
    if (m_shadow)
        m_shadow->createShadowWindow();
    else
        m_shadow = new CShadowPanel(this, m_window, m_border);
    updateShadow();
}

void CPlatformIntegration::updateShadow()
{
    if (m_shadow)
        m_shadow->updateShadow();
}
