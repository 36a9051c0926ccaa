/*
 * Caches whether compositing is on and signals only when the answer flips. On xcb, a native event
 * that may affect it queues one recheck() on the event loop; recheck() asks again, compares with
 * the cached value and emits on a difference. Elsewhere no filter is installed.
 */
#include "uilib/windows/compositionwatcher.h"

#include "uilib/windows/windowattributes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

CompositionWatcher *CompositionWatcher::instance()
{
    // Becomes null when the application deletes its child, so a later application gets a fresh
    // watcher.
    static QPointer<CompositionWatcher> watcher;
    if (!watcher && QCoreApplication::instance())
        watcher = new CompositionWatcher;
    return watcher;
}

CompositionWatcher::CompositionWatcher()
    : QObject(QCoreApplication::instance())
{
    m_active = isCompositionEnabled();
    m_watching = QGuiApplication::platformName() == QLatin1String("xcb");
    if (m_watching)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

CompositionWatcher::~CompositionWatcher()
{
    if (m_watching && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void CompositionWatcher::recheck()
{
    m_recheckPosted = false;
    const bool active = isCompositionEnabled();
    if (active == m_active)
        return;
    // Stored before the signal, so slots calling isActive() see the new value.
    m_active = active;
    emit activeChanged(active);
}

bool CompositionWatcher::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    // Any owner change of a watched selection is followed by one question to the server, after the
    // events in hand are handled.
    if (!m_recheckPosted && mayChangeComposition(eventType, message)) {
        m_recheckPosted = true;
        QTimer::singleShot(0, this, &CompositionWatcher::recheck);
    }
    return false;
}
