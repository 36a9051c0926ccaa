// The editor's system tools: its theme, main window, shared windows and what it tells the desktop
// (the launcher's progress on a private session bus, the file manager as a mock D-Bus service).
#include "app/application.h"
#include "app/ui/ui.h"
#include "pages/player.h"
#include "properties/ipreviewplayer.h"
#include "properties/irepositoryviews.h"
#include "tests/app/apptesting.h"
#include "tests/support/launcherlistener.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/testenvironment.h"
#include "uilib/popup/cwidgetnotify.h"
#include "uilib/progress/taskbarbutton.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/kvstyle.h"
#include "widgets/thumbcache.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using apptest::makeUi;

} // namespace

TEST(UiTools, TheEditorsThemeIsCurrentAndTheShellIsRegisteredWhileTheToolsLive)
{
    {
        // The block ends the life of the tools, so that the checks after it see what their
        // destruction leaves.
        auto ui = makeUi();
        EXPECT_EQ(Cpalette::current()->styleName(), KvStyle().styleName());
        EXPECT_EQ(IPlayerPause::instance(), ui.get());
        EXPECT_EQ(IShellActions::instance(), ui.get());
        // Set on Application and read through the shell interface, which shows that the tools pass
        // it on. It is emptied again because Application outlives them.
        Application::instance()->setDownloadUrl(QStringLiteral("https://example.invalid/download"));
        EXPECT_EQ(IShellActions::instance()->downloadUrl(), QStringLiteral("https://example.invalid/download"));
        Application::instance()->setDownloadUrl(QString());
    }
    // The tools take their registrations back when they are destroyed. Code that asks for an
    // instance therefore has to expect null whenever no tools exist.
    EXPECT_EQ(IPlayerPause::instance(), nullptr);
    EXPECT_EQ(IShellActions::instance(), nullptr);
    EXPECT_EQ(IPreviewPlayer::instance(), nullptr);
    EXPECT_EQ(IRepositoryViews::instance(), nullptr);
}

TEST(UiTools, TheMainWindowIsMadeOnceWithALauncherEntryAndItsPlayer)
{
    auto ui = makeUi();
    ui->ensureMainWindow();
    QWidget *window = ui->mainWindow();
    ASSERT_NE(window, nullptr);
    // A second call must keep the window: pointers to it and to its player would otherwise go
    // stale.
    ui->ensureMainWindow();
    EXPECT_EQ(ui->mainWindow(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvaron Video Editor"));
    ASSERT_NE(ui->taskbarButton(), nullptr);
    // As a child of the window the launcher entry is deleted together with it.
    EXPECT_EQ(ui->taskbarButton()->parent(), window);
    ASSERT_NE(ui->player(), nullptr) << "the editor's main window holds the player";
    EXPECT_EQ(ui->player()->window(), window);
    // The preview uses the very core of the main window's player, so pausing or seeking through
    // either acts on the same playback.
    EXPECT_EQ(ui->previewCore(), ui->player()->playerCore().data());
    ui->pausePlayer();
    EXPECT_EQ(ui->player()->state(), Player::Paused);
}

TEST(UiTools, ClickingANotificationBringsTheMinimisedMainWindowBack)
{
    auto ui = makeUi();
    ui->ensureMainWindow();
    QWidget *window = ui->mainWindow();
    window->show();
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    const int id = ui->notifier()->showMessage(QStringLiteral("Экспорт"), QStringLiteral("Готово"), 0);
    // The signal is emitted by hand in place of a mouse click, so the case covers what the tools
    // do with the id and not the notification's own mouse handling.
    emit ui->notifier()->clicked(id);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // The notification window outlives the tools: no later case may find it active.
    delete ui->notifier()->window(id);
}

TEST(UiTools, AnAlertShowsOnlyWhileTheProgramIsInactive)
{
    auto ui = makeUi();
    // Called before ensureMainWindow on purpose: being inactive is not enough, there has to be a
    // main window as well.
    ui->alertIfInactive(QStringLiteral("без окна"));
    EXPECT_EQ(ui->notifier()->count(), 0) << "no main window, no alert";

    ui->ensureMainWindow();
    QWidget *window = ui->mainWindow();
    // The main window exists but has not been shown, so nothing is active. An active window left
    // by an earlier case would suppress the alert and make the next count fail.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    ui->alertIfInactive(QStringLiteral("Экспорт завершён"));
    ASSERT_EQ(ui->notifier()->count(), 1);
    QWidget *notification = nullptr;
    // The alert returns no id or widget, so its window is found among all top-level widgets by the
    // text on one of its labels.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (CWidgetText *label : top->findChildren<CWidgetText *>()) {
            if (label->text() == QStringLiteral("Экспорт завершён"))
                notification = top;
        }
    }
    ASSERT_NE(notification, nullptr);
    EXPECT_TRUE(notification->isVisible()) << "the notification shows the text";

    window->show();
    window->activateWindow();
    // Activation is granted by the window system some time after the request, hence the wait of up
    // to 10 s before the last alert.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
    ui->alertIfInactive(QStringLiteral("активно"));
    // The count stays at 1 because the first notification is still there; a second one would make
    // it 2.
    EXPECT_EQ(ui->notifier()->count(), 1) << "the user is looking at the program";
}

TEST(UiTools, TheFileOpenErrorSaysTheFileCouldNotBeOpened)
{
    auto ui = makeUi();
    // Set up before the call, so that it is in place when the box opens.
    MessageBoxCatcher boxes;
    ui->showFileOpenError();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Не удалось открыть файл")});
}

TEST(UiTools, TheThumbnailCacheIsOneObjectTakenAtATenthOfTheClip)
{
    auto ui = makeUi();
    ThumbCache *cache = ui->thumbCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(ui->thumbCache(), cache);
    // For a 60 s clip this ratio puts the thumbnail at 6 s.
    EXPECT_DOUBLE_EQ(cache->thumbPositionRatio(), 0.1);
    // Both sides call the getter, so equality means that the second call returns the object of the
    // first.
    EXPECT_EQ(ui->progressDialog(), ui->progressDialog());
    EXPECT_EQ(ui->dndVisualizer(), ui->dndVisualizer());
}

namespace {

// A session bus of the case's own from dbus-run-session, running `command` on it (the bus ends with
// the command); the process's session bus is pointed at it before first use.
class RunSession
{
public:
    explicit RunSession(const QString &command)
    {
        // The shell prints the address of the new bus as its first line, then exec puts the
        // command in the shell's place. The bus thus lives exactly as long as the command does.
        m_session.start(QStringLiteral("dbus-run-session"),
                        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec ") + command});
        // On failure the address stays empty, which the cases check before they go on.
        if (!m_session.waitForStarted(10000))
            return;
        // Output can arrive in pieces, so this waits until a whole line is there. It gives up when
        // 10 s pass without new data or the process ends.
        while (!m_session.canReadLine() && m_session.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_session.readLine().trimmed());
        // QDBusConnection::sessionBus() connects once and keeps that connection, so a change of
        // the variable after its first use would have no effect.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }
    ~RunSession()
    {
        m_session.kill();
        // Waits for the killed process to end, so that the QProcess member is not destroyed while
        // it still runs.
        m_session.waitForFinished(10000);
    }
    QString address() const { return m_address; }

    // Waits until the name is owned on the bus; false when it did not come.
    static bool waitForName(const QString &name)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The watcher and the spy come before the question whether the name is owned. A name that
        // appears in between is then still signalled; asked the other way round, it could be
        // missed and the wait would run its full 20 s.
        QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        return bus.interface()->isServiceRegistered(name).value() || registered.wait(20000);
    }

private:
    QProcess m_session;
    QString m_address;
};

// The reason is written only when the result is false, and the callers use it as their skip
// message.
bool toolsPresent(QString *missing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()) {
        *missing = QStringLiteral("dbus-run-session is missing (scripts/setup.sh installs dbus-daemon)");
        return false;
    }
    // Tries the import in /usr/bin/python3, the interpreter that also runs the mock, since a
    // module installed for another Python would not help. A timeout counts as missing.
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0) {
        *missing = QStringLiteral("python3-dbusmock is missing (scripts/setup.sh installs it)");
        return false;
    }
    return true;
}

} // namespace

TEST(UiDesktop, TheLauncherHearsTheProgressOnlyWhenWhatItShowsChanges)
{
    QString missing;
    if (!toolsPresent(&missing))
        KV_SKIP_WITHOUT_DEPENDENCY(missing.toStdString());
    // cat does nothing but wait on its input, which keeps the bus open until the session object is
    // destroyed.
    RunSession session(QStringLiteral("cat"));
    ASSERT_FALSE(session.address().isEmpty());
    // Listening starts before the tools exist, so the first update cannot be missed.
    kvtest::LauncherListener listener(session.address());
    auto ui = makeUi();
    ui->ensureMainWindow();

    // Seven calls may lead to only three updates. Showing the bar and the busy value -1 share
    // progress 0, the second 55 repeats the first, and pausing and resuming change nothing that
    // the launcher shows.
    ui->setTaskbarProgressVisible(true);
    ui->setTaskbarProgress(-1);
    ui->setTaskbarProgress(55);
    ui->setTaskbarProgress(55);
    ui->setTaskbarProgressPaused(true);
    ui->setTaskbarProgressPaused(false);
    ui->setTaskbarProgress(56);
    // 0.56 is the last value sent, and D-Bus keeps the order of one sender's messages, so the
    // earlier updates have arrived by then.
    ASSERT_TRUE(listener.waitFor(0.56));

    QList<QPair<double, bool>> heard;
    for (const QVariantMap &update : std::as_const(listener.updates))
        heard << qMakePair(update.value(QStringLiteral("progress")).toDouble(),
                           update.value(QStringLiteral("progress-visible")).toBool());
    const QList<QPair<double, bool>> expected{{0.0, true}, {0.55, true}, {0.56, true}};
    EXPECT_EQ(heard, expected) << "the busy state shows as progress 0; a repeated percent sends nothing";
}

TEST(UiDesktop, ShowingAFileAsksTheFileManagerToSelectIt)
{
    QString missing;
    if (!toolsPresent(&missing))
        KV_SKIP_WITHOUT_DEPENDENCY(missing.toStdString());
    // The mock takes the bus name, the object path and the interface, in this order.
    RunSession session(QStringLiteral("/usr/bin/python3 -m dbusmock org.freedesktop.FileManager1 "
                                      "/org/freedesktop/FileManager1 org.freedesktop.FileManager1"));
    ASSERT_FALSE(session.address().isEmpty());
    // The address is printed before Python has even started, so the mock's name has to be awaited
    // before it can be called.
    ASSERT_TRUE(RunSession::waitForName(QStringLiteral("org.freedesktop.FileManager1")));
    QDBusMessage addMethod = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
    // The arguments are the interface (empty for the mock's main one), the method's name, its
    // input signature, its output signature and its code. "ass" is an array of strings followed by
    // one string: the URIs and a startup id.
    addMethod << QString() << QStringLiteral("ShowItems") << QStringLiteral("ass") << QString() << QString();
    ASSERT_EQ(QDBusConnection::sessionBus().call(addMethod).type(), QDBusMessage::ReplyMessage);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Отпуск.mp4"));
    // The unnamed QFile creates an empty file and closes it at the end of the statement.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    auto ui = makeUi();
    EXPECT_TRUE(ui->showInExplorer(file));

    QDBusMessage getCalls = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
    // The mock records each call it receives; this asks for those made to ShowItems.
    getCalls << QStringLiteral("ShowItems");
    const QDBusMessage calls = QDBusConnection::sessionBus().call(getCalls);
    ASSERT_EQ(calls.type(), QDBusMessage::ReplyMessage) << calls.errorMessage().toStdString();
    // a(tav): each call's time and arguments.
    const QDBusArgument list = calls.arguments().at(0).value<QDBusArgument>();
    QStringList shown;
    // QDBusArgument is read strictly front to back, so each begin needs its matching end, and the
    // time has to be taken out although it is not used.
    list.beginArray();
    while (!list.atEnd()) {
        list.beginStructure();
        quint64 time = 0;
        QVariantList args;
        list >> time >> args;
        list.endStructure();
        // The first argument holds the URIs; the startup id after it is not checked.
        if (!args.isEmpty())
            shown << qdbus_cast<QStringList>(args.first());
    }
    list.endArray();
    // The single entry also shows that there was just one call with one file. toString() leaves
    // the Cyrillic letters readable, so the URI is expected in that form and not percent-encoded.
    EXPECT_EQ(shown, QStringList{QUrl::fromLocalFile(file).toString()});
}
