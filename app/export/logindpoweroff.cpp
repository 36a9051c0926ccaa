#include "app/export/logindpoweroff.h"

#include <QDBusMessage>

namespace {
const char *const Service = "org.freedesktop.login1";
const char *const Path = "/org/freedesktop/login1";
const char *const Interface = "org.freedesktop.login1.Manager";
// logind answers at once; a bus that does not is not waited for long.
constexpr int CallTimeoutMs = 10000;
} // namespace

LogindPowerOff::LogindPowerOff(const QDBusConnection &bus)
    : m_bus(bus)
{
}

bool LogindPowerOff::powerOff()
{
    if (!m_bus.isConnected()) {
        m_lastError = m_bus.lastError().message();
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(Service), QLatin1String(Path),
                                                       QLatin1String(Interface), QStringLiteral("PowerOff"));
    // Not interactive: no authentication prompt is raised for a program that has just finished a job.
    call << false;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        m_lastError.clear();
        return true;
    }
    m_lastError = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return false;
}
