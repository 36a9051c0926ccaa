#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Whether a compositing manager runs on the window system, kept up to date while the program runs.
//
// Without one, X11 shows what a translucent window leaves transparent in black; windows that rely on
// translucency (message pills, drag pictures) change their shape when it comes or goes. On X11 a
// compositing manager holds the _NET_WM_CM_Sn selection; the server tells every client that watches
// the selection (Qt does, through XFixes) of each change of its owner. The watcher reads those
// notifications from Qt's event stream and asks the server again once Qt has handled them, so that a
// change is announced once, after the owner really changed. Other platforms have no compositor to
// follow: the watcher answers false there and never signals.
//
// One per process, made on first use as a child of the application. GUI thread only.
class CompositionWatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    static CompositionWatcher *instance();

    bool isActive() const { return m_active; }
    // Asks the window system again and announces a change (the selection events do this by themselves;
    // tests and windows that are about to show may ask sooner).
    void recheck();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    void activeChanged(bool active);

private:
    CompositionWatcher();
    ~CompositionWatcher() override;

    bool m_active = false;
    bool m_watching = false;
    bool m_recheckPosted = false;
};
