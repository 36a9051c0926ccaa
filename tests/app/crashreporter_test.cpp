// Crash reports as a crashed editor leaves them: a child process (this test program, running the
// CrashChild case) sets crash reporting up as the start-up does, then really crashes; the parent reads
// the report folder it left. The helper program is the one built beside the editor.
#include "app/application.h"
#include "app/crash/crashreporting.h"
#include "tests/app/builtprograms.h"
#include "tests/support/md5sum.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>

namespace {

const QString childMachineId = QStringLiteral("kv-crash-machine-5d21");
const QString childSalt = QStringLiteral("zxcvbnmq");

QByteArray readReportFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A child that crashes writes no core file, whatever the machine's limit.
class CrashingChild : public QProcess
{
protected:
    void setupChildProcess() override
    {
        struct rlimit none = {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }
};

// Recurses until the thread's stack is used up.
int exhaustStack(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (frame[0] == char(-1) && depth > 1000000000)
        return 0;
    return exhaustStack(depth + 1) + frame[0];
}

[[noreturn]] void throwUncaught()
{
    throw std::runtime_error("kv test failure");
}

// What the child is told to do, through its environment.
struct ChildPlan
{
    QString kind;        // segv, abort, exception, overflow
    QString now;         // ISO local date and time handed to the start-up's check
    QStringList paths;   // the current project paths announced in turn ("" for none)
    bool window = false; // shows a red window first
    // Runs once the child's window shows, before the child crashes (it waits for a line).
    std::function<void()> beforeCrash;
};

struct ChildResult
{
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    QByteArray output;
    QStringList reports; // report folders left in the root
    QDateTime started;   // UTC, around the child's run
    QDateTime ended;
    qint64 processId = 0;
};

class CrashReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("md5sum")).isEmpty())
            KV_SKIP_WITHOUT_DEPENDENCY("md5sum");
        ASSERT_TRUE(scratch.isValid());
        reportRoot = scratch.filePath(QStringLiteral("reports"));
    }

    QString writeProject(const QString &name, const QByteArray &contents)
    {
        const QString path = scratch.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    ChildResult runChild(const ChildPlan &plan)
    {
        CrashingChild child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KV_CRASH_CHILD"), QStringLiteral("1"));
        environment.insert(QStringLiteral("KV_CRASH_KIND"), plan.kind);
        environment.insert(QStringLiteral("KV_CRASH_NOW"), plan.now);
        environment.insert(QStringLiteral("KV_CRASH_ROOT"), reportRoot);
        environment.insert(QStringLiteral("KV_CRASH_PATHS"), plan.paths.join(QLatin1Char('\n')));
        environment.insert(QStringLiteral("KV_CRASH_PATH_COUNT"), QString::number(plan.paths.size()));
        environment.insert(QStringLiteral("KV_CRASH_WINDOW"), plan.window ? QStringLiteral("1") : QStringLiteral("0"));
        environment.insert(QStringLiteral("KV_CRASH_WAIT"),
                           plan.beforeCrash ? QStringLiteral("1") : QStringLiteral("0"));
        // The child's own temporary folders (its HOME) go with this case's, as its crash removes nothing.
        environment.insert(QStringLiteral("TMPDIR"), scratch.path());
        child.setProcessEnvironment(environment);
        ChildResult result;
        result.started = QDateTime::currentDateTimeUtc();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CrashChild.*"),
                                                              // The exception must leave the case uncaught.
                                                              QStringLiteral("--gtest_catch_exceptions=0")});
        result.processId = child.processId();
        if (plan.beforeCrash) {
            QByteArray seen;
            while (!seen.contains("window shown\n") && child.waitForReadyRead(60000))
                seen += child.readAllStandardOutput();
            EXPECT_TRUE(seen.contains("window shown\n")) << seen.toStdString();
            plan.beforeCrash();
            child.write("crash\n");
            result.output += seen;
        }
        EXPECT_TRUE(child.waitForFinished(90000));
        result.ended = QDateTime::currentDateTimeUtc();
        result.exitStatus = child.exitStatus();
        result.output += child.readAllStandardOutput() + child.readAllStandardError();
        const QDir root(reportRoot);
        for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            result.reports << root.filePath(name);
        return result;
    }

    QTemporaryDir scratch;
    QString reportRoot;
};

class CrashReportOnX11 : public CrashReportTest
{
};

} // namespace

// The child: crash reporting as the start-up sets it up, the projects made current in turn, then the
// crash it was told to have.
TEST(CrashChild, SetUpThenCrash)
{
    if (qgetenv("KV_CRASH_CHILD") != "1")
        FAIL() << "runs only as the child of the crash report cases";
    CrashReporter::Setup setup;
    setup.reportRoot = qEnvironmentVariable("KV_CRASH_ROOT");
    setup.helperProgram = kvtest::crashHelperExecutable();
    setup.salt = childSalt;
    Application *application = Application::instance();
    application->setVersion(QStringLiteral("1.1.3"));
    const QDateTime now = QDateTime::fromString(qEnvironmentVariable("KV_CRASH_NOW"), Qt::ISODate);
    ASSERT_TRUE(now.isValid());
    CrashReporter *reporter = CrashReporting::setUp(*application, childMachineId, now, setup);
    std::printf("reporter %d %s\n", reporter ? int(reporter->isInstalled()) : -1,
                reporter ? reporter->lastError().toLocal8Bit().constData() : "");
    std::fflush(stdout);
    const int pathCount = qEnvironmentVariableIntValue("KV_CRASH_PATH_COUNT");
    const QStringList paths = qEnvironmentVariable("KV_CRASH_PATHS").split(QLatin1Char('\n'));
    for (int i = 0; i < pathCount; ++i)
        emit application->currentDocumentPathChanged(paths.value(i));
    QWidget window;
    if (qgetenv("KV_CRASH_WINDOW") == "1") {
        window.setWindowFlag(Qt::FramelessWindowHint);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(220, 20, 20));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.setGeometry(QGuiApplication::primaryScreen()->geometry());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        // The X server has drawn the window once the round trip of a sync returns.
        window.repaint();
        QCoreApplication::processEvents();
        QGuiApplication::sync();
    }
    if (qgetenv("KV_CRASH_WAIT") == "1") {
        std::printf("window shown\n");
        std::fflush(stdout);
        char line[64];
        if (!std::fgets(line, sizeof line, stdin))
            FAIL() << "no word to crash";
    }
    const QByteArray kind = qgetenv("KV_CRASH_KIND");
    if (kind == "segv") {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (kind == "abort") {
        std::abort();
    } else if (kind == "exception") {
        throwUncaught();
    } else if (kind == "overflow") {
        std::printf("depth %d\n", exhaustStack(0));
    }
    FAIL() << "no crash of kind " << kind.constData();
}

TEST_F(CrashReportTest, EachFatalEndLeavesALocalReportWithTheHashedIdAndTheCurrentProject)
{
    const QByteArray first = "{\"first\": true}\n";
    const QByteArray second = "{\"second\": \"Проект\"}\n";
    const QString firstPath = writeProject(QStringLiteral("first.json"), first);
    const QString secondPath = writeProject(QStringLiteral("second.json"), second);
    const QString expectedId = kvtest::md5sumOf(childMachineId + childSalt);
    ASSERT_EQ(expectedId.size(), 32);
    const struct
    {
        QString kind;
        QStringList paths;
        QByteArray attached;      // empty: no attachment
        QString crashLines;       // the whole of crash.txt, as a pattern
        QByteArray backtraceMark; // a frame the crash must show
    } cases[] = {
        {QStringLiteral("segv"),
         {firstPath, secondPath},
         second,
         QStringLiteral("signal 11 SIGSEGV\naddress 0x0\n"),
         "libc.so.6"},
        {QStringLiteral("abort"),
         {firstPath, QString()},
         QByteArray(),
         QStringLiteral("signal 6 SIGABRT\n"),
         "(abort+"},
        {QStringLiteral("exception"),
         {firstPath},
         first,
         QStringLiteral("signal 6 SIGABRT\nexception std::runtime_error\nwhat kv test failure\n"),
         "libstdc++.so.6"},
        // The handler runs on its own stack: a thread whose stack is used up is reported too.
        {QStringLiteral("overflow"),
         {secondPath},
         second,
         QStringLiteral("signal 11 SIGSEGV\naddress 0x[0-9a-f]+\n"),
         "libc.so.6"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        QDir(reportRoot).removeRecursively();
        const ChildResult result = runChild({c.kind, QStringLiteral("2026-10-14T23:59:59"), c.paths, false});
        EXPECT_EQ(result.exitStatus, QProcess::CrashExit) << result.output.toStdString();
        EXPECT_TRUE(result.output.contains("reporter 1 ")) << result.output.toStdString();
        ASSERT_EQ(result.reports.size(), 1) << result.output.toStdString();
        const QDir report(result.reports.first());
        // Named by the crash's time in UTC and the process id.
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)_(\\d+)$"))
                .match(QFileInfo(report.path()).fileName());
        ASSERT_TRUE(name.hasMatch()) << report.path().toStdString();
        QDateTime crashTime = QDateTime::fromString(name.captured(1), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        crashTime.setTimeSpec(Qt::UTC);
        EXPECT_GE(crashTime, result.started.addSecs(-1));
        EXPECT_LE(crashTime, result.ended);
        EXPECT_EQ(name.captured(2).toLongLong(), result.processId);

        const QJsonObject properties =
            QJsonDocument::fromJson(readReportFile(report.filePath(QStringLiteral("properties.json")))).object();
        EXPECT_EQ(properties.value(QStringLiteral("application")).toString(), QStringLiteral("K Video Editor"));
        EXPECT_EQ(properties.value(QStringLiteral("version")).toString(), QStringLiteral("1.1.3"));
        EXPECT_EQ(properties.value(QStringLiteral("properties")).toObject(),
                  (QJsonObject{{QStringLiteral("m_id"), expectedId}}));

        const QString crash = QString::fromUtf8(readReportFile(report.filePath(QStringLiteral("crash.txt"))));
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.crashLines)).match(crash).hasMatch())
            << crash.toStdString();

        const QList<QByteArray> frames = readReportFile(report.filePath(QStringLiteral("backtrace.txt"))).split('\n');
        EXPECT_GT(frames.size(), 3);
        EXPECT_TRUE(readReportFile(report.filePath(QStringLiteral("backtrace.txt"))).contains(c.backtraceMark));

        const QJsonArray attachments =
            QJsonDocument::fromJson(readReportFile(report.filePath(QStringLiteral("attachments.json")))).array();
        if (c.attached.isEmpty()) {
            EXPECT_TRUE(attachments.isEmpty());
        } else {
            ASSERT_EQ(attachments.size(), 1);
            const QJsonObject attachment = attachments.first().toObject();
            EXPECT_EQ(attachment.value(QStringLiteral("description")).toString(),
                      QStringLiteral("Current project File"));
            EXPECT_EQ(readReportFile(report.filePath(attachment.value(QStringLiteral("file")).toString())), c.attached);
        }
        // Without a display there is no screenshot to take.
        EXPECT_FALSE(report.exists(QStringLiteral("screenshot.jpg")));

        // The identifier itself is in no file of the report.
        QDirIterator files(report.path(), QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            EXPECT_FALSE(readReportFile(file).contains(childMachineId.toUtf8())) << file.toStdString();
        }
    }
}

TEST_F(CrashReportTest, FromTheEndOfThePeriodNoReportIsMade)
{
    const struct
    {
        QString now;
        bool reported;
    } cases[] = {
        {QStringLiteral("2026-10-14T23:59:59"), true},
        {QStringLiteral("2026-10-15T00:00:00"), false},
        {QStringLiteral("2027-03-01T12:00:00"), false},
    };
    for (const auto &c : cases) {
        QDir(reportRoot).removeRecursively();
        const ChildResult result = runChild({QStringLiteral("segv"), c.now, {}, false});
        EXPECT_EQ(result.exitStatus, QProcess::CrashExit) << c.now.toStdString();
        EXPECT_EQ(result.output.contains("reporter -1"), !c.reported) << c.now.toStdString();
        EXPECT_EQ(result.reports.size(), c.reported ? 1 : 0) << c.now.toStdString();
    }
}

// Under a real X server the report carries the screen as the user saw it when the editor crashed.
TEST_F(CrashReportOnX11, TheReportCarriesTheScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs in the xvfb job";
    const ChildResult result = runChild({QStringLiteral("segv"), QStringLiteral("2026-10-14T23:59:59"), {}, true});
    EXPECT_EQ(result.exitStatus, QProcess::CrashExit) << result.output.toStdString();
    ASSERT_EQ(result.reports.size(), 1) << result.output.toStdString();
    const QImage screenshot(QDir(result.reports.first()).filePath(QStringLiteral("screenshot.jpg")));
    ASSERT_FALSE(screenshot.isNull()) << result.output.toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(screenshot.size(), screen.size());
    // The child's red window covered the screen; JPEG keeps the colour within a few steps.
    for (const QPoint &point : {QPoint(screen.width() / 2, screen.height() / 2), QPoint(20, 20),
                                QPoint(screen.width() - 20, screen.height() - 20)}) {
        const QColor seen = screenshot.pixelColor(point);
        EXPECT_NEAR(seen.red(), 220, 12) << point.x() << "," << point.y();
        EXPECT_NEAR(seen.green(), 20, 12) << point.x() << "," << point.y();
        EXPECT_NEAR(seen.blue(), 20, 12) << point.x() << "," << point.y();
    }
}

// Another program's window over the editor's is not in the report: where it lies the picture is
// black, and the editor's own window shows everywhere else.
TEST_F(CrashReportOnX11, TheScreenshotKeepsOnlyTheEditorsOwnWindows)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs in the xvfb job";
    const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
    QWidget other(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QPalette palette = other.palette();
    palette.setColor(QPalette::Window, QColor(20, 200, 20));
    other.setPalette(palette);
    other.setAutoFillBackground(true);
    const QRect covered(screen.topLeft(), screen.size() / 2);
    ChildPlan plan{QStringLiteral("segv"), QStringLiteral("2026-10-14T23:59:59"), {}, true, {}};
    plan.beforeCrash = [&other, covered] {
        // Mapped after the editor's window, with no window manager: above it.
        other.setGeometry(covered);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, 30000));
        other.repaint();
        QCoreApplication::processEvents();
        QGuiApplication::sync();
    };
    const ChildResult result = runChild(plan);
    ASSERT_EQ(result.reports.size(), 1) << result.output.toStdString();
    const QImage screenshot(QDir(result.reports.first()).filePath(QStringLiteral("screenshot.jpg")));
    ASSERT_FALSE(screenshot.isNull()) << result.output.toStdString();
    EXPECT_EQ(screenshot.size(), screen.size());
    const struct
    {
        QPoint point;
        QColor expected;
    } probes[] = {
        {covered.center(), QColor(0, 0, 0)},
        {QPoint(20, 20), QColor(0, 0, 0)},
        {QPoint(screen.width() - 20, screen.height() - 20), QColor(220, 20, 20)},
        {QPoint(screen.width() / 4, screen.height() * 3 / 4), QColor(220, 20, 20)},
    };
    for (const auto &probe : probes) {
        const QColor seen = screenshot.pixelColor(probe.point);
        EXPECT_NEAR(seen.red(), probe.expected.red(), 12) << probe.point.x() << "," << probe.point.y();
        EXPECT_NEAR(seen.green(), probe.expected.green(), 12) << probe.point.x() << "," << probe.point.y();
        EXPECT_NEAR(seen.blue(), probe.expected.blue(), 12) << probe.point.x() << "," << probe.point.y();
    }
}
