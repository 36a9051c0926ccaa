/*
 * Subscribes to the launcher's Update signal and keeps the property map of each well-formed
 * message in arrival order. Qt's event loop delivers a message to hear(), which stores the map and
 * then emits heard(), the signal that waitFor() sleeps on.
 */
#include "tests/support/launcherlistener.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QSignalSpy>

#include <cmath>

namespace kvtest {

namespace {
const char ConnectionName[] = "launcher-listener";
}

LauncherListener::LauncherListener(const QString &address)
    : m_bus(QDBusConnection::connectToBus(address, QLatin1String(ConnectionName)))
{
    // The empty service and path match any sender and any object.
    m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                  this, SLOT(hear(QDBusMessage)));
}

LauncherListener::~LauncherListener()
{
    // Qt keeps connections by name, so the name must be freed before another listener can connect
    // to a different address.
    QDBusConnection::disconnectFromBus(QLatin1String(ConnectionName));
}

bool LauncherListener::waitFor(double fraction)
{
    QSignalSpy spy(this, &LauncherListener::heard);
    for (;;) {
        for (const QVariantMap &update : std::as_const(updates)) {
            if (std::abs(update.value(QStringLiteral("progress")).toDouble() - fraction) < 1e-9)
                return true;
        }
        // The limit of 10 seconds starts again after each update, and updates already kept were
        // checked first.
        if (!spy.wait(10000))
            return false;
    }
}

QList<bool> LauncherListener::visibility() const
{
    QList<bool> shown;
    for (const QVariantMap &update : updates)
        shown << update.value(QStringLiteral("progress-visible")).toBool();
    return shown;
}

void LauncherListener::hear(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() != 2)
        return;
    updates.append(qdbus_cast<QVariantMap>(args.at(1)));
    emit heard();
}

} // namespace kvtest
