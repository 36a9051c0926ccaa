// The progress bar's states, and its mirror on the launcher entry, heard on a private session bus
// that the test starts with dbus-daemon.
#include "uilib/progress/cprogressbar.h"
#include "uilib/progress/taskbarbutton.h"
#include "uilib/progress/taskbarprogress.h"

#include "tests/support/privatebus.h"
#include "tests/support/testenvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Hears every launcher update on the bus, as a dock would.
class LauncherListener : public QObject
{
    Q_OBJECT

public:
    // The listener opens its own named connection, so it hears the mirror as a separate client of
    // the bus.
    explicit LauncherListener(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("launcher-listener")))
    {
        // The empty service and path match any sender and object, so only the interface and the
        // signal name select what is heard.
        m_bus.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                      QStringLiteral("Update"), this, SLOT(hear(QDBusMessage)));
    }
    // Qt keeps a named connection in a process-wide registry. Without this, a later listener would
    // be handed the old connection, even for a new bus address.
    ~LauncherListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("launcher-listener")); }
    bool isConnected() const { return m_bus.isConnected(); }

    // Waits on the bus's messages until one shows the fraction; false when none comes.
    bool waitForProgress(double fraction)
    {
        QSignalSpy spy(this, &LauncherListener::heard);
        // Updates arrive only while the spy spins the event loop. The 5 seconds count anew after
        // each update, so a run of other fractions prolongs the wait.
        while (true) {
            for (const QVariantMap &update : std::as_const(m_updates)) {
                // An update with the right fraction but a hidden bar does not count.
                if (std::abs(update.value(QStringLiteral("progress")).toDouble() - fraction) < 1e-9 &&
                    update.value(QStringLiteral("progress-visible")).toBool())
                    return true;
            }
            m_updates.clear();
            if (!spy.wait(5000))
                return false;
        }
    }
    QString lastUri() const { return m_lastUri; }

Q_SIGNALS:
    void heard();

public Q_SLOTS:
    void hear(const QDBusMessage &message)
    {
        const QList<QVariant> args = message.arguments();
        if (args.size() != 2)
            return;
        m_lastUri = args.at(0).toString();
        // A map inside a D-Bus message arrives wrapped in a QDBusArgument, so it has to be
        // unpacked with qdbus_cast.
        m_updates.append(qdbus_cast<QVariantMap>(args.at(1)));
        emit heard();
    }

private:
    QDBusConnection m_bus;
    QList<QVariantMap> m_updates;
    QString m_lastUri;
};

} // namespace

TEST(ProgressBar, IndeterminateKeepsTheRangeAsideUntilNormal)
{
    CProgressBar bar;
    // These limits differ from the default 0 to 100, so a mere reset to the defaults would not
    // pass.
    bar.setRange(10, 250);
    bar.setValue(42);

    bar.setState(CProgressBar::Indeterminate);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 0);
    bar.setState(CProgressBar::Normal);
    EXPECT_EQ(bar.minimum(), 10);
    EXPECT_EQ(bar.maximum(), 250);
    EXPECT_EQ(bar.value(), 42);

    bar.setState(CProgressBar::Paused);
    // A range set outside the indeterminate state is the current one, and the return to Normal
    // must not bring back the earlier 10 to 250.
    bar.setRange(0, 5);
    bar.setState(CProgressBar::Normal);
    EXPECT_EQ(bar.maximum(), 5);
    EXPECT_EQ(bar.state(), CProgressBar::Normal);
}

TEST(ProgressBar, MirrorNeedsAWindowAndIsMadeOnce)
{
    QWidget window;
    CProgressBar bar(-1, &window);
    bar.setTaskbarProgressEnabled(true);
    EXPECT_FALSE(bar.isTaskbarProgressEnabled()) << "no native window yet";

    window.show();
    bar.setTaskbarProgressEnabled(true);
    // The repeated call must keep the existing button, hence the count of one child below.
    bar.setTaskbarProgressEnabled(true);
    EXPECT_TRUE(bar.isTaskbarProgressEnabled());
    EXPECT_EQ(bar.findChildren<TaskbarButton *>().size(), 1);

    bar.setState(CProgressBar::Indeterminate);
    EXPECT_EQ(bar.taskbarProgress()->maximum(), 0);
    bar.setState(CProgressBar::Paused);
    EXPECT_TRUE(bar.taskbarProgress()->isPaused());

    bar.setTaskbarProgressEnabled(false);
    EXPECT_EQ(bar.taskbarProgress(), nullptr);
    // No event turns after the switch-off, so the button must already be gone when the call
    // returns.
    EXPECT_TRUE(bar.findChildren<TaskbarButton *>().isEmpty());
}

TEST(ProgressBar, LauncherEntryHearsTheRoundedPercentage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        KV_SKIP_WITHOUT_DEPENDENCY("dbus-daemon is missing (scripts/setup.sh installs it)");
    kvtest::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    // The bus does not replay signals to late subscribers, so the listener is connected before the
    // mirror is switched on.
    LauncherListener listener(bus.address());
    ASSERT_TRUE(listener.isConnected());

    QWidget window;
    CProgressBar bar(-1, &window);
    bar.setRange(0, 200);
    // 37 of 200 is 18.5 %, which is sent as the whole percentage 19, or 0.19.
    bar.setValue(37);
    window.show();
    bar.setTaskbarProgressEnabled(true);

    EXPECT_TRUE(listener.waitForProgress(0.19)) << "18.5 % rounds up to 19 %";
    EXPECT_EQ(listener.lastUri(), TaskbarButton::applicationUri());
    bar.setValue(150);
    EXPECT_TRUE(listener.waitForProgress(0.75));
}

#include "progress_bar_test.moc"
