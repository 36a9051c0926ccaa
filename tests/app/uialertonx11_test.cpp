// The editor's call for attention under a real X server with a real window manager (scripts/test.sh
// runs this suite under xvfb-run): while another program has the focus, the alert marks the main
// window as demanding attention, which the window manager keeps in the window's _NET_WM_STATE (read
// back with xprop, as a taskbar reads it); the user coming back clears it, and while the editor is
// the active program nothing is asked for.
#include "app/application.h"
#include "app/ui/ui.h"
#include "tests/app/apptesting.h"
#include "tests/support/processeventsuntil.h"
#include "tests/support/x11windowmanager.h"
#include "uilib/popup/cwidgetnotify.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

const QString kDemandsAttention = QStringLiteral("_NET_WM_STATE_DEMANDS_ATTENTION");

using kvtest::processEventsUntil;

} // namespace

TEST(UiAlertOnX11, TheMainWindowDemandsAttentionOnlyWhileAnotherProgramHasTheFocus)
{
    kvtest::X11WindowManager wm;
    ASSERT_TRUE(wm.failure().isEmpty()) << wm.failure().toStdString();
    const QString otherProgram = QStandardPaths::findExecutable(QStringLiteral("xmessage"));
    ASSERT_FALSE(otherProgram.isEmpty()) << "xmessage is missing (x11-utils: scripts/setup.sh installs it)";

    auto ui = apptest::makeUi();
    ui->ensureMainWindow();
    QWidget *window = ui->mainWindow();
    ASSERT_NE(window, nullptr);
    window->setGeometry(100, 100, 800, 500);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
    const quint64 id = window->winId();

    // Another program opens a window: the window manager gives it the focus.
    QProcess other;
    other.start(otherProgram,
                {QStringLiteral("-geometry"), QStringLiteral("+500+300"), QStringLiteral("Другая программа")});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(processEventsUntil([] { return QApplication::activeWindow() == nullptr; }))
        << "the other program has the focus";
    EXPECT_FALSE(kvtest::X11WindowManager::netWmState(id).contains(kDemandsAttention));

    ui->alertIfInactive(QStringLiteral("Видео создано!\nПосмотреть результат."));
    EXPECT_TRUE(processEventsUntil([&] {
        return kvtest::X11WindowManager::netWmState(id).contains(kDemandsAttention);
    })) << "xprop reads: "
        << kvtest::X11WindowManager::netWmState(id).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(ui->notifier()->count(), 1) << "and the desktop gets a notification";

    // The other program goes: the window manager gives the editor the focus back, and the editor no
    // longer asks for attention.
    other.terminate();
    ASSERT_TRUE(other.waitForFinished(10000));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
    EXPECT_TRUE(processEventsUntil([&] {
        return !kvtest::X11WindowManager::netWmState(id).contains(kDemandsAttention);
    })) << "the user is back";

    // While the editor is active the alert asks for nothing. What the window manager answers comes in
    // order: once it shows the window maximised, asked for after the alert, it has seen the alert.
    ui->alertIfInactive(QStringLiteral("активно"));
    window->windowHandle()->setWindowStates(Qt::WindowMaximized);
    ASSERT_TRUE(processEventsUntil([&] {
        return kvtest::X11WindowManager::netWmState(id).contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"));
    }));
    EXPECT_FALSE(kvtest::X11WindowManager::netWmState(id).contains(kDemandsAttention));
    EXPECT_EQ(ui->notifier()->count(), 1);
}
