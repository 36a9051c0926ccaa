#pragma once

#include <QDBusConnection>
#include <QString>

// Powers the computer off through systemd-logind (org.freedesktop.login1.Manager.PowerOff on the
// system bus), without asking the user interactively: logind's policy decides, and a refusal comes
// back as a D-Bus error. GUI thread (the call blocks until logind answers or the bus times out).
class LogindPowerOff
{
public:
    explicit LogindPowerOff(const QDBusConnection &bus = QDBusConnection::systemBus());

    // True when logind accepted the request.
    bool powerOff();
    // The bus's or logind's reason for the last refusal; empty after a success.
    QString lastError() const { return m_lastError; }

private:
    QDBusConnection m_bus;
    QString m_lastError;
};
