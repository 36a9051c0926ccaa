/*
 * Builds, places, paints and persists a frameless top-level window. Construction runs in a fixed
 * order: the state object, the platform integration, saved geometry, the layout, then the style,
 * since each step reads what an earlier one set up. Showing runs from showNextTo through
 * setVisibleAnimated to showWithStrategy, which sizes, shows, positions and activates in that
 * order. Geometry lives in the application's settings under a key made from the object name, so an
 * unnamed window neither saves nor restores it. Mouse events on the body only detect a drag and
 * then hand it to the integration.
 */
#include "uilib/windows/cwindow.h"

#include "uilib/anim/canimationgeom.h"
#include "uilib/anim/canimationshow.h"
#include "uilib/anim/fuzzy.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cplatformintegration.h"
#include "uilib/windows/ctitlebar.h"
#include "uilib/windows/windowattributes.h"

#include <QBoxLayout>
#include <QCursor>
#include <QDataStream>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// Who owns what: everything here lives on the GUI thread.
class CWindow::Private : public QObject
{
public:
    // The window is the QObject parent, so Qt deletes this object with the window's other
    // children, after the body of ~CWindow has run. The destructor may therefore still use d.
    explicit Private(CWindow *owner)
        : QObject(owner)
        , window(owner)
    {
    }

    CWindow *window = nullptr;
    int options = 0;
    int shadowType = CWindow::Not_Set;
    bool forceForeground = false;
    CPlatformIntegration *integration = nullptr;
    // True only when the constructor restored a usable geometry; restoreSavedGeometry then does
    // nothing, so the window is not restored twice.
    bool geometryRestored = false;
    // Set only for an unnamed window with a parent, which is moved to the parent's screen at
    // construction. Otherwise it stays (0, 0), and movedSinceConstruction compares against that.
    QPoint initialPosition;
    QPointer<CTitleBar> titleBar;
    QPointer<CWidgetBase> sideColumn;
    QPointer<CWidgetBase> content;
    QPointer<QVBoxLayout> mainLayout;
    // True from an accepted left press until the drag threshold is reached or a button is
    // released.
    bool pressPending = false;
    QPoint pressGlobal;
    // Negative means that no ratio has been recorded yet, so checkScreen stores the first one
    // without reporting a change.
    double lastDevicePixelRatio = -1.0;
    QMetaObject::Connection screenConnection;
    QPointer<QScreen> currentScreen;
    QPointer<CAnimationShow> showAnimation;
    QPointer<CAnimationGeom> geometryAnimation;

    // The animator is made on first use and kept. The QPointer turns null if the animator is
    // deleted elsewhere, and the next call then makes a new one.
    CAnimationShow *showAnimator()
    {
        if (!showAnimation)
            showAnimation = new CAnimationShow(window);
        return showAnimation;
    }
    CAnimationGeom *geometryAnimator()
    {
        if (!geometryAnimation)
            geometryAnimation = new CAnimationGeom(window);
        return geometryAnimation;
    }
};

namespace {

// The drag distance (Manhattan) after which a press on the body moves the window.
constexpr int kBodyDragThreshold = 5;

// Null when the application object is not a CApplicaiton, so callers check the result before using
// it.
QSettings *appSettings()
{
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    return app ? app->settings() : nullptr;
}

QString geometryKey(const QString &objectName)
{
    return objectName + QStringLiteral("_Geometry");
}

// The frame rectangle inside bytes written by QWidget::saveGeometry (an invalid one when the bytes are
// not such a record).
QRect savedFrameGeometry(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    // QWidget writes its geometry record in this stream format whatever the Qt version, so reading
    // has to use the same one.
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    stream >> magic >> major >> minor >> frame;
    // An invalid rectangle does not mean a lost screen: the constructor's check skips it and
    // leaves the bytes for QWidget::restoreGeometry to judge.
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || major != 3)
        return QRect();
    return frame;
}

// Full screen areas count, panels included, and an overlap of a single pixel is enough.
bool intersectsAnyScreen(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->geometry().intersects(rect))
            return true;
    }
    return false;
}

bool isModifiedWindowState(const QWidget *widget)
{
    return widget->isMaximized() || widget->isFullScreen();
}

} // namespace

Qt::WindowFlags CWindow::windowFlagsFor(int options)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    // The minimize and maximize options have an effect only together with TitleBar; without it
    // neither hint is set.
    if (options & TitleBar) {
        flags |= Qt::WindowCloseButtonHint;
        if (options & MinimizeButton)
            flags |= Qt::WindowMinimizeButtonHint;
        if (options & MaximizeButton)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // Popup wins when both Popup and OwnedDialog are given.
    if (options & Popup)
        flags |= Qt::Popup;
    else if (options & OwnedDialog)
        flags |= Qt::Dialog;
    return flags;
}

int CWindow::defaultShadowType()
{
    return Custom_D2D_Compatible;
}

CWindow::CWindow(int styleType, int options, QWidget *parent, int shadowType, bool skipStyle, const QString &objectName)
    : CWidgetBase(parent, windowFlagsFor(options))
    , CDrawable(styleType)
{
    // Must come first, because the set-up methods below all work through d.
    d = new Private(this);
    d->options = options;
    setUpPlatform(shadowType);
    restoreGeometryAtConstruction(objectName);
    buildLayout();
    // Called from a constructor, this runs CWindow's own applyStyle even when a derived class
    // overrides it. A derived class that needs its version has to call it from its own
    // constructor.
    if (!skipStyle)
        applyStyle();
    CBorder *windowBorder = border();
    // The pointer set by showNextTo is dropped on hiding, so a later show at another place does
    // not start with a stale one.
    connect(this, &CWidgetBase::hided, windowBorder, &CBorder::clearPointer);
}

CWindow::CWindow(int options, QWidget *parent, int shadowType, bool skipStyle, const QString &objectName)
    : CWindow(0, options, parent, shadowType, skipStyle, objectName)
{
}

CWindow::~CWindow()
{
    // Cut before the base classes are destroyed, so that a late screen change cannot reach
    // checkScreen on a half-destroyed window. If no native window was ever made the connection is
    // empty, and disconnecting it does nothing.
    disconnect(d->screenConnection);
}

void CWindow::setUpPlatform(int shadowType)
{
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    // Closing only hides the window; it can be shown again, and whoever owns it has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Linux has no compositor-drawn frame for a frameless window: every window draws its own shadow
    // (while a compositing manager runs) or shows a plain outline.
    if (shadowType == Default || shadowType == DWM_API || shadowType == Not_Set)
        shadowType = defaultShadowType();
    d->shadowType = shadowType;
    d->integration = new CPlatformIntegration(this);
    d->integration->setResizable(d->options & Resizable);
    d->integration->setMovable(d->options & Movable);
    d->integration->setDwmFrame(d->shadowType == DWM_API);
    // These four connect signal to signal: the window emits its own signal whenever the
    // integration emits the matching one.
    connect(d->integration, &CPlatformIntegration::moveByUserStarted, this, &CWindow::moveByUserStarted);
    connect(d->integration, &CPlatformIntegration::moveByUserFinished, this, &CWindow::moveByUserFinished);
    connect(d->integration, &CPlatformIntegration::resizeByUserStarted, this, &CWindow::resizeByUserStarted);
    connect(d->integration, &CPlatformIntegration::resizeByUserFinished, this, &CWindow::resizeByUserFinished);
}

void CWindow::restoreGeometryAtConstruction(const QString &objectName)
{
    if (!objectName.isEmpty()) {
        // The name has to be set before the next check, because hasSavedGeometry and savedGeometry
        // build their key from objectName(). A named window returns on every path of this block,
        // so placement on the parent's screen is for unnamed windows only.
        setObjectName(objectName);
        if (!hasSavedGeometry())
            return;
        // Qt pulls a lost geometry onto the primary screen while restoring it, so the saved rectangle
        // itself is checked: one that lies on a screen no longer connected is forgotten.
        const QByteArray saved = savedGeometry();
        const QRect frame = savedFrameGeometry(saved);
        if (frame.isValid() && !intersectsAnyScreen(frame)) {
            if (QSettings *settings = appSettings())
                settings->remove(geometryKey(objectName));
            return;
        }
        const QRect before = geometry();
        d->geometryRestored = QWidget::restoreGeometry(saved);
        // The second check looks at where Qt really put the window. If that is off every screen,
        // the entry is removed and the old rectangle comes back, and with the flag cleared a later
        // restoreSavedGeometry can fall back to the default place.
        if (d->geometryRestored && !intersectsAnyScreen(geometry())) {
            if (QSettings *settings = appSettings())
                settings->remove(geometryKey(objectName));
            setGeometry(before);
            d->geometryRestored = false;
        }
        return;
    }
    QWidget *parent = parentWidget();
    QScreen *parentScreen = parent ? parent->window()->screen() : nullptr;
    if (parentScreen) {
        // Made on the parent's screen, so that its first ratio is that screen's.
        move(parentScreen->geometry().topLeft());
        // The move above marks the window as moved for Qt. Remembering the resulting position lets
        // movedSinceConstruction tell this move from a later one.
        d->initialPosition = pos();
    }
}

void CWindow::buildLayout()
{
    // Made without a parent because its place is not known yet: it becomes either the window's own
    // layout or, with a side column, the right part of a row. Both ways hand over its ownership.
    auto *mainLayout = new QVBoxLayout();
    mainLayout->setSpacing(0);
    d->mainLayout = mainLayout;
    if (d->options & TitleBar) {
        auto *bar = new CTitleBar(this);
        d->titleBar = bar;
        const Qt::WindowFlags flags = windowFlags();
        // Button bits of the title bar: 1 minimize, 2 maximize, 4 close. For example, TitleBar
        // with MinimizeButton gives 4 | 1 = 5.
        int mask = (flags & Qt::WindowCloseButtonHint) ? 4 : 0;
        if (flags & Qt::WindowMinimizeButtonHint)
            mask |= 1;
        if (flags & Qt::WindowMaximizeButtonHint)
            mask |= 2;
        bar->setButtons(mask);
        mainLayout->addWidget(bar);
        d->integration->setTitleBar(bar);
        // Only buttons that exist in the bar at this moment are registered, so this has to follow
        // setButtons.
        const QList<CButton *> buttons = bar->findChildren<CButton *>();
        for (CButton *button : buttons)
            d->integration->addClientWidget(button);
    }
    auto *content = new CWidgetBase(this);
    d->content = content;
    mainLayout->addWidget(content);

    QBoxLayout *windowLayout = mainLayout;
    if (d->options & SideColumn) {
        auto *row = new QHBoxLayout(this);
        row->setSpacing(0);
        auto *column = new CWidgetBase(this);
        d->sideColumn = column;
        row->addWidget(column);
        row->addLayout(mainLayout);
        windowLayout = row;
    } else {
        setLayout(mainLayout);
    }
    windowLayout->setContentsMargins(0, 0, 0, 0);
    // The window's minimum and maximum sizes now follow the layout; preferredSize clamps its
    // result to them.
    windowLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
}

CWidgetBase *CWindow::contentWidget() const
{
    return d->content;
}

CWidgetBase *CWindow::sideColumn() const
{
    return d->sideColumn;
}

CTitleBar *CWindow::titleBar() const
{
    return d->titleBar;
}

CBorder *CWindow::border() const
{
    return d->integration->border();
}

CPlatformIntegration *CWindow::platformIntegration() const
{
    return d->integration;
}

int CWindow::options() const
{
    return d->options;
}

int CWindow::shadowType() const
{
    return d->shadowType;
}

void CWindow::retranslateUi()
{
    if (d->titleBar)
        d->titleBar->retranslate();
}

// Sets only the label in the title bar. Without a bar nothing happens, and the Qt window title is
// left as it is.
void CWindow::setTitle(const QString &title)
{
    if (d->titleBar && d->titleBar->titleLabel())
        d->titleBar->titleLabel()->setText(title);
}

void CWindow::setMinimizeButtonVisible(bool visible)
{
    if (!d->titleBar)
        return;
    const int mask = d->titleBar->buttons();
    // Changes bit 1 alone: hiding turns 5 into 4, and showing turns 4 back into 5. The window
    // flags are not touched.
    const int wanted = visible ? (mask | 1) : (mask & ~1);
    if (wanted != mask)
        d->titleBar->setButtons(wanted);
}

void CWindow::setForceForeground(bool force)
{
    d->forceForeground = force;
}

void CWindow::setStaysOnTop(bool onTop)
{
    ::setStayOnTop(this, onTop);
}

// The leading :: is needed: without it the name would find this member, which takes one argument,
// and the call would not compile.
void CWindow::setShowWithoutActivating(bool withoutActivating)
{
    ::setShowWithoutActivating(this, withoutActivating);
}

void CWindow::setTaskbarButtonVisible(bool visible)
{
    ::setTaskbarButtonVisible(this, visible);
}

bool CWindow::isInSizeMoveLoop() const
{
    return d->integration->isInSizeMove();
}

void CWindow::applyStyle()
{
    // A window without a style type is styled as type 0.
    Cpalette::current()->applyWindow(this, hasStyleType() ? styleType() : 0);
    updateFrameMargins();
}

void CWindow::updateFrameMargins()
{
    // Only the compositor's frame takes room inside the window; the drawn shadow lies outside it.
    if (d->shadowType != DWM_API || !layout())
        return;
    const double ratio = devicePixelRatioF();
    const int b = isModifiedWindowState(this) ? 8 : 0;
    const int side = qRound(b / ratio);
    layout()->setContentsMargins(side, side, side, qRound((b + 1) / ratio));
    update();
}

// Before the native window exists the system is asked about compositing; afterwards the presence
// of the integration's shadow panel answers the question. paintEvent calls this on each repaint,
// so the attribute is set only when its value really changes.
void CWindow::updateTranslucency()
{
    const CornerRadii radii = border()->cornerRadii();
    const bool rounded = radii != CornerRadii();
    // Rounded corners need a translucent window, and that shows what lies behind only with a
    // compositing manager; without one the corners stay square.
    const bool compositor = windowHandle() ? d->integration->shadowPanel() != nullptr : isCompositionEnabled();
    const bool translucent = d->shadowType != DWM_API && rounded && compositor;
    if (testAttribute(Qt::WA_TranslucentBackground) != translucent)
        setAttribute(Qt::WA_TranslucentBackground, translucent);
}

void CWindow::setVisible(bool visible)
{
    // The window system takes translucency when the native window is made, not later.
    if (visible && !windowHandle())
        updateTranslucency();
    CWidgetBase::setVisible(visible);
}

bool CWindow::hasHeightForWidth() const
{
    // During a user move the window claims no height-for-width, so preferredSize takes the height
    // of the plain size hint meanwhile.
    if (d->integration->isMovingByUser())
        return false;
    return CWidgetBase::hasHeightForWidth();
}

bool CWindow::event(QEvent *event)
{
    switch (event->type()) {
    // Only a window that is enabled emits hovered, while leaved is emitted regardless, so a
    // receiver can get leaved without a hovered before it.
    case QEvent::Enter:
        if (isEnabled())
            emit hovered();
        break;
    case QEvent::Leave:
        emit leaved();
        break;
    case QEvent::WindowStateChange:
        if (d->titleBar)
            d->titleBar->setVisible(true);
        QTimer::singleShot(0, this, [this] { updateFrameMargins(); });
        break;
    // Qt sends this when the native window is made or replaced, and the screen connection belongs
    // to that native window.
    case QEvent::WinIdChange:
        watchScreen();
        break;
    default:
        break;
    }
    return CWidgetBase::event(event);
}

void CWindow::watchScreen()
{
    // Dropping the old connection first keeps a replaced native window from leaving two behind.
    disconnect(d->screenConnection);
    QWindow *handle = windowHandle();
    if (!handle)
        return;
    d->screenConnection = connect(handle, &QWindow::screenChanged, this, &CWindow::checkScreen);
    // The signal reports only later changes, so the screen the window already stands on is passed
    // in by hand; the first such call records the starting ratio.
    checkScreen(handle->screen());
}

void CWindow::checkScreen(QScreen *screen)
{
    if (d->lastDevicePixelRatio < 0.0) {
        d->currentScreen = screen;
        d->lastDevicePixelRatio = devicePixelRatioF();
        return;
    }
    if (screen != d->currentScreen)
        d->currentScreen = screen;
    const double ratio = devicePixelRatioF();
    // Moving between two screens of ratio 1.0 emits nothing; moving from 1.0 to 1.5 emits (1.5,
    // 1.0).
    if (animfuzzy::equal(ratio, d->lastDevicePixelRatio))
        return;
    const double old = d->lastDevicePixelRatio;
    // Stored before the signal, so that a slot which triggers another check compares against the
    // new ratio and does not cause a second report.
    d->lastDevicePixelRatio = ratio;
    emit devicePixelRatioChanged(ratio, old);
    update();
}

void CWindow::keyPressEvent(QKeyEvent *event)
{
    // Calls QWidget directly, so key handling in CWidgetBase is passed over.
    QWidget::keyPressEvent(event);
}

void CWindow::mousePressEvent(QMouseEvent *event)
{
    // A press only arms the drag; the move starts in mouseMoveEvent, so a plain click leaves the
    // window where it is. Maximized and full-screen windows are not dragged.
    if ((d->options & Movable) && event->button() == Qt::LeftButton && !isModifiedWindowState(this)) {
        d->pressPending = true;
        d->pressGlobal = event->globalPos();
        event->accept();
    }
}

void CWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->pressPending)
        return;
    // Horizontal and vertical distance are added: 3 and 1 pixels make 4 and still wait, 3 and 2
    // make 5 and start the move.
    if ((event->globalPos() - d->pressGlobal).manhattanLength() < kBodyDragThreshold)
        return;
    // Cleared before the call, so one press starts at most one move even if more mouse moves
    // arrive while startUserMove runs.
    d->pressPending = false;
    d->integration->startUserMove(d->pressGlobal);
    event->accept();
}

void CWindow::mouseReleaseEvent(QMouseEvent *)
{
    d->pressPending = false;
}

void CWindow::paintEvent(QPaintEvent *)
{
    CBorder *windowBorder = border();
    const int width = windowBorder->width();
    QColor color = windowBorder->color();
    // An inactive window shows its outline at 70 percent of its opacity.
    if (!isActiveWindow())
        color.setAlphaF(color.alphaF() * 0.7);

    CPaintContext context(this);
    QRectF r = context.rect();
    const double ratio = context.devicePixelRatio();
    const double pixel = 1.0 / ratio;
    const QSize client = d->integration->clientSize();
    if (client.isValid()) {
        // The client size is in device pixels, and a fractional ratio can push the logical
        // rectangle past it. With ratio 1.25 and a client 126 wide, a right edge at 101 maps to
        // 126.25, so it moves in by one device pixel, 0.8 logical, to 100.2.
        if (r.right() * ratio > client.width())
            r.setRight(r.right() - pixel);
        if (r.bottom() * ratio > client.height())
            r.setBottom(r.bottom() - pixel);
    }
    if (d->shadowType == DWM_API)
        r.setBottom(r.bottom() - pixel);

    QPen pen(Qt::NoPen);
    if (width > 0) {
        // The width is rounded to whole device pixels to keep the line even: width 1 at ratio 1.5
        // becomes 2 device pixels, about 1.33 logical.
        pen = QPen(QBrush(color), qRound(width * ratio) / ratio, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    }
    const QBrush brush = palette().brush(backgroundRole());
    updateTranslucency();
    QPainter *painter = context.painter();
    painter->setRenderHint(QPainter::Antialiasing);
    const CornerRadii radii = windowBorder->cornerRadii();
    // The fill goes first and the outline over it along the same path, so the background does not
    // cover the line.
    if (brush.style() != Qt::NoBrush) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        drawRoundedRectRadii(painter, r, radii);
    }
    if (pen.style() != Qt::NoPen) {
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        drawRoundedRectRadii(painter, r, radii);
    }
}

// Placement and saved geometry.

QSize CWindow::preferredSize()
{
    // Invalidates the size hints cached by the layouts, so the measurement below reflects the
    // present content.
    const QList<QWidget *> descendants = findChildren<QWidget *>();
    for (QWidget *widget : descendants)
        widget->updateGeometry();
    updateGeometry();
    // Rendering once activates every pending layout, so the hints below are current.
    QPixmap scratch(qMax(1, width()), qMax(1, height()));
    render(&scratch);
    const QSize hint = sizeHint();
    const QSize minimum = minimumSize();
    const QSize maximum = maximumSize();
    const int w = qMax(minimum.width(), qMin(maximum.width(), hint.width()));
    // The height is asked for the clamped width, not the hinted one: wrapped text in a window held
    // narrower than its hint needs more lines.
    const int hintHeight = hasHeightForWidth() ? heightForWidth(w) : hint.height();
    const int h = qMax(minimum.height(), qMin(maximum.height(), hintHeight));
    return QSize(w, h);
}

void CWindow::showWithStrategy(ShowStrategy strategy)
{
    if (!window())
        return;
    QWidget *parent = parentWidget() ? parentWidget()->window() : nullptr;
    // The parent is brought back before anything is placed, because the window is about to be
    // centred on its geometry.
    if (parent && strategy == CenteredOnParent) {
        if (parent->isMinimized())
            parent->setWindowState(parent->windowState() & ~Qt::WindowMinimized);
        if (parent->isHidden()) {
            parent->show();
            parent->raise();
        }
    }
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (isHidden()) {
        if (!(d->options & Resizable)) {
            if (!windowHandle() && !parentWidget() && hasHeightForWidth()) {
                // Has to precede create(): once a native window exists, setVisible no longer
                // updates the translucency.
                updateTranslucency();
                create();
            }
            // Qt sets WA_Resized on an explicit resize, so a size chosen by the caller is kept.
            if (!testAttribute(Qt::WA_Resized))
                resize(preferredSize());
        }
        show();
    }
    if (strategy != NoChange) {
        QRect rect = geometry();
        // Grown to the minimum before centring; otherwise a later enlargement would shift the
        // centre.
        rect.setWidth(qMax(rect.width(), minimumWidth()));
        rect.setHeight(qMax(rect.height(), minimumHeight()));
        switch (strategy) {
        case CenteredOnParent:
            if (parent) {
                rect.moveCenter(parent->geometry().center());
            } else {
                const QList<QScreen *> screens = QGuiApplication::screens();
                QSettings *settings = appSettings();
                // The index written by saveGeometry. A stored 1 with a single screen connected, or
                // a negative value, is out of range and leads to the primary screen.
                const int index = settings ? settings->value(QStringLiteral("lastScreen"), 0).toInt() : 0;
                QScreen *screen =
                    (index >= 0 && index < screens.size()) ? screens.at(index) : QGuiApplication::primaryScreen();
                if (screen)
                    rect.moveCenter(screen->geometry().center());
            }
            break;
        case CursorPos:
            rect.moveTopLeft(QCursor::pos());
            break;
        case CursorScreen:
            if (QScreen *screen = screenAtOrPrimary(QCursor::pos()))
                rect.moveCenter(screen->availableGeometry().center());
            break;
        default:
            break;
        }
        if (rect != geometry())
            setGeometry(keepOnScreen(rect, rect, 1, 0));
    }
    raise();
    // Such a window is raised but never activated here, even when forceForeground was requested.
    if (testAttribute(Qt::WA_ShowWithoutActivating))
        return;
    if (d->forceForeground)
        forceForeground(this);
    else if (!isActiveWindow())
        activateWindow();
}

bool CWindow::movedSinceConstruction() const
{
    // A window moved away and then back to its initial position counts as not moved.
    return testAttribute(Qt::WA_Moved) && pos() != d->initialPosition;
}

void CWindow::setVisibleAnimated(bool visible, bool animated, int durationMs, bool wait)
{
    if (visible && isHidden()) {
        // Almost transparent before it is shown, because showWithStrategy may still move the
        // window after making it visible.
        setWindowOpacity(0.01);
        showWithStrategy(parentWidget() && !movedSinceConstruction() ? CenteredOnParent : NoChange);
    }
    // A duration of -1 stands for the theme's own duration, and it is replaced only when the
    // change is animated.
    if (animated && durationMs == -1)
        durationMs = Cpalette::current()->metric(16);
    d->showAnimator()->animateTo(visible ? 1.0 : 0.0, animated, durationMs, wait);
}

void CWindow::showAnimated()
{
    setVisibleAnimated(true, true, Cpalette::current()->metric(16), false);
}

void CWindow::hideAnimated()
{
    d->showAnimator()->animateTo(0.0, true, Cpalette::current()->metric(16), false);
}

void CWindow::moveAnimated(const QRect &target, bool animated, int durationMs, bool wait)
{
    if (animated && durationMs == -1)
        durationMs = Cpalette::current()->metric(17);
    d->geometryAnimator()->animateTo(target, animated, durationMs, wait);
}

int CWindow::showNextTo(const QRect &anchor, int side, int alignment, bool animated, QPoint offset, int step)
{
    const QSize size = preferredSize();
    CBorder *windowBorder = border();
    windowBorder->setPointer(side, alignment);
    // The present position with the preferred size; placeBeside then works out the place from it.
    const QRect start(pos(), size);
    const QRect first = keepOnScreen(anchor, placeBeside(anchor, start, side, alignment, offset), step, 0);
    QRect chosen = first;
    int triedSide = side;
    if (first.intersects(anchor)) {
        // Swaps 1 with 8 and 2 with 4; another value stays as it is, and the second try then
        // repeats the first side.
        const int opposite = side == 1 ? 8 : side == 8 ? 1 : side == 2 ? 4 : side == 4 ? 2 : side;
        triedSide = opposite;
        const QRect second = keepOnScreen(anchor, placeBeside(anchor, start, opposite, alignment, offset), step, 0);
        if (!second.intersects(anchor)) {
            chosen = second;
            windowBorder->setPointer(opposite, alignment);
        } else if (const QRect shrunk = shrunkBeside(anchor, start, side, alignment, offset); !shrunk.isNull()) {
            chosen = shrunk;
            // The shrunk window may be on either side, so its place decides: with the anchor's top
            // at 500, a bottom edge of 499 means above, which is 1.
            triedSide = shrunk.bottom() < anchor.top() ? 1 : 8;
            windowBorder->setPointer(triedSide, alignment);
        } else {
            // No place is clear of the anchor. The first one is kept although it overlaps, without
            // a pointer, and the opposite side is returned.
            windowBorder->clearPointer();
        }
    }
    if (isVisible()) {
        // A window already on screen slides to its new place whatever the animated argument says.
        moveAnimated(chosen, true, Cpalette::current()->metric(17), false);
    } else {
        // Placed before showing. Qt marks the window as moved and resized, so the show step keeps
        // this size, and a position other than the initial one is not replaced by centring on the
        // parent.
        setGeometry(chosen);
        setVisibleAnimated(true, animated, -1, false);
    }
    return triedSide;
}

QRect CWindow::shrunkBeside(const QRect &anchor, const QRect &rect, int side, int alignment, QPoint offset) const
{
    // Only above or below: a window too tall for both sides gets the roomier one, as high as it is,
    // and scrolls what does not fit (a window that cannot be that low keeps its height).
    if (side != 1 && side != 8)
        return QRect();
    QScreen *screen = screenAtOrPrimary(anchor.center());
    if (!screen)
        return QRect();
    const QRect area = screen->availableGeometry();
    const int gap = offset.x();
    const int above = anchor.top() - gap - area.top();
    const int below = area.bottom() - (anchor.bottom() + gap);
    // A tie goes to the side that was asked for. With an area from 0 to 1079, an anchor from 600
    // to 629 and no gap, there are 600 pixels above and 450 below, so above is taken even when
    // side 8 was asked for.
    const bool preferAbove = side == 1 ? above >= below : above > below;
    const int room = preferAbove ? above : below;
    const int least = qMax(minimumHeight(), minimumSizeHint().height());
    if (room <= 0 || room < least)
        return QRect();
    QRect shrunk = rect;
    shrunk.setHeight(room);
    shrunk = placeBeside(anchor, shrunk, preferAbove ? 1 : 8, alignment, offset);
    shrunk = keepOnScreen(anchor, shrunk, 1, 0);
    // Checked again because keepOnScreen may have pushed the window back over the anchor.
    return shrunk.intersects(anchor) ? QRect() : shrunk;
}

int CWindow::showAtCursor()
{
    // The cursor serves as an anchor of one pixel, with the window tried below it first.
    return showNextTo(QRect(QCursor::pos(), QSize(1, 1)), 8, 1, true, QPoint(0, 0), 1);
}

bool CWindow::hasSavedGeometry() const
{
    if (objectName().isEmpty())
        return false;
    QSettings *settings = appSettings();
    return settings && settings->allKeys().contains(geometryKey(objectName()));
}

QByteArray CWindow::savedGeometry() const
{
    if (objectName().isEmpty())
        return QByteArray();
    QSettings *settings = appSettings();
    return settings ? settings->value(geometryKey(objectName())).toByteArray() : QByteArray();
}

void CWindow::restoreSavedGeometry()
{
    if (d->geometryRestored)
        return;
    bool restored = false;
    if (hasSavedGeometry())
        restored = QWidget::restoreGeometry(savedGeometry());
    // A window already visible is left where it is when there is nothing to restore.
    if (!restored && isHidden())
        placeDefault();
}

void CWindow::placeDefault()
{
    if (isMaximized())
        return;
    if (!testAttribute(Qt::WA_Resized)) {
        adjustSize();
        // The minimum size is used only if both its width and height are positive; otherwise the
        // size hint applies.
        resize(!minimumSize().isEmpty() ? minimumSize() : sizeHint());
    }
    // A window that was moved keeps its position, though the size above has already been applied.
    if (movedSinceConstruction())
        return;
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect rect = geometry();
    rect.moveCenter(screen->availableGeometry().center());
    setGeometry(rect);
}

void CWindow::saveGeometry()
{
    QSettings *settings = appSettings();
    if (!settings)
        return;
    // The QWidget:: prefix is needed, since this method hides the base version that produces the
    // bytes.
    if (!objectName().isEmpty())
        CSettingsStorage::storeValue(settings, geometryKey(objectName()), QWidget::saveGeometry());
    // The screen index is shared by the whole application, so only the main window may write it.
    if (CSystemTools::instance().mainWindow() != this)
        return;
    const int index = QGuiApplication::screens().indexOf(screen());
    // A CSettingsStorage takes the index directly. Plain settings are written only on a
    // difference, and a missing entry reads as 0, so index 0 is not stored the first time.
    if (auto *storage = qobject_cast<CSettingsStorage *>(settings))
        storage->setLastScreen(index);
    else if (settings->value(QStringLiteral("lastScreen"), 0).toInt() != index)
        settings->setValue(QStringLiteral("lastScreen"), index);
}

void centerOnScreen(QWidget *widget, QScreen *screen)
{
    if (!widget)
        return;
    if (!screen)
        screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Only the position changes; a widget larger than the available area sticks out evenly on
    // opposite sides.
    QRect rect = widget->geometry();
    rect.moveCenter(screen->availableGeometry().center());
    widget->setGeometry(rect);
}
