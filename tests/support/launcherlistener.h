#pragma once
// Hears every launcher-entry update ("com.canonical.Unity.LauncherEntry" "Update") on a bus, as a
// dock would.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QVariantMap>

namespace kvtest {

class LauncherListener : public QObject
{
    Q_OBJECT

public:
    explicit LauncherListener(const QString &address);
    ~LauncherListener() override;

    // Waits until an update shows the fraction; every update heard until then is kept.
    bool waitFor(double fraction);
    // "progress-visible" of every update, in order.
    QList<bool> visibility() const;

    QList<QVariantMap> updates;

Q_SIGNALS:
    void heard();

private Q_SLOTS:
    void hear(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
};

} // namespace kvtest
