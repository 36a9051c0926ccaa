// Exports ended the hard ways: the process killed (kill -9) at seeded random moments, a cancel at
// seeded random moments, and the file system refusing more bytes at five fill levels, in each of the
// three formats. Whatever happens, the name the user chose holds either the earlier file of that name,
// byte for byte, or a whole new export that decodes cleanly and reports completed; and no temporary
// is left once the export has ended (or, after a kill, once the next start has cleaned up).
//
// The full disk is a file-size limit (RLIMIT_FSIZE) on this process: it needs no privileges and no
// mount, and it works the same for root, whom the kernel does not exempt from it. A write past it
// fails with EFBIG, as one past a full disk fails with ENOSPC, and stops the writer at the same
// places. A kill needs a process of its own: this program starts itself with the filter of the
// ExportChild case, which runs one export and reports its progress on its standard output.
//
// Exports are small (160 x 90 or 320 x 180, half a second to two) and the pictures come from the
// pattern source; the writers, the audio processor and the file handling are the real ones.

#include "engine/export/exporttarget.h"
#include "engine/export/mediaencoder.h"
#include "engine/winevent.h"
#include "tests/engine/exportmedia.h"
#include "tests/engine/exportpatternsource.h"
#include "tests/support/audioproject.h"
#include "tests/support/mediafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kFaultTicksPerSecond = 10000000;
// Only a hang may end a wait: under a sanitizer on a loaded machine one export takes minutes.
constexpr int FaultsEndWaitMs = 540000;
const char ChildOutputVariable[] = "KV_EXPORT_CHILD_OUTPUT";
const char ChildDataVariable[] = "KV_EXPORT_CHILD_DATA_HOME";
const char ChildLinePrefix[] = "kvexport ";
const QStringList Formats{"mp4", "webm", "mp3"};
// Most of a killed run is the child's start: its export is kept short.
constexpr double KillExportSeconds = 0.5;

double durationSeconds(const QString &path)
{
    return exporttest::probeFormat(path).value("duration").toString().toDouble();
}

// A project of this length whose sound is a tone, and the encoder that exports it at a small size.
struct TinyExport
{
    explicit TinyExport(double seconds, const QSize &size)
        : project(seconds)
    {
        const QString tone = project.dir() + "/tone.wav";
        kvtest::writeFloatWav(tone, 48000, 2, seconds,
                              [](int, double t) { return float(0.3 * std::sin(2 * M_PI * 440 * t)); });
        project.addClip(project.addItem(tone, seconds), project.addAudioTrack(), 0.0);
        encoder.setSourceFactory(exporttest::patternSourceFactory(control));
        encoder.setOutputSize(size);
        encoder.setQuality(3);
        encoder.setDocument(&project.document());
    }

    kvtest::AudioProject project;
    std::shared_ptr<exporttest::PatternControl> control = std::make_shared<exporttest::PatternControl>();
    mediaencoder encoder;
};

// The states an encoder went through, caught on the thread that emitted them.
class StateLog
{
public:
    explicit StateLog(mediaencoder &encoder)
    {
        auto add = [this](const QString &state) {
            QMutexLocker lock(&m_lock);
            m_states << state;
        };
        const auto direct = Qt::DirectConnection;
        QObject::connect(
            &encoder, &mediaencoder::completed, &m_context, [=] { add("completed"); }, direct);
        QObject::connect(
            &encoder, &mediaencoder::canceled, &m_context, [=] { add("canceled"); }, direct);
        QObject::connect(
            &encoder, &mediaencoder::error, &m_context,
            [=](const QString &text) {
                add("error");
                QMutexLocker lock(&m_lock);
                m_errors << text;
            },
            direct);
    }
    QStringList states() const
    {
        QMutexLocker lock(&m_lock);
        return m_states;
    }
    QStringList errors() const
    {
        QMutexLocker lock(&m_lock);
        return m_errors;
    }

private:
    QObject m_context;
    mutable QMutex m_lock;
    QStringList m_states;
    QStringList m_errors;
};

class ExportFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_earlier = earlierExports();
        ASSERT_EQ(m_earlier.size(), Formats.size()) << "the earlier exports could not be made";
    }

    // An earlier export of each format, which every faulty run must leave as it is. The cases only
    // read them: they are made once a process.
    static QHash<QString, QByteArray> earlierExports()
    {
        static const QHash<QString, QByteArray> made = [] {
            QHash<QString, QByteArray> files;
            QTemporaryDir dir;
            for (const QString &format : Formats) {
                const QString earlier = dir.filePath("earlier." + format);
                QStringList arguments{"-f", "lavfi", "-i", "sine=frequency=220:duration=0.3"};
                if (format != "mp3")
                    arguments = QStringList{"-f", "lavfi", "-i", "color=c=red:s=64x36:d=0.3"} + arguments;
                if (!dir.isValid() || !kvtest::runFfmpeg(arguments + QStringList{earlier}))
                    return QHash<QString, QByteArray>();
                files.insert(format, exporttest::readFile(earlier));
            }
            return files;
        }();
        return made;
    }

    // The output path of a run, holding the earlier file of its format.
    QString prepareOutput(const QString &folderName, const QString &format)
    {
        const QString folder = m_dir.filePath(folderName);
        QDir().mkpath(folder);
        const QString output = folder + "/Мой фильм." + format;
        EXPECT_TRUE(exporttest::writeFile(output, m_earlier.value(format)));
        return output;
    }

    // The file at the output: the earlier one unchanged, or a whole export of the expected length, and
    // the earlier one exactly when the export did not complete. A killed process may have renamed its
    // finished file and died before it could say so: then a whole new file without a completed is
    // right too. Nothing else lies beside it.
    enum class Ending { Reported, MayBeUnreported };
    void expectEarlierOrWhole(const QString &output, const QString &format, bool completed, double seconds,
                              Ending ending = Ending::Reported)
    {
        const QByteArray now = exporttest::readFile(output);
        if (now == m_earlier.value(format)) {
            EXPECT_FALSE(completed) << "completed, and the earlier file is still there";
            ++m_earlierKept;
        } else {
            EXPECT_TRUE(completed || ending == Ending::MayBeUnreported)
                << "the file changed without a completed export";
            EXPECT_TRUE(exporttest::decodesCleanly(output));
            EXPECT_NEAR(durationSeconds(output), seconds, 0.1);
            ++m_wholeNew;
        }
        EXPECT_EQ(exporttest::folderEntries(QFileInfo(output).absolutePath()),
                  QStringList{QFileInfo(output).fileName()});
    }

    QTemporaryDir m_dir;
    QHash<QString, QByteArray> m_earlier;
    int m_earlierKept = 0;
    int m_wholeNew = 0;
};

// One line to the parent: a single write, so that lines from the export thread never mix.
void tellParent(const QByteArray &text)
{
    const QByteArray line = ChildLinePrefix + text + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
}

} // namespace

// The export the kill test runs in a process of its own: started, progress ("t <ticks>"), then
// completed or error, then ended. Its data folder is the parent's, so that the parent's start-up
// clean-up finds what a killed export left.
TEST(ExportChild, RunOneExport)
{
    const QString output = qEnvironmentVariable(ChildOutputVariable);
    if (output.isEmpty())
        FAIL() << "runs only when started by ExportFaults.KillAtRandomMoments";
    if (!qEnvironmentVariableIsEmpty(ChildDataVariable))
        qputenv("XDG_DATA_HOME", qgetenv(ChildDataVariable));
    TinyExport run(KillExportSeconds, QSize(160, 90));
    run.encoder.setOutputPath(output);
    QObject context;
    const auto direct = Qt::DirectConnection;
    QObject::connect(
        &run.encoder, &mediaencoder::started, &context, [] { tellParent("started"); }, direct);
    QObject::connect(
        &run.encoder, &mediaencoder::currentTime, &context,
        [](qlonglong ticks) { tellParent("t " + QByteArray::number(ticks)); }, direct);
    QObject::connect(
        &run.encoder, &mediaencoder::completed, &context, [] { tellParent("completed"); }, direct);
    QObject::connect(
        &run.encoder, &mediaencoder::error, &context,
        [](const QString &text) { tellParent("error " + text.toUtf8().replace('\n', "\\n")); }, direct);
    tellParent("starting");
    run.encoder.start();
    ASSERT_TRUE(run.encoder.waitUntilEnded(FaultsEndWaitMs));
    tellParent("ended");
}

// kill -9 at 20 seeded moments, from the set-up to after completed, across the three formats. The
// next start's clean-up (the function the application calls at start-up) removes what was left.
TEST_F(ExportFaults, KillAtRandomMoments)
{
    std::mt19937 random(57);
    constexpr int Runs = 20;
    constexpr int Frames = int(KillExportSeconds * 30);
    int killed = 0;
    for (int run = 0; run < Runs; ++run) {
        const QString format = Formats.at(run % Formats.size());
        // 0: as soon as the export starts setting up; 1..Frames+1: at the progress past frame k-1;
        // Frames+2: once completed is announced.
        const int moment = std::uniform_int_distribution<int>(0, Frames + 2)(random);
        SCOPED_TRACE(QString("run %1, %2, moment %3").arg(run).arg(format).arg(moment).toStdString());
        const QString output = prepareOutput(QString("kill%1").arg(run), format);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ChildOutputVariable, output);
        environment.insert(ChildDataVariable, qEnvironmentVariable("XDG_DATA_HOME"));
        // A killed child cannot remove its own temporary folders: it makes them in ours.
        const QString childTemp = m_dir.filePath(QString("tmp%1").arg(run));
        ASSERT_TRUE(QDir().mkpath(childTemp));
        environment.insert("TMPDIR", childTemp);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ExportChild.RunOneExport"});
        ASSERT_TRUE(child.waitForStarted(FaultsEndWaitMs));
        bool completed = false;
        bool sentKill = false;
        while (!sentKill && child.waitForReadyRead(FaultsEndWaitMs)) {
            while (!sentKill && child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (!line.startsWith(ChildLinePrefix))
                    continue;
                const QByteArray what = line.mid(int(qstrlen(ChildLinePrefix)));
                completed = completed || what == "completed";
                const bool due = (moment == 0 && what == "starting") || (moment == Frames + 2 && what == "completed") ||
                                 (moment >= 1 && moment <= Frames + 1 && what.startsWith("t ") &&
                                  what.mid(2).toLongLong() >= (moment - 1) * kFaultTicksPerSecond / 30);
                if (due) {
                    ::kill(pid_t(child.processId()), SIGKILL);
                    sentKill = true;
                }
            }
        }
        ASSERT_TRUE(child.waitForFinished(FaultsEndWaitMs));
        killed += child.exitStatus() == QProcess::CrashExit;
        completed = completed || child.readAllStandardOutput().contains(QByteArray(ChildLinePrefix) + "completed");

        // The next start.
        exporttarget::removeLeftovers();
        expectEarlierOrWhole(output, format, completed, KillExportSeconds, Ending::MayBeUnreported);
    }
    EXPECT_EQ(m_earlierKept + m_wholeNew, Runs);
    EXPECT_GE(killed, Runs / 2);
    std::cout << "kills: " << killed << " of " << Runs << "; earlier file kept " << m_earlierKept
              << ", whole new export " << m_wholeNew << std::endl;
}

// A cancel at 20 seeded moments, from right after the start (while the export is set up) to after it
// completed, across the three formats: a cancelled export never completes and leaves the earlier file.
TEST_F(ExportFaults, CancelAtRandomMoments)
{
    std::mt19937 random(5757);
    constexpr int Runs = 20;
    constexpr int Frames = 30;
    TinyExport tiny(1.0, QSize(160, 90));
    int cancelledRuns = 0;
    for (int run = 0; run < Runs; ++run) {
        const QString format = Formats.at(run % Formats.size());
        // 0: at once; 1..Frames+1: once the progress passed frame k-1; Frames+2: after the end.
        const int moment = std::uniform_int_distribution<int>(0, Frames + 2)(random);
        SCOPED_TRACE(QString("run %1, %2, moment %3").arg(run).arg(format).arg(moment).toStdString());
        const QString output = prepareOutput(QString("cancel%1").arg(run), format);
        StateLog log(tiny.encoder);
        auto reached = WinEvent::create(WinEvent::Reset::Manual);
        QObject context;
        const qint64 dueTicks = (moment - 1) * kFaultTicksPerSecond / 30;
        QObject::connect(
            &tiny.encoder, &mediaencoder::currentTime, &context,
            [&](qlonglong ticks) {
                if (moment >= 1 && ticks >= dueTicks)
                    reached->set();
            },
            Qt::DirectConnection);
        tiny.encoder.setOutputPath(output);
        tiny.encoder.start();
        if (moment >= 1 && moment <= Frames + 1) {
            reached->wait(FaultsEndWaitMs);
        } else if (moment == Frames + 2) {
            ASSERT_TRUE(tiny.encoder.waitUntilEnded(FaultsEndWaitMs));
        }
        tiny.encoder.cancel();
        ASSERT_TRUE(tiny.encoder.waitUntilEnded(FaultsEndWaitMs));
        QCoreApplication::processEvents();
        const QStringList states = log.states();
        cancelledRuns += states.contains("canceled");
        EXPECT_TRUE(log.errors().isEmpty()) << log.errors().join(" | ").toStdString();
        expectEarlierOrWhole(output, format, states.contains("completed"), 1.0);
    }
    EXPECT_EQ(m_earlierKept + m_wholeNew, Runs);
    EXPECT_GE(cancelledRuns, Runs / 2);
    std::cout << "cancels: " << cancelledRuns << " of " << Runs << "; earlier file kept " << m_earlierKept
              << ", whole new export " << m_wholeNew << std::endl;
}

// The file system refuses bytes past five levels of the export's whole size, in each format: every
// run reports the write that failed with the system's reason, never completes, and leaves the earlier
// file and nothing else.
TEST_F(ExportFaults, FullDiskAtFiveLevels)
{
    // Two seconds write past FFmpeg's output buffer before the end, so that levels fail mid-export too.
    TinyExport tiny(2.0, QSize(320, 180));
    const double levels[] = {0.0, 0.2, 0.5, 0.8, 0.99};
    QStringList messages;
    for (const QString &format : Formats) {
        // The size of a whole export of this format, unhindered.
        const QString whole = prepareOutput("whole", format);
        tiny.encoder.setOutputPath(whole);
        tiny.encoder.start();
        ASSERT_TRUE(tiny.encoder.waitUntilEnded(FaultsEndWaitMs));
        const qint64 size = QFileInfo(whole).size();
        ASSERT_NE(exporttest::readFile(whole), m_earlier.value(format));
        for (double level : levels) {
            const rlim_t limit = rlim_t(std::floor(level * double(size)));
            SCOPED_TRACE(QString("%1 at %2 of %3 bytes").arg(format).arg(limit).arg(size).toStdString());
            const QString output = prepareOutput(QString("full-%1-%2").arg(format).arg(limit), format);
            StateLog log(tiny.encoder);
            tiny.encoder.setOutputPath(output);
            {
                exporttest::FileSizeLimit full(limit);
                tiny.encoder.start();
                ASSERT_TRUE(tiny.encoder.waitUntilEnded(FaultsEndWaitMs));
            }
            EXPECT_FALSE(log.states().contains("completed"));
            ASSERT_EQ(log.errors().size(), 1) << log.states().join(",").toStdString();
            const QString text = log.errors().first();
            EXPECT_TRUE(text.contains("файл превысил допустимый размер")) << text.toStdString();
            EXPECT_TRUE(text.contains(output)) << text.toStdString();
            if (!messages.contains(text.section('\n', 0, 0)))
                messages << text.section('\n', 0, 0);
            expectEarlierOrWhole(output, format, false, 2.0);
        }
    }
    // Where the bytes ran out decides which step fails and so which of the texts leads the message.
    std::cout << "full disk messages: " << messages.join(" / ").toStdString() << std::endl;
}

// A folder the user may not write to: the export says so, with the folder, and writes nothing. The
// child runs as an unprivileged user (root may write anywhere), or as this user when it is not root.
TEST_F(ExportFaults, ReadOnlyFolderNamesTheReason)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    const QString folder = m_dir.filePath("readonly");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString output = folder + "/Мой фильм.mp4";
    ASSERT_TRUE(exporttest::writeFile(output, m_earlier.value("mp4")));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildOutputVariable, output);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList filter{"--gtest_filter=ExportChild.RunOneExport"};
    if (::geteuid() == 0)
        child.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                           QCoreApplication::applicationFilePath()} +
                                   filter);
    else
        child.start(QCoreApplication::applicationFilePath(), filter);
    ASSERT_TRUE(child.waitForFinished(FaultsEndWaitMs));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    QStringList errors;
    for (const QByteArray &line : lines) {
        if (line.startsWith(QByteArray(ChildLinePrefix) + "error "))
            errors << QString::fromUtf8(line.mid(int(qstrlen(ChildLinePrefix)) + 6)).replace("\\n", "\n");
    }
    EXPECT_EQ(errors, QStringList{"Не удалось запустить кодировщик.\nНе удалось создать файл в папке «" + folder +
                                  "»: нет прав доступа."});
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(exporttest::readFile(output), m_earlier.value("mp4"));
    EXPECT_EQ(exporttest::folderEntries(folder), QStringList{"Мой фильм.mp4"});
}
