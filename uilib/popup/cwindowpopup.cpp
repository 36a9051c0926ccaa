/*
 * Routes the mouse events an open popup receives: depending on what lies under the cursor, a press
 * goes to the mouse grabber, goes to a pass-through widget, closes the popups or changes nothing.
 * A forwarded press stores its receiver and button in the private data. Moves then follow that
 * receiver, a release takes its button off the list, and hiding sends the releases still due.
 */
#include "uilib/popup/cwindowpopup.h"

#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cplatformintegration.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kMaxPopupsClosed = 1024;
constexpr int kClientHit = 1;

// Sends a copy of the mouse event to the receiver, in the receiver's coordinates, and reports whether
// the receiver accepted it. The original's accepted flag is the receiver's answer when it accepted,
// and stays as it was otherwise.
bool forwardMouseEvent(QObject *receiver, QMouseEvent *event)
{
    if (!receiver)
        return false;
    QPointF local = event->localPos();
    // Only a widget has its own coordinates to map to: with its corner at global (480, 290), a
    // press at (500, 300) becomes (20, 10).
    if (receiver->isWidgetType())
        local = static_cast<QWidget *>(receiver)->mapFromGlobal(event->globalPos());
    QMouseEvent copy(event->type(), local, event->windowPos(), event->screenPos(), event->button(), event->buttons(),
                     event->modifiers(), event->source());
    copy.setTimestamp(event->timestamp());
    // A new event starts out accepted; cleared here, the flag is true afterwards only if it was
    // set during delivery.
    copy.setAccepted(false);
    QCoreApplication::sendEvent(receiver, &copy);
    if (copy.isAccepted())
        event->setAccepted(true);
    return copy.isAccepted();
}

QWidget *grabberOtherThan(const QWidget *self)
{
    // The popup itself must not count as a grabber, or its handlers would forward each event
    // straight back to themselves.
    QWidget *grabber = QWidget::mouseGrabber();
    return grabber == self ? nullptr : grabber;
}

} // namespace

class CWindowPopup::Private
{
public:
    QList<QPointer<QWidget>> passThrough;
    QPointer<QObject> forwardTarget;
    QVector<Qt::MouseButton> pressedButtons;

    bool isPassThrough(const QWidget *widget) const
    {
        for (const QPointer<QWidget> &entry : passThrough) {
            // The match is exact: widgetAt() gives the innermost widget, so a child of a
            // pass-through widget does not count unless it was added itself. Entries of deleted
            // widgets read as null and are skipped.
            if (entry && entry == widget)
                return true;
        }
        return false;
    }
};

CWindowPopup::CWindowPopup(int styleType, int options, QWidget *parent, int shadowType, bool skipStyle)
    : CWindow(styleType, options | kPopupOption, parent, shadowType, true, QString())
    , d(new Private)
{
    setMouseTracking(true);
    if (!skipStyle)
        CWindow::applyStyle();
}

CWindowPopup::CWindowPopup(int options, QWidget *parent, int shadowType, bool skipStyle)
    : CWindowPopup(0, options, parent, shadowType, skipStyle)
{
}

CWindowPopup::~CWindowPopup()
{
    delete d;
}

void CWindowPopup::addPassThroughWidget(QWidget *widget)
{
    d->passThrough.append(QPointer<QWidget>(widget));
}

void CWindowPopup::removePassThroughWidget(QWidget *widget)
{
    for (int i = 0; i < d->passThrough.size(); ++i) {
        if (d->passThrough.at(i) == widget) {
            d->passThrough.removeAt(i);
            return;
        }
    }
}

QObject *CWindowPopup::forwardTarget() const
{
    return d->forwardTarget;
}

QVector<Qt::MouseButton> CWindowPopup::pendingButtons() const
{
    return d->pressedButtons;
}

void CWindowPopup::mousePressEvent(QMouseEvent *event)
{
    if (QWidget *grabber = grabberOtherThan(this)) {
        if (forwardMouseEvent(grabber, event)) {
            // The grab is read again, because handling the press may have moved it to another
            // widget.
            d->forwardTarget = grabberOtherThan(this);
            d->pressedButtons.append(event->button());
        }
        return;
    }
    QWidget *under = QApplication::widgetAt(event->globalPos());
    if (!under) {
        closeAllPopups();
        return;
    }
    if (d->isPassThrough(under)) {
        // Recorded before sending: if the receiver hides the popup while handling the press,
        // hideEvent() must find the button to release it.
        d->forwardTarget = under;
        d->pressedButtons.append(event->button());
        forwardMouseEvent(under, event);
        return;
    }
    QWidget *window = under->window();
    // A press inside this popup, or in another one, closes nothing.
    if (!window || qobject_cast<CWindowPopup *>(window))
        return;
    if (auto *libraryWindow = qobject_cast<CWindow *>(window)) {
        CPlatformIntegration *integration = libraryWindow->platformIntegration();
        if (integration && integration->hitTest(event->globalPos()) != kClientHit) {
            // The window must get this press first, so that its native move or resize can begin.
            QTimer::singleShot(0, this, [] { closeAllPopups(); });
            return;
        }
    }
    closeAllPopups();
}

void CWindowPopup::mouseReleaseEvent(QMouseEvent *event)
{
    if (!d->forwardTarget)
        return;
    // A copy keeps the receiver, since the member is cleared before the event goes out. With left
    // and right pressed, releasing right leaves [left] and the target; releasing left empties the
    // list and ends the forwarding, yet that release is still delivered.
    QPointer<QObject> target = d->forwardTarget;
    d->pressedButtons.removeAll(event->button());
    if (d->pressedButtons.isEmpty())
        d->forwardTarget = nullptr;
    forwardMouseEvent(target, event);
}

void CWindowPopup::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Unlike a press, a double click the grabber does not accept goes on to the pass-through
    // check.
    if (QWidget *grabber = grabberOtherThan(this)) {
        if (forwardMouseEvent(grabber, event))
            return;
    }
    QWidget *under = QApplication::widgetAt(event->globalPos());
    if (under && d->isPassThrough(under))
        forwardMouseEvent(under, event);
}

void CWindowPopup::mouseMoveEvent(QMouseEvent *event)
{
    QObject *receiver = d->forwardTarget ? d->forwardTarget.data() : grabberOtherThan(this);
    if (receiver)
        forwardMouseEvent(receiver, event);
    CWindow::mouseMoveEvent(event);
}

void CWindowPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        close();
        event->accept();
    }
    QWidget::keyPressEvent(event);
}

void CWindowPopup::showEvent(QShowEvent *event)
{
    // The release of the press that opened the popup belongs to the button that was pressed.
    if (auto *button = qobject_cast<CButton *>(parentWidget())) {
        if (button->isPressed()) {
            d->forwardTarget = button;
            // The button may be up again by the time the popup shows; then no release is owed to
            // it.
            if (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
                d->pressedButtons.append(Qt::LeftButton);
        }
    }
    CWindow::showEvent(event);
}

void CWindowPopup::hideEvent(QHideEvent *event)
{
    CWindow::hideEvent(event);
    QPointer<QObject> target = d->forwardTarget;
    // The state is emptied before anything is sent, because a receiver's handler may show or hide
    // this popup again and must not find releases that are already on their way.
    d->forwardTarget = nullptr;
    const QVector<Qt::MouseButton> buttons = d->pressedButtons;
    d->pressedButtons.clear();
    if (!target)
        return;
    const QPoint global = QCursor::pos();
    // The last button pressed is released first. The loop ends early if a handler deletes the
    // receiver.
    for (int i = buttons.size() - 1; i >= 0 && target; --i) {
        QPointF local = global;
        if (target->isWidgetType())
            local = static_cast<QWidget *>(target.data())->mapFromGlobal(global);
        QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, buttons.at(i),
                            QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(target, &release);
    }
}

void closeAllPopups()
{
    // The bound ends the loop even if each closing popup opens another.
    for (int i = 0; i < kMaxPopupsClosed; ++i) {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        // Closing may delete the popup, so afterwards its address is only compared, and used again
        // only if it is still the active one.
        popup->close();
        // A popup that refuses to close is hidden at least, or the loop would only spin.
        if (QApplication::activePopupWidget() == popup)
            popup->hide();
    }
}
