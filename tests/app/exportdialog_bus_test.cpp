// The export dialog's power-off and taskbar progress on buses of the case's own: a private bus
// (dbus-daemon) serves as the session bus the launcher listens on and as the system bus that
// python3-dbusmock's logind template answers on. Each case runs in a process of its own (Qt keeps a
// process's first session bus, and a power-off ends the event loop).

#include "app/export/progressindicator.h"
#include "app/export/shutdowncountdown.h"
#include "tests/app/exportdialogtesting.h"
#include "tests/support/launcherlistener.h"
#include "tests/support/privatebus.h"
#include "tests/support/testenvironment.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/progressdialog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

using exportdialogtest::ExportDialogTest;
using exportdialogtest::RecordingHost;
using exportdialogtest::waitFor;

namespace {

const char *const LogindService = "org.freedesktop.login1";
const char *const LogindPath = "/org/freedesktop/login1";
// dbusmock offers this interface on the mocked object itself, so GetCalls and AddMethod go to
// logind's own service and path.
const char *const MockInterface = "org.freedesktop.DBus.Mock";

// The interpreter that has the distribution's python3-dbusmock: the system's own first, as a python3
// of a user's environment earlier on the PATH may not see the distribution's modules.
QString dbusmockPython()
{
    // Each candidate is tried by running the import, since an interpreter that exists may still
    // lack the module. One that does not start, hangs past 30 seconds or exits with an error is
    // passed over, and an empty string means that none will do.
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        // Only standard output is forwarded, so the traceback of a failed import stays out of the
        // test's log.
        probe.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        probe.start(python, {"-c", "import dbusmock"});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return python;
    }
    return QString();
}

// logind as python3-dbusmock's template plays it, on the given bus taken as the system bus.
class MockLogind
{
public:
    // The client connection has a name of its own, apart from the session and system buses Qt
    // keeps for the process.
    explicit MockLogind(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, "mock-logind-client"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The mock's --system option looks for the system bus at this address. It is set in the
        // child's environment alone, and without it the mock would turn to the machine's real
        // system bus.
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", address);
        m_mock.setProcessEnvironment(environment);
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mock.start(dbusmockPython(), {"-m", "dbusmock", "--system", "--template", "logind"});
        // A started process is not yet a service: the interpreter still has to load the template
        // and claim logind's name. Waiting for that name keeps the first call from going out
        // before anyone can answer it.
        m_started =
            m_mock.waitForStarted(10000) &&
            waitFor([this] { return m_bus.interface()->isServiceRegistered(QLatin1String(LogindService)).value(); },
                    30000);
    }
    ~MockLogind()
    {
        // This gives up the connection's name; m_bus keeps its own reference until the members are
        // destroyed.
        QDBusConnection::disconnectFromBus("mock-logind-client");
        m_mock.terminate();
        if (!m_mock.waitForFinished(10000))
            m_mock.kill();
    }
    bool isStarted() const { return m_started; }

    // The methods logind was called with, in order, each with its arguments.
    QList<QPair<QString, QVariantList>> calls()
    {
        QList<QPair<QString, QVariantList>> result;
        const QDBusMessage reply = m_bus.call(QDBusMessage::createMethodCall(
            LogindService, LogindPath, QLatin1String(MockInterface), QStringLiteral("GetCalls")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return result;
        // Qt leaves an array of structures undecoded and hands it over as a QDBusArgument. It has
        // to be const here: beginStructure() on a non-const one is the overload for writing.
        const QDBusArgument array = reply.arguments().first().value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            quint64 when = 0;
            QString method;
            QVariantList arguments;
            // Each entry is a time, a method name and an array of variants. They must be read in
            // exactly this order, and each begin needs its end before the next entry.
            array.beginStructure();
            array >> when >> method;
            array.beginArray();
            while (!array.atEnd()) {
                QDBusVariant value;
                array >> value;
                // Unwrapped to the plain value, so that callers can compare with an ordinary list
                // such as {false}.
                arguments << value.variant();
            }
            array.endArray();
            array.endStructure();
            result.append({method, arguments});
        }
        array.endArray();
        return result;
    }

    // From now on PowerOff answers with logind's refusal.
    bool refusePowerOff()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(LogindService, LogindPath, QLatin1String(MockInterface),
                                                           QStringLiteral("AddMethod"));
        // AddMethod takes the interface, the method, its input and output signatures and the
        // Python body to run. The "b" matches the one boolean PowerOff is called with, and the
        // body raises a D-Bus error instead of returning.
        call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("PowerOff") << QStringLiteral("b")
             << QString()
             << QStringLiteral("raise dbus.exceptions.DBusException('Interactive authentication required.', "
                               "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')");
        return m_bus.call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    QDBusConnection m_bus;
    QProcess m_mock;
    bool m_started = false;
};

bool dependenciesPresent()
{
    // The Python check starts an interpreter, and MockLogind looks for it once more when it is
    // built.
    return !QStandardPaths::findExecutable("dbus-daemon").isEmpty() && !dbusmockPython().isEmpty();
}

} // namespace

class ExportDialogBus : public ExportDialogTest
{
protected:
    void SetUp() override
    {
        if (!dependenciesPresent())
            KV_SKIP_WITHOUT_DEPENDENCY("dbus-daemon or python3-dbusmock is missing (scripts/setup.sh installs them)");
        ExportDialogTest::SetUp();
        ASSERT_FALSE(m_bus.address().isEmpty());
        // The mock has to own logind's name before a dialog can ask the host to power off, so a
        // failed start ends the set-up here.
        m_logind = std::make_unique<MockLogind>(m_bus.address());
        ASSERT_TRUE(m_logind->isStarted());
        m_host = std::make_unique<RecordingHost>(QDBusConnection::connectToBus(m_bus.address(), "export-system-bus"));
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, while m_bus, a member, is still there. The
        // dialogs hold a plain pointer to the host, so a test must let go of them before this.
        m_host.reset();
        m_logind.reset();
        ExportDialogTest::TearDown();
    }

    // Exports the project with the power-off box checked, up to the countdown's first second.
    std::unique_ptr<ExportDialog> exportUntilTheCountdown(const QString &name)
    {
        auto dialog = makeDialog(m_host.get(), name);
        dialog->resolutionCombo()->setCurrentData(QSize(1024, 576));
        dialog->qualityCombo()->setCurrentData(0);
        dialog->dialogButton(ExportDialog::ActionButton)->click();
        // EXPECT and not ASSERT, as this function returns a value and gtest's ASSERT macros need a
        // void one.
        EXPECT_TRUE(waitFor([&] { return dialog->currentPage() == ExportDialog::ProgressPage; }, 10000));
        dialog->shutdownCheck()->click();
        // countdown() may still be null at first, hence the check before isRunning().
        EXPECT_TRUE(waitFor([&] { return dialog->countdown() && dialog->countdown()->isRunning(); }));
        return dialog;
    }

    kvtest::PrivateBus m_bus;
    std::unique_ptr<MockLogind> m_logind;
    std::unique_ptr<RecordingHost> m_host;
};

TEST_F(ExportDialogBus, TheCountdownEndsInLogindsPowerOff)
{
    auto dialog = exportUntilTheCountdown("off");
    ProgressDialog *window = ProgressDialog::instance();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Выключение ПК через 15 сек");
    // The ticks are made by hand, so the test does not wait in real time. Seconds of them bring
    // the title from 15 to 0, and it takes one more to call PowerOff.
    for (int second = 1; second <= ShutdownCountdown::Seconds; ++second)
        dialog->countdown()->tick();
    EXPECT_EQ(window->windowTitle(), "Выключение ПК через 0 сек");
    EXPECT_TRUE(m_logind->calls().isEmpty()) << "nothing is asked before the count ends";

    dialog->countdown()->tick();
    const auto calls = m_logind->calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().first, "PowerOff");
    EXPECT_EQ(calls.first().second, QVariantList{false}) << "not interactive";
    EXPECT_FALSE(dialog->isVisible()) << "every window closes";
    EXPECT_FALSE(window->isVisible());
}

struct StopCase
{
    const char *what;
    bool refuse;
};

TEST_F(ExportDialogBus, ARefusedOrCancelledCountdownShowsTheResultPage)
{
    // Listens before the first export, so that no progress update is missed.
    kvtest::LauncherListener launcher(m_bus.address());
    // The refusal stays in the mock for the second case too, which is cancelled before PowerOff is
    // reached.
    const StopCase cases[] = {{"logind refuses", true}, {"the user cancels", false}};
    for (const StopCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The listener serves both cases, and the visibility checks below must see only this one's
        // updates.
        launcher.updates.clear();
        if (c.refuse) {
            ASSERT_TRUE(m_logind->refusePowerOff());
        }
        auto dialog = exportUntilTheCountdown(c.refuse ? "refused" : "cancelled");
        ProgressDialog *window = ProgressDialog::instance();
        if (c.refuse) {
            // Starting from 0 makes Seconds + 1 ticks: the last one is the tick after zero, which
            // asks for the power-off.
            for (int second = 0; second <= ShutdownCountdown::Seconds; ++second)
                dialog->countdown()->tick();
        } else {
            dialog->countdown()->tick();
            window->cancelButton()->click();
        }
        EXPECT_TRUE(waitFor([&] { return dialog->currentPage() == ExportDialog::ResultPage; }, 10000));
        EXPECT_FALSE(dialog->shutdownCheck()->isChecked());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(dialog->countdown()->isRunning());
        // 16777215 is QWIDGETSIZE_MAX, Qt's value for a widget with no maximum size.
        EXPECT_EQ(window->maximumWidth(), 16777215) << "the window's width is free again";
        EXPECT_EQ(dialog->windowTitle(), "Видео готово!");
        EXPECT_EQ(m_host->powerOffCalls, c.refuse ? 1 : 0);
        // The launcher showed the bar while the ring was up, and hid it with the ring.
        EXPECT_TRUE(waitFor([&] { return launcher.visibility().size() >= 2 && !launcher.visibility().last(); }, 10000));
        // The wait above looks only at the number of updates and the last one, so this makes sure
        // the bar was shown at all.
        EXPECT_TRUE(launcher.visibility().contains(true));
        // The host is shared by both cases, so its count starts again for the next.
        m_host->powerOffCalls = 0;
    }
}
