#include "uilib/windows/compositionwatcher.h"

#include "uilib/windows/windowattributes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// XFixes' first event is its selection notification (xfixes.h is not needed for one number).
constexpr int XFixesSelectionNotify = 0;

xcb_connection_t *qtXcbConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return static_cast<xcb_connection_t *>(native->nativeResourceForIntegration(QByteArrayLiteral("connection")));
}

int selectionNotifyType(xcb_connection_t *connection)
{
    static const char name[] = "XFIXES";
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> extension(
        xcb_query_extension_reply(connection, xcb_query_extension(connection, std::strlen(name), name), nullptr),
        &std::free);
    if (!extension || !extension->present)
        return 0;
    return extension->first_event + XFixesSelectionNotify;
}

} // namespace

CompositionWatcher *CompositionWatcher::instance()
{
    static QPointer<CompositionWatcher> watcher;
    if (!watcher && QCoreApplication::instance())
        watcher = new CompositionWatcher;
    return watcher;
}

CompositionWatcher::CompositionWatcher()
    : QObject(QCoreApplication::instance())
{
    m_active = isCompositionEnabled();
    if (xcb_connection_t *connection = qtXcbConnection()) {
        m_selectionNotifyType = selectionNotifyType(connection);
        if (m_selectionNotifyType != 0)
            QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

CompositionWatcher::~CompositionWatcher()
{
    if (m_selectionNotifyType != 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void CompositionWatcher::recheck()
{
    m_recheckPosted = false;
    const bool active = isCompositionEnabled();
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged(active);
}

bool CompositionWatcher::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Any owner change of a watched selection (the clipboard's too) is followed by one question to the
    // server, after the events in hand are handled.
    if ((event->response_type & 0x7f) == m_selectionNotifyType && !m_recheckPosted) {
        m_recheckPosted = true;
        QTimer::singleShot(0, this, &CompositionWatcher::recheck);
    }
    return false;
}
