/*
 * Builds, stacks and retires small message windows, each tracked by a record with a number,
 * guarded pointers and a timer. showMessage() creates the record and then places the window; the
 * window's showed signal starts the timer. The timer, the close button, a link or a click on the
 * body leads to an animated hide, and the hided signal closes the window and drops the record. The
 * signal handlers carry the number instead of a pointer, so one that comes late finds nothing and
 * does no harm.
 */
#include "uilib/popup/cwidgetnotify.h"

#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

constexpr int kDefaultMessageDurationMs = 5000;
constexpr int kNotificationStyleType = 6;
constexpr int kCloseButtonStyleType = 12;

// One counter serves all CWidgetNotify objects, so a number is not shared between two of them. It
// is raised before use, so the first one is 1.
int &lastNotificationId()
{
    static int counter = 0;
    return counter;
}

// Held through unique_ptr, because a QTimer can be neither copied nor moved and its address must
// stay the same while the vector grows.
struct Notification
{
    int id = 0;
    QPointer<CWindow> window;
    QPointer<CWidgetText> title;
    QPointer<CWidgetText> text;
    QTimer timer;
    QPoint pressPosition;
};

} // namespace

class CWidgetNotify::Private
{
public:
    CWidgetNotify *owner = nullptr;
    std::vector<std::unique_ptr<Notification>> notifications;

    Notification *find(int id) const
    {
        for (const auto &notification : notifications) {
            if (notification->id == id)
                return notification.get();
        }
        return nullptr;
    }

    Notification *findByWindow(const QObject *window) const
    {
        for (const auto &notification : notifications) {
            if (notification->window == window)
                return notification.get();
        }
        return nullptr;
    }

    // This just starts the fade. The record stays in the list, and in count(), until the window
    // reports that it is hidden.
    void hide(int id)
    {
        Notification *notification = find(id);
        if (notification && notification->window && notification->window->isVisible())
            notification->window->hideAnimated();
    }

    // Erasing the record also destroys its timer, which ends the timer's connection. An unknown
    // number changes nothing.
    void remove(int id)
    {
        for (auto it = notifications.begin(); it != notifications.end(); ++it) {
            if ((*it)->id == id) {
                notifications.erase(it);
                return;
            }
        }
    }
};

int messageDurationMs()
{
    // The desktops this runs on keep no accessibility message duration of their own.
    return kDefaultMessageDurationMs;
}

CWidgetNotify::CWidgetNotify(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->owner = this;
}

CWidgetNotify::~CWidgetNotify()
{
    while (!d->notifications.empty()) {
        // The record leaves the list before its window is closed, so a lookup during the close
        // cannot find it.
        std::unique_ptr<Notification> last = std::move(d->notifications.back());
        d->notifications.pop_back();
        if (last->window) {
            last->window->removeEventFilter(this);
            // Without this the close below would run the hided handler of an object that is being
            // destroyed. The filter is taken off for the same reason.
            last->window->disconnect(this);
            // WA_DeleteOnClose makes this destroy the window as well; there is no fade at this
            // point.
            last->window->close();
        }
    }
    delete d;
}

int CWidgetNotify::showMessage(const QString &title, const QString &text, int seconds)
{
    const int id = createNotification(title, text, seconds);
    placeNotification(id);
    return id;
}

int CWidgetNotify::createNotification(const QString &title, const QString &text, int seconds)
{
    Cpalette *palette = Cpalette::current();
    const int id = ++lastNotificationId();
    auto notification = std::make_unique<Notification>();
    notification->id = id;

    auto *window = new CWindow(kNotificationStyleType, 0, nullptr, CWindow::Custom_D2D_Compatible, false, QString());
    window->setStaysOnTop(true);
    // The window is destroyed through close(), not by hiding alone, which is why the hided handler
    // calls close() too.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Together with showing without activation, this leaves the keyboard focus where the user is
    // working.
    window->setFocusPolicy(Qt::NoFocus);
    window->setShowWithoutActivating(true);
    window->setTaskbarButtonVisible(false);
    window->installEventFilter(this);
    notification->window = window;

    auto *titleLabel = new CWidgetText(window->contentWidget());
    titleLabel->setText(title);
    titleLabel->setWordWrap(true);
    setWidgetFont(titleLabel, palette->metric(33), 50, QStringLiteral("Tahoma"));
    notification->title = titleLabel;

    auto *textLabel = new CWidgetText(window->contentWidget());
    textLabel->setText(text);
    textLabel->setWordWrap(true);
    setWidgetFont(textLabel, palette->metric(34), 50, QStringLiteral("Tahoma"));
    notification->text = textLabel;

    const int displayMs = seconds > 0 ? seconds * 1000 : messageDurationMs();
    notification->timer.setSingleShot(true);
    // The fade is part of the interval: 3 seconds with a palette metric of 250 give 3250 ms. Zero
    // or negative seconds take the default duration instead.
    notification->timer.setInterval(displayMs + palette->metric(16));

    auto *close = new CButton(kCloseButtonStyleType, palette->iconPath(5), window->contentWidget());
    close->setPadding(QMargins(2, 2, 2, 2));
    close->setIconTinted(true);

    auto *grid = new QGridLayout(window->contentWidget());
    grid->setContentsMargins(palette->margins(1));
    grid->setHorizontalSpacing(palette->metric(31));
    grid->setVerticalSpacing(palette->metric(32));
    grid->addWidget(titleLabel, 0, 0);
    grid->addWidget(close, 0, 1);
    grid->addWidget(textLabel, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    connect(close, &CButton::clicked, this, [this, id] { d->hide(id); });
    connect(textLabel, &QLabel::linkActivated, this, [this, id](const QString &link) {
        QDesktopServices::openUrl(QUrl(link));
        d->hide(id);
    });
    // The time counts from the window's appearance, so a notification that was created but not yet
    // placed does not run out.
    connect(window, &CWidgetBase::showed, this, [this, id] {
        if (Notification *n = d->find(id))
            n->timer.start();
    });
    connect(&notification->timer, &QTimer::timeout, this, [this, id] { d->hide(id); });
    connect(window, &CWidgetBase::hided, this, [this, id] {
        // Closing the window can lead back here. After the close only the number is used, since
        // the record may already be gone.
        Notification *n = d->find(id);
        if (!n)
            return;
        if (n->window) {
            n->window->removeEventFilter(this);
            n->window->close();
        }
        d->remove(id);
    });

    d->notifications.push_back(std::move(notification));
    return id;
}

void CWidgetNotify::placeNotification(int id)
{
    Notification *notification = d->find(id);
    if (!notification || !notification->window || notification->window->isVisible())
        return;
    // With no screen the notification stays in the list, unshown, and can be placed by a later
    // call.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    int bottom = available.bottom();
    // The new window goes above the highest visible one. With the work area ending at 1039, a
    // visible window at y 900 and a bottom margin of 10, the new bottom edge is 890.
    for (const auto &other : d->notifications) {
        if (other->window && other->window->isVisible())
            bottom = qMin(bottom, other->window->y());
    }
    CWindow *window = notification->window;
    const QMargins margins = Cpalette::current()->margins(0);
    QRect target(QPoint(0, 0), window->preferredSize());
    target.moveRight(available.right() - margins.right());
    target.moveBottom(bottom - margins.bottom());
    // The start position lies kSlideDistance lower: a target top of 800 starts at 832 and slides
    // up. The geometry must be set before the window is shown, or it would appear elsewhere first.
    window->setGeometry(target.translated(0, kSlideDistance));
    window->showAnimated();
    window->moveAnimated(target, true, -1, false);
}

CWindow *CWidgetNotify::window(int id) const
{
    Notification *notification = d->find(id);
    return notification ? notification->window.data() : nullptr;
}

CWidgetText *CWidgetNotify::textLabel(int id) const
{
    Notification *notification = d->find(id);
    return notification ? notification->text.data() : nullptr;
}

int CWidgetNotify::displayIntervalMs(int id) const
{
    Notification *notification = d->find(id);
    // Here -1 means an unknown or finished notification, as a real interval is not negative.
    return notification ? notification->timer.interval() : -1;
}

bool CWidgetNotify::isCountingDown(int id) const
{
    // This is false before the window is shown and while the cursor rests on it, although the
    // notification still exists.
    Notification *notification = d->find(id);
    return notification && notification->timer.isActive();
}

int CWidgetNotify::count() const
{
    return int(d->notifications.size());
}

bool CWidgetNotify::eventFilter(QObject *watched, QEvent *event)
{
    Notification *notification = d->findByWindow(watched);
    if (!notification)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        notification->timer.stop();
        break;
    case QEvent::Leave:
        // start() begins the whole interval anew. With 5000 ms, a cursor that came after 4000 ms
        // and leaves again grants another 5000.
        notification->timer.start();
        break;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->buttons() == Qt::LeftButton)
            notification->pressPosition = mouse->pos();
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Press and release count as a click when they lie close together: from (10, 10) to (13,
        // 14) the length is 3 + 4 = 7, below Qt's default drag distance of 10.
        if (mouse->button() == Qt::LeftButton &&
            (mouse->pos() - notification->pressPosition).manhattanLength() < QApplication::startDragDistance()) {
            // Copied first, because a slot of clicked() may cause the record to be removed; hide()
            // then finds nothing.
            const int id = notification->id;
            emit clicked(id);
            d->hide(id);
        }
        break;
    }
    default:
        break;
    }
    // The events are watched but not consumed, so the window still handles them itself.
    return QObject::eventFilter(watched, event);
}
