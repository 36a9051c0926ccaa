/*
 * Tests the application object's version, mouse, data folder and thread functions, and the
 * single-instance lock with its message channel. For the latter, startInstance() launches this
 * same program again with a filter that selects only the helper test, and environment variables
 * carry the id, the message and the runtime folder. The helper either delivers its message and
 * exits, or prints a line and stays as the first instance until killed. The application object and
 * its settings are shared by the tests here, so a test that changes them has to put them back.
 */
#include "uilib/app/csingleinstance.h"
#include "uilib/capplicaiton.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Gives null when the running application object is of another class.
CApplicaiton *application()
{
    return qobject_cast<CApplicaiton *>(QCoreApplication::instance());
}

class MoveRecorder : public QWidget
{
public:
    QPointF lastMove;

protected:
    void mouseMoveEvent(QMouseEvent *event) override { lastMove = event->localPos(); }
};

// Sees events as they arrive at the QWindow, before the window handles them, while MoveRecorder
// sees what finally reaches the widget. Returning false from the filter lets each event continue.
class WindowEventRecorder : public QObject
{
public:
    explicit WindowEventRecorder(QWindow *window) { window->installEventFilter(this); }
    QPointF lastLocalPos;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)
            lastLocalPos = static_cast<QMouseEvent *>(event)->localPos();
        return false;
    }
};

// A new id for each call keeps the locks and sockets of different tests, or of parallel runs,
// apart.
QString uniqueId()
{
    return QStringLiteral("kvtest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs this test program once more as another instance of the application with the given id.
std::unique_ptr<QProcess> startInstance(const QString &id, const QString &message)
{
    // The caller owns the process. Destroying a QProcess kills a child that is still running, so
    // the pointer must be kept for as long as the instance is needed.
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_SINGLE_INSTANCE_ID"), id);
    environment.insert(QStringLiteral("KV_SINGLE_INSTANCE_MESSAGE"), message);
    // Instances of one user share the user's runtime folder; the child's own start gives it another.
    environment.insert(QStringLiteral("KV_SINGLE_INSTANCE_RUNTIME"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    process->setProcessEnvironment(environment);
    process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=AppInstanceHelper.*")});
    EXPECT_TRUE(process->waitForStarted(30000));
    return process;
}

// Reads the program's output (the test framework's own lines come first) until the line appears.
bool waitForLine(QProcess &process, const QByteArray &line)
{
    for (;;) {
        // Lines already buffered are used up before waiting, because waitForReadyRead() reports
        // only new data. The wait fails after 60 s of silence or when the process ends, and that
        // stops the loop.
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == line)
                return true;
        }
        if (!process.waitForReadyRead(60000))
            return false;
    }
}

} // namespace

// Not a test by itself: the body of the other instance that the single-instance tests start.
TEST(AppInstanceHelper, ActAsAnotherInstance)
{
    // In an ordinary run the variable is not set and the test skips itself.
    const QString id = qEnvironmentVariable("KV_SINGLE_INSTANCE_ID");
    if (id.isEmpty())
        GTEST_SKIP() << "runs only when started by a single-instance test";
    // Must precede the CSingleInstance, so that both processes work in the same runtime folder.
    qputenv("XDG_RUNTIME_DIR", qgetenv("KV_SINGLE_INSTANCE_RUNTIME"));
    CSingleInstance instance(id);
    // Exits directly so that the exit code is the answer: 0 when the message was delivered, 3 when
    // it was not.
    if (instance.isRunning())
        std::exit(instance.sendMessage(qEnvironmentVariable("KV_SINGLE_INSTANCE_MESSAGE"), 30000) ? 0 : 3);
    std::printf("primary\n");
    // Output to a pipe is buffered, and this process ends by being killed, so without the flush
    // waitForLine() would never see the line.
    std::fflush(stdout);
    QEventLoop().exec(); // holds the lock until killed
}

// Puts back the product name, the stored version and the application version a case changes, so
// that the later cases of this program see the application as it started.
struct VersionRestorer
{
    CApplicaiton *app;
    // Runs on an early return from a failed ASSERT as well.
    ~VersionRestorer()
    {
        // Lists the product names the test stores under; a further name used there must be added
        // here, or its settings outlive the run.
        for (const char *product : {"kvtest-product", "kvtest-other-product"})
            QSettings(QCoreApplication::organizationName(), QLatin1String(product)).clear();
        app->setProductName(QString());
        app->setVersion(QString());
        // Comes last because setVersion() changes the application version too.
        QCoreApplication::setApplicationVersion(QStringLiteral(KV_APP_VERSION));
    }
};

TEST(App, StoredCurrentVersionOverridesTheApplicationVersionOnly)
{
    CApplicaiton *app = application();
    ASSERT_NE(app, nullptr);
    // Created only after the null check, since its destructor uses app.
    const VersionRestorer restorer{app};
    app->setProductName(QStringLiteral("kvtest-product"));
    // Stored before setVersion(), which looks for it: the application version becomes 9.9.9 while
    // version() keeps the 1.1.3 it was given. The second product has nothing stored, so there its
    // own 1.1.4 goes through.
    QSettings(QCoreApplication::organizationName(), QStringLiteral("kvtest-product"))
        .setValue(QStringLiteral("CurrentVersion"), QStringLiteral("9.9.9"));
    app->setVersion(QStringLiteral("1.1.3"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("9.9.9"));
    EXPECT_EQ(app->version(), QStringLiteral("1.1.3"));

    app->setProductName(QStringLiteral("kvtest-other-product"));
    app->setVersion(QStringLiteral("1.1.4"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.1.4"));
}

TEST(App, MouseMovesReachWidgetsAtWholePositions)
{
    MoveRecorder widget;
    // The move carries no pressed button, and a widget receives such moves only with tracking on.
    widget.setMouseTracking(true);
    widget.resize(50, 50);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QWindow *window = widget.windowHandle();
    const QPointF local(10.75, 3.5);
    const QPointF global = widget.mapToGlobal(QPoint(0, 0)) + local;
    QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent to the QWindow, not to the widget, so the event takes the same route as one from the
    // platform.
    QCoreApplication::sendEvent(window, &move);
    // Fractions are cut off, not rounded: 10.75 and 3.5 would round to 11 and 4.
    EXPECT_EQ(widget.lastMove, QPointF(10, 3));
    EXPECT_TRUE(move.isAccepted());

    // What the window itself is handed: a press passes unchanged.
    WindowEventRecorder recorder(window);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    EXPECT_EQ(recorder.lastLocalPos, local);
    // The recorder already sees (10, 3), so the position is made whole before the window's own
    // event filters run, not in the widget.
    QCoreApplication::sendEvent(window, &move);
    EXPECT_EQ(recorder.lastLocalPos, QPointF(10, 3));

    // The application keeps the pressed buttons process-wide: release them for the cases after this one.
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
}

TEST(App, DataFolderWithoutNameHasNoTrailingSeparator)
{
    const QString folder = CApplicaiton::dataFolderPath(QString());
    EXPECT_FALSE(folder.endsWith(QDir::separator()));
    EXPECT_TRUE(QDir(folder).exists());
    // Joining with one separator gives a correct path only because the folder itself does not end
    // with one.
    EXPECT_EQ(CApplicaiton::dataFilePath(QStringLiteral("settings.ini")),
              folder + QDir::separator() + QStringLiteral("settings.ini"));
}

TEST(App, GuiThreadIsTheOneThatMadeTheApplication)
{
    EXPECT_TRUE(application()->isGuiThread());
    // Starts as true, so a false at the end can come only from the worker having run. The wait()
    // makes reading it here free of a race.
    bool onWorker = true;
    QThread *worker = QThread::create([&] { onWorker = application()->isGuiThread(); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_FALSE(onWorker);
}

TEST(AppSingleInstance, NamesFollowTheSingleApplicationScheme)
{
    CSingleInstance instance(QStringLiteral("Kelvaron Video Editor 2"));
    // The name contains the first six letters of the id.
    EXPECT_TRUE(instance.socketName().startsWith(QStringLiteral("qtsingleapp-Kelvar-")));
    EXPECT_TRUE(instance.lockFilePath().endsWith(instance.socketName() + QStringLiteral("-lockfile")));
    EXPECT_FALSE(instance.isRunning());
    // The lock belongs to the object and not to the process, so a second object in the same
    // process finds it taken.
    CSingleInstance second(QStringLiteral("Kelvaron Video Editor 2"));
    EXPECT_TRUE(second.isRunning()) << "the lock is held";
}

TEST(AppSingleInstance, ASecondProcessHandsItsMessageToTheFirstAndExits)
{
    const QString id = uniqueId();
    CSingleInstance first(id);
    // Checked before the other process starts, so that this one is sure to be the receiver.
    ASSERT_FALSE(first.isRunning());
    QSignalSpy received(&first, &CSingleInstance::messageReceived);
    auto second = startInstance(id, QStringLiteral("open /tmp/a.kvp"));
    // wait() runs the event loop, which this process needs in order to accept the connection and
    // read the message.
    ASSERT_TRUE(received.wait(60000));
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("open /tmp/a.kvp"));
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
}

TEST(AppSingleInstance, AKilledFirstInstanceDoesNotBlockTheNextStart)
{
    const QString id = uniqueId();
    auto first = startInstance(id, QString());
    // Waiting for the line makes sure the child is the first instance before it is killed; a kill
    // gives it no chance to clean up.
    ASSERT_TRUE(waitForLine(*first, "primary"));
    first->kill();
    ASSERT_TRUE(first->waitForFinished(30000));

    CSingleInstance next(id);
    EXPECT_FALSE(next.isRunning());
    CSingleInstance later(id);
    ASSERT_TRUE(later.isRunning());
    QSignalSpy received(&next, &CSingleInstance::messageReceived);
    // The killed instance's socket file was replaced: this process's own first instance answers.
    QThread *sender = QThread::create([&] { later.sendMessage(QStringLiteral("hello"), 30000); });
    // sendMessage() may block for up to 30 s, so it runs on a worker while received.wait() keeps
    // this thread's event loop answering it.
    sender->start();
    EXPECT_TRUE(received.wait(30000));
    sender->wait();
    delete sender;
}

TEST(AppSingleInstance, TwoInstancesStartedTogetherLeaveOneRunning)
{
    const QString id = uniqueId();
    auto a = startInstance(id, QStringLiteral("from a"));
    auto b = startInstance(id, QStringLiteral("from b"));
    // One becomes the first instance and stays; the other delivers its message to it and exits 0.
    QProcess *exited = nullptr;
    QProcess *staying = nullptr;
    // Which process loses is not known beforehand, so both are polled in turn: 300 rounds of two
    // 100 ms waits give about 60 s.
    for (int round = 0; round < 300 && !exited; ++round) {
        if (a->waitForFinished(100))
            exited = a.get();
        else if (b->waitForFinished(100))
            exited = b.get();
    }
    ASSERT_NE(exited, nullptr);
    staying = exited == a.get() ? b.get() : a.get();
    EXPECT_EQ(exited->exitCode(), 0);
    EXPECT_TRUE(waitForLine(*staying, "primary"));
    EXPECT_EQ(staying->state(), QProcess::Running);
    // The first instance sits in its event loop and would not end by itself.
    staying->kill();
    staying->waitForFinished(30000);
    CSingleInstance after(id); // takes the stale lock over and cleans up when it goes
    EXPECT_FALSE(after.isRunning());
}
