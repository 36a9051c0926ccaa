// The application object's own members, followed through one start-up and shut-down of the program
// the way main and the program's start-up run them: construction, the settings, the splash, the
// certificate store loaded while user input waits, init with the main window, the splash handing over
// to it, and the end of the event loop.
#include "tests/uilibapp/recordingapplication.h"

#include "uilib/app/cstartscreen.h"
#include "uilib/ciconrepo.h"
#include "uilib/icons/canimationicon.h"

#include <QKeyEvent>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

kvtest::RecordingApplication *application()
{
    return static_cast<kvtest::RecordingApplication *>(QCoreApplication::instance());
}

// Counts the key presses it is given.
class KeyCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

} // namespace

TEST(CApplicaitonStartUp, MembersAreCalledInTheOrderOfAStartUp)
{
    kvtest::RecordingApplication *app = application();
    ASSERT_NE(app, nullptr);
    // Nothing has read the settings yet: the first run is assumed.
    EXPECT_TRUE(app->firstRunAtConstruction);
    EXPECT_TRUE(app->CApplicaiton::init()) << "the library has nothing to start";
    EXPECT_TRUE(kvtest::recordedCalls().isEmpty()) << kvtest::recordedCalls().join(' ').toStdString();

    // The icons live in the application's repository, its child.
    CIconRepo *icons = app->iconRepo();
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->parent(), app);
    EXPECT_EQ(app->iconRepo(), icons);
    EXPECT_EQ(&CIconRepo::instance(), icons);

    // A key pressed while the certificates load (user input from the window system, queued) waits
    // until they are loaded. (Without the splash: its repaint at each tick hands out every event.)
    KeyCounter typist;
    typist.show();
    ASSERT_NE(typist.windowHandle(), nullptr);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        typist.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    app->preloadSslConfiguration();
    EXPECT_EQ(typist.presses, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(typist.presses, 1);

    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    app->setSettings(&settings);
    QPointer<CStartScreen> splash =
        app->showStartScreen(QStringLiteral(":/png/filter-sepia.png"), 0, 5, 0, 3, QString(), 12, true, QPoint(),
                             QPoint(), QColor(), QColor(), false);
    ASSERT_TRUE(splash);
    EXPECT_TRUE(app->isStartScreenVisible());

    QSignalSpy splashGone(splash.data(), &QObject::destroyed);
    ASSERT_TRUE(app->init());
    CSystemTools *tools = app->systemTools();
    EXPECT_EQ(tools->parent(), app);
    EXPECT_NE(icons->icon(QStringLiteral("CheckBoxIcon1")), icons->icon(QStringLiteral("no such icon")))
        << "the animated icons are in the application's repository";
    // The splash hands over to the main window and goes.
    ASSERT_TRUE(splash.isNull() || splashGone.wait(5000));
    EXPECT_FALSE(app->isStartScreenVisible());
    EXPECT_EQ(app->startScreen(), nullptr);

    QTimer::singleShot(0, app, &QCoreApplication::quit);
    app->exec();

    // The tools are made once, by whoever asks first (the splash looks for the main window at its
    // ticks, init makes the main window), and register their icons right away.
    QStringList calls = kvtest::recordedCalls();
    const int made = int(calls.indexOf(QStringLiteral("createSystemTools")));
    ASSERT_GE(made, 0) << calls.join(' ').toStdString();
    EXPECT_EQ(calls.value(made + 1), QStringLiteral("registerIcons"));
    EXPECT_LT(made, calls.indexOf(QStringLiteral("createMainWindow")));
    calls.removeAt(made + 1);
    calls.removeAt(made);
    EXPECT_EQ(calls, (QStringList{"init", "createMainWindow", "onMainWindowCreated", "onStartScreenDestroyed",
                                  "onAboutToQuit"}))
        << calls.join(' ').toStdString();
    app->setSettings(nullptr);
}
