/*
 * Moves the player's picture and toolbar into a window of their own and back. toggle() and the
 * keys lead to enter() or leave(), which must alternate: enter() saves the margins and border
 * colours that leave() restores. While the window is up, each mouse move restarts one single-shot
 * timer, and its timeout decides whether the toolbar hides. Geometry is set in layOut(), reached
 * from resizeEvent() or straight from enter() when no resize will come.
 */
#include "pages/fullscreencontainer.h"

#include "pages/player.h"
#include "pages/rendercontainer.h"
#include "uilib/events/ceventmouse.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cpanel.h"
#include "widgets/popupoverlay.h"
#include "widgets/timeslider.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int HintStyle = 1045;
constexpr int HideDelayMs = 2500;
// These numbers are looked up in the current theme. Without a theme, the margins and the toolbar
// height have fallbacks and the border colours stay as they are.
constexpr int FullscreenRenderMargins = 1014;
constexpr int FullscreenToolbarMargins = 1016;
constexpr int FloatingBorderColor = 1018;
constexpr int ToolbarHeightMetric = 1032;

const Cpalette *theme()
{
    return Cpalette::current();
}

} // namespace

// Holds the borrowed widgets and what is needed to give them back. It is a QObject child of the
// container, so it is deleted with it.
class FullscreenContainer::Private : public QObject
{
public:
    Private(FullscreenContainer *owner, Player *player)
        : QObject(owner)
        , container(owner)
        , hint(new PopupOverlay(HintStyle, owner))
        , player(player)
        , render(player->renderContainer())
        , toolbar(player->toolbar())
    {
        hideTimer.setSingleShot(true);
        hideTimer.setInterval(HideDelayMs);
        // The hint lies inside the full-screen window, over the picture: a window of its own would sit
        // under the full-screen window, which window managers keep above every other one.
        hint->setWindowFlags(Qt::Widget);
    }

    void enter();
    void leave();
    void layOut();
    void onMouseMoved();
    void onHideTimer();
    QBoxLayout *playerLayout() const { return qobject_cast<QBoxLayout *>(player->layout()); }

    FullscreenContainer *container = nullptr;
    PopupOverlay *hint = nullptr;
    Player *player = nullptr;
    RenderContainer *render = nullptr;
    CPanel *toolbar = nullptr;
    // Guarded pointer: the placeholder sits in the player's layout and exists only between enter()
    // and leave(), so it reads null outside full screen.
    QPointer<QWidget> placeholder;
    QPointer<CEventMouse> mouseWatcher;
    QTimer hideTimer;
    QMargins savedRenderMargins;
    QMargins savedToolbarMargins;
    CStateColors savedBorderColors = CStateColors(QColor(Qt::transparent));
};

// Call it only while the window is hidden: a second call would overwrite the saved values with the
// full-screen ones, and leave() would then restore those.
void FullscreenContainer::Private::enter()
{
    savedRenderMargins = render->contentsMargins();
    savedToolbarMargins = toolbar->layout()->contentsMargins();
    savedBorderColors = toolbar->borderColors();
    // Measured before the widgets move out. A 640x360 picture over a 48 pixel toolbar gives a
    // 640x408 placeholder.
    const QSize placeholderSize(render->width(), render->height() + toolbar->height());

    render->setParent(container);
    render->setContentsMargins(theme() ? theme()->margins(FullscreenRenderMargins) : QMargins());
    // setParent() hides a widget, so both need an explicit show().
    render->show();
    toolbar->setParent(container);
    toolbar->layout()->setContentsMargins(theme() ? theme()->margins(FullscreenToolbarMargins) : QMargins(0, 8, 0, 8));
    if (theme())
        toolbar->setBorderColors(CStateColors(theme()->color(FloatingBorderColor)));
    toolbar->show();

    auto *keeper = new QWidget;
    placeholder = keeper;
    playerLayout()->addWidget(keeper);
    keeper->setFixedSize(placeholderSize);

    // The screen the player is on, so that with several monitors the preview opens where the user
    // is looking.
    const QRect screen = QApplication::desktop()->screenGeometry(player);
    // Setting an unchanged geometry brings no resize event, as on a second entry on the same
    // screen, so the layout is then done directly.
    if (container->geometry() == screen)
        layOut();
    else
        container->setGeometry(screen);
    container->showFullScreen();
    emit player->fullscreenToggled(true);

    // Lives only as long as full screen does; leave() deletes it, so mouse moves stop restarting
    // the timer.
    mouseWatcher = new CEventMouse(container);
    connect(mouseWatcher, &CEventMouse::mouseMoved, this, &Private::onMouseMoved);
    hideTimer.start();
    toolbar->showAnimated();
}

void FullscreenContainer::Private::leave()
{
    // A close from code is not spontaneous, so closeEvent() accepts it.
    container->close();
    render->setContentsMargins(savedRenderMargins);
    toolbar->layout()->setContentsMargins(savedToolbarMargins);
    toolbar->setBorderColors(savedBorderColors);
    if (placeholder)
        playerLayout()->removeWidget(placeholder);
    // addWidget() appends and takes the widget back from the container. The picture must go before
    // the toolbar to restore their order in the box layout.
    playerLayout()->addWidget(render);
    playerLayout()->addWidget(toolbar);
    delete placeholder;
    hideTimer.stop();
    toolbar->showAnimated();
    delete mouseWatcher;
    emit player->fullscreenToggled(false);
}

void FullscreenContainer::Private::layOut()
{
    // A resize can arrive while the player holds the picture and toolbar; their geometry then
    // belongs to its layout.
    if (render->parentWidget() != container || toolbar->parentWidget() != container)
        return;
    const int height = theme() ? theme()->metric(ToolbarHeightMetric) : 48;
    render->setGeometry(0, 0, container->width(), container->height());
    // The toolbar overlaps the picture's bottom edge. On a 1920x1080 screen with the fallback
    // height of 48 it starts at y = 1032.
    toolbar->setGeometry(0, container->height() - height, container->width(), height);
    toolbar->raise();
    hint->raise();
}

void FullscreenContainer::Private::onMouseMoved()
{
    hideTimer.start();
    toolbar->showAnimated();
}

// The toolbar stays while the user works with it: the pointer on it, a button held, a trim being
// edited, a popup (the volume slider) open.
void FullscreenContainer::Private::onHideTimer()
{
    const bool overToolbar = toolbar->rect().contains(toolbar->mapFromGlobal(QCursor::pos()));
    if (!overToolbar && QApplication::mouseButtons() == Qt::NoButton && player->isTrimInactive() &&
        !QApplication::activePopupWidget())
        toolbar->hideAnimated();
    else
        hideTimer.start();
}

// Being a window with a parent, it stands apart on the screen but is still destroyed with the
// player.
FullscreenContainer::FullscreenContainer(Player *player)
    : QWidget(player, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , d(new Private(this, player))
{
    setWidgetBackgroundColor(this, Qt::black);
    connect(&d->hideTimer, &QTimer::timeout, d, &Private::onHideTimer);
}

FullscreenContainer::~FullscreenContainer() = default;

void FullscreenContainer::toggle()
{
    if (isVisible())
        d->leave();
    else
        d->enter();
}

QTimer *FullscreenContainer::hideTimer() const
{
    return &d->hideTimer;
}

PopupOverlay *FullscreenContainer::hintOverlay() const
{
    return d->hint;
}

QWidget *FullscreenContainer::placeholder() const
{
    return d->placeholder;
}

void FullscreenContainer::keyPressEvent(QKeyEvent *event)
{
    // Key events arrive accepted, so this refuses the key first and the branches below accept just
    // what they handle.
    event->ignore();
    // Keys do nothing while a mouse button is held, so a drag is not cut off by leaving full
    // screen.
    if (QApplication::mouseButtons() != Qt::NoButton)
        return;
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Enter || Player::isFullscreenShortcut(event)) {
        if (isVisible()) {
            d->leave();
            event->accept();
        }
    } else if (Player::isPlayPauseShortcut(event)) {
        d->player->togglePlayback();
        event->accept();
    }
}

void FullscreenContainer::closeEvent(QCloseEvent *event)
{
    // Spontaneous closes come from the window system. Accepting one would hide the window without
    // leave(), and the picture and toolbar would stay inside it.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void FullscreenContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->layOut();
}

void FullscreenContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    d->hint->showMessage(QStringLiteral("Нажмите ESC для выхода из полноэкранного режима"));
    // Made before the picture moved in: it goes back on top.
    d->hint->raise();
}
