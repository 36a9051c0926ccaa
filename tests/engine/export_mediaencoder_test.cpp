// The export job end to end: documents built here are exported through the real writers and read
// back with ffprobe and ffmpeg. Frames come from a source whose pictures the test knows (frame i is
// movingPicture(i)); the sound is the project's own, mixed by the real audio processor. Every wait
// is on the job's own end or on an event the source sets, never on time.

#include "document/document.h"
#include "engine/export/exportformat.h"
#include "engine/export/exportjob.h"
#include "engine/export/exportmediacheck.h"
#include "engine/export/exportsource.h"
#include "engine/export/mediaencoder.h"
#include "engine/icomponentstates.h"
#include "engine/import/mediainputfile.h"
#include "engine/import/streamfactscache.h"
#include "foundation/time.h"
#include "tests/engine/exportmedia.h"
#include "tests/engine/exportpatternsource.h"
#include "tests/support/audioproject.h"
#include "tests/support/mediafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

using exporttest::PatternControl;
using kvtest::seconds;

namespace {

constexpr qint64 EncoderTicksPerSecond = 10000000;
constexpr qint64 Minute = 60 * EncoderTicksPerSecond;
constexpr int ExportEndWaitMs = 60000;

// What the encoder emitted, in order, caught on the emitting thread.
struct Emitted
{
    QString name;
    qint64 value = 0;
    QString text;
};

class ExportRecorder
{
public:
    explicit ExportRecorder(mediaencoder &encoder)
    {
        auto add = [this](const QString &name, qint64 value = 0, const QString &text = QString()) {
            QMutexLocker lock(&m_lock);
            m_events.append({name, value, text});
        };
        const auto direct = Qt::DirectConnection;
        QObject::connect(
            &encoder, &mediaencoder::started, &m_context, [=] { add("started"); }, direct);
        QObject::connect(
            &encoder, &mediaencoder::paused, &m_context, [=] { add("paused"); }, direct);
        QObject::connect(
            &encoder, &mediaencoder::canceled, &m_context, [=] { add("canceled"); }, direct);
        QObject::connect(
            &encoder, &mediaencoder::completed, &m_context, [=] { add("completed"); }, direct);
        QObject::connect(
            &encoder, &mediaencoder::currentTime, &m_context, [=](qlonglong t) { add("time", t); }, direct);
        QObject::connect(
            &encoder, &mediaencoder::estimate, &m_context, [=](qlonglong ms) { add("estimate", ms); }, direct);
        QObject::connect(
            &encoder, &mediaencoder::error, &m_context, [=](const QString &text) { add("error", 0, text); }, direct);
    }

    QVector<Emitted> events() const
    {
        QMutexLocker lock(&m_lock);
        return m_events;
    }
    // The names of every event but the progress ones.
    QStringList states() const
    {
        QStringList names;
        for (const Emitted &event : events())
            if (event.name != "time" && event.name != "estimate")
                names << event.name;
        return names;
    }
    QStringList errors() const
    {
        QStringList texts;
        for (const Emitted &event : events())
            if (event.name == "error")
                texts << event.text;
        return texts;
    }
    qint64 lastTime() const
    {
        qint64 last = -1;
        for (const Emitted &event : events())
            if (event.name == "time")
                last = event.value;
        return last;
    }

private:
    QObject m_context;
    mutable QMutex m_lock;
    QVector<Emitted> m_events;
};

// Keeps the breadcrumbs of the key "encoder" in order while it lives.
class CrumbRecorder : public IComponentStates
{
public:
    CrumbRecorder()
        : m_previous(IComponentStates::instance())
    {
        IComponentStates::setInstance(this);
    }
    ~CrumbRecorder() override { IComponentStates::setInstance(m_previous); }

    void setComponentState(const QString &key, const QString &stage) override
    {
        QMutexLocker lock(&m_lock);
        if (key == "encoder")
            m_stages << stage;
    }
    void removeComponentState(const QString &key) override
    {
        QMutexLocker lock(&m_lock);
        if (key == "encoder")
            m_stages << "removed";
    }
    QStringList stages() const
    {
        QMutexLocker lock(&m_lock);
        return m_stages;
    }

private:
    IComponentStates *m_previous = nullptr;
    mutable QMutex m_lock;
    QStringList m_stages;
};

double formatSeconds(const QString &path)
{
    return exporttest::probeFormat(path).value("duration").toString().toDouble();
}

int videoFrameCount(const QString &path)
{
    for (const QJsonValue &stream : exporttest::probeStreams(path))
        if (stream.toObject().value("codec_type").toString() == "video")
            return stream.toObject().value("nb_read_frames").toString().toInt();
    return -1;
}

// Every frame of the file's video as opaque ARGB32, converted back with the matrix it was written in.
QVector<QImage> decodedExportFrames(const QString &path, const QSize &size, const QString &dir)
{
    const QString raw = dir + "/frames.raw";
    QVector<QImage> frames;
    if (!kvtest::runFfmpeg({"-i", path, "-vf", "scale=in_color_matrix=bt709:in_range=limited", "-f", "rawvideo",
                            "-pix_fmt", "bgra", raw}))
        return frames;
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    const QByteArray bytes = file.readAll();
    const int frameBytes = size.width() * size.height() * 4;
    for (int offset = 0; offset + frameBytes <= bytes.size(); offset += frameBytes)
        frames << QImage(reinterpret_cast<const uchar *>(bytes.constData() + offset), size.width(), size.height(),
                         QImage::Format_ARGB32)
                      .copy();
    return frames;
}

// Mean absolute difference per colour channel of the 4 x 4 block averages: the pictures' seeded
// noise averages out, their moving pattern does not.
double meanExportDifference(const QImage &a, const QImage &b)
{
    constexpr int Block = 4;
    double sum = 0;
    int count = 0;
    for (int by = 0; by + Block <= a.height(); by += Block) {
        for (int bx = 0; bx + Block <= a.width(); bx += Block) {
            for (int shift : {0, 8, 16}) {
                int difference = 0;
                for (int y = by; y < by + Block; ++y) {
                    const auto *ra = reinterpret_cast<const uint32_t *>(a.constScanLine(y));
                    const auto *rb = reinterpret_cast<const uint32_t *>(b.constScanLine(y));
                    for (int x = bx; x < bx + Block; ++x)
                        difference += int((ra[x] >> shift) & 255) - int((rb[x] >> shift) & 255);
                }
                sum += std::abs(difference) / double(Block * Block);
                ++count;
            }
        }
    }
    return sum / count;
}

class ExportJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_encoder.setSourceFactory(exporttest::patternSourceFactory(m_control));
        m_encoder.setOutputSize(QSize(320, 180));
        m_encoder.setQuality(3);
    }

    // A project of this length with a tone under its first seconds.
    std::unique_ptr<kvtest::AudioProject> project(double lengthSeconds, double toneSeconds = 1.0)
    {
        auto made = std::make_unique<kvtest::AudioProject>(lengthSeconds);
        const QString tone = made->dir() + "/tone.wav";
        EXPECT_TRUE(kvtest::writeFloatWav(tone, 48000, 2, toneSeconds,
                                          [](int, double t) { return float(0.3 * std::sin(2 * M_PI * 440 * t)); }));
        made->addClip(made->addItem(tone, toneSeconds), made->addAudioTrack(), 0.0);
        return made;
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void exportTo(Document &document, const QString &output)
    {
        m_encoder.setDocument(&document);
        m_encoder.setOutputPath(output);
        m_encoder.start();
        ASSERT_TRUE(m_encoder.waitUntilEnded(ExportEndWaitMs));
        // The document records the export on its own thread.
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
    std::shared_ptr<PatternControl> m_control = std::make_shared<PatternControl>();
    mediaencoder m_encoder;
    ExportRecorder m_recorder{m_encoder};
};

} // namespace

// A 10-minute limit on a 3-minute project exports 3 minutes; a 1-minute limit exports 60 s. The
// whole sound path is the engine's own: its source, its mixer, the FFmpeg writer.
TEST_F(ExportJob, Mp3LengthIsTheProjectCutAtTheLimit)
{
    m_encoder.setSourceFactory(nullptr);
    auto made = project(180.0, 2.0);
    const struct
    {
        qint64 limitTicks;
        double expectedSeconds;
    } cases[] = {{10 * Minute, 180.0}, {1 * Minute, 60.0}};
    for (const auto &row : cases) {
        const QString output = path(QStringLiteral("limit%1.mp3").arg(row.limitTicks / Minute));
        m_encoder.setDurationLimit(row.limitTicks);
        exportTo(made->document(), output);
        EXPECT_EQ(m_recorder.states().filter("completed").size(), row.limitTicks == 10 * Minute ? 1 : 2);
        EXPECT_NEAR(formatSeconds(output), row.expectedSeconds, 0.05) << output.toStdString();
        EXPECT_GE(m_recorder.lastTime(), qint64(row.expectedSeconds * EncoderTicksPerSecond));
        EXPECT_EQ(made->document().lastExportedPath(), output);
        EXPECT_EQ(made->document().size(), QSize(320, 180));
    }
    EXPECT_TRUE(m_recorder.errors().isEmpty()) << m_recorder.errors().join(", ").toStdString();
}

// Every row of the format table writes what it names, through the one export loop: ffprobe finds
// the row's container and the streams its encoders make, the picture has every frame of the length
// and the sound lasts as long as the picture (a file of sound alone: the project's sound).
TEST_F(ExportJob, EveryFormatRowWritesTheContainerAndCodecsItNames)
{
    auto made = project(1.0);
    ASSERT_EQ(ExportFormat::all().size(), 3);
    for (const ExportFormat &format : ExportFormat::all()) {
        SCOPED_TRACE(format.suffix);
        ExportRecorder recorder(m_encoder);
        const QString output = path(QStringLiteral("row.%1").arg(format.suffix));
        ASSERT_EQ(ExportFormat::forPath(output), &format);
        exportTo(made->document(), output);
        ASSERT_TRUE(recorder.errors().isEmpty()) << recorder.errors().join(", ").toStdString();
        EXPECT_EQ(recorder.states().last(), "completed");
        const QStringList containers =
            exporttest::probeFormat(output).value("format_name").toString().split(QLatin1Char(','));
        EXPECT_TRUE(containers.contains(QLatin1String(format.container))) << containers.join(",").toStdString();
        // What ffprobe calls each stream's codec is the name FFmpeg gives the codec of the row's encoder.
        auto codecOf = [](const char *encoder) {
            const AVCodec *codec = avcodec_find_encoder_by_name(encoder);
            return codec ? QString::fromLatin1(avcodec_get_name(codec->id)) : QString();
        };
        QStringList expected;
        if (format.hasPicture())
            expected << "video:" + codecOf(format.videoCodec);
        expected << "audio:" + codecOf(format.audioCodec);
        QStringList streams;
        int frames = 0;
        for (const QJsonValue &value : exporttest::probeStreams(output)) {
            const QJsonObject stream = value.toObject();
            streams << stream.value("codec_type").toString() + ":" + stream.value("codec_name").toString();
            if (stream.value("codec_type").toString() == "video")
                frames = stream.value("nb_read_frames").toString().toInt();
        }
        EXPECT_EQ(streams, expected);
        EXPECT_EQ(frames, format.hasPicture() ? 30 : 0);
        // One second of sound, give or take the last encoder frame's padding.
        const qint64 samples = exporttest::decodedAudioSamples(output);
        EXPECT_GE(samples, 48000 - 48);
        EXPECT_LE(samples, 48000 + 1152);
    }
}

// Video positions are computed from the frame's number, round(n x 10^7 / rate), never summed; the
// file holds as many frames as the length holds at the rate, rounded, each frame the picture of its
// own position, and a limit cuts the frames at it.
TEST_F(ExportJob, FramesFollowTheFrameRateAndShowTheirPositions)
{
    const struct
    {
        const char *name;
        float frameRate;
        qint64 limitTicks;
        int frames;
    } cases[] = {
        {"rate30.mp4", 30.0f, 0, 30},
        {"rate60.mp4", 60.0f, 0, 60},
        {"rate30.webm", 30.0f, 0, 30},
        {"limit.mp4", 30.0f, 5000000, 15},
    };
    auto made = project(1.0);
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        {
            QMutexLocker lock(&m_control->lock);
            m_control->framesTaken.clear();
        }
        m_encoder.setFrameRate(row.frameRate);
        m_encoder.setDurationLimit(row.limitTicks);
        const QString output = path(row.name);
        exportTo(made->document(), output);
        ASSERT_TRUE(m_recorder.errors().isEmpty()) << m_recorder.errors().join(", ").toStdString();
        QVector<qint64> expected;
        // 0, 333333, 666667, 1000000 ... at 30 frames per second.
        for (int i = 0; i < row.frames; ++i)
            expected << std::llround(i * 1e7 / row.frameRate);
        EXPECT_EQ(m_control->framesTaken, expected);
        const QVector<QImage> frames = decodedExportFrames(output, QSize(320, 180), m_dir.path());
        ASSERT_EQ(frames.size(), row.frames);
        // The pattern's pictures, each made once for the comparisons below that share it.
        QHash<int, QImage> pictures;
        auto picture = [&pictures](int index) -> const QImage & {
            auto found = pictures.find(index);
            if (found == pictures.end())
                found = pictures.insert(index, exporttest::movingPicture(320, 180, index));
            return *found;
        };
        for (int n : {0, row.frames / 2, row.frames - 1}) {
            // The frames around n, together, are closest to their own pictures: one frame alone
            // can sit as near its neighbour's picture as its own where the encoder starves it (the
            // pictures' noise takes every bit, and x264 with frame threads does not spend them the
            // same way each run), but a frame late or early shows over the five.
            const int first = std::max(0, n - 2);
            const int last = std::min(row.frames - 1, n + 2);
            int closestShift = 0;
            double smallest = 1e9;
            for (int shift = -std::min(6, first); shift <= 6; ++shift) {
                double difference = 0;
                for (int j = first; j <= last; ++j)
                    difference += meanExportDifference(frames[j], picture(j + shift));
                if (difference < smallest) {
                    smallest = difference;
                    closestShift = shift;
                }
            }
            EXPECT_EQ(closestShift, 0) << n;
            EXPECT_LT(meanExportDifference(frames[n], picture(n)), 6.0) << n;
        }
    }
}

// The first estimate comes once more than 3000 ms have passed, then at most one per elapsed second,
// never at position 0, and it is (T - t) x E / t.
TEST_F(ExportJob, EstimateFollowsTheClock)
{
    std::atomic<qint64> calls{0};
    constexpr qint64 StepMs = 250;
    m_encoder.setClock([&calls] { return 1000000 + StepMs * calls++; });
    auto made = project(3.0);
    exportTo(made->document(), path("estimate.mp3"));
    ASSERT_EQ(m_recorder.errors(), QStringList());

    const qint64 total = 3 * EncoderTicksPerSecond;
    QVector<qint64> expected;
    QVector<qint64> actual;
    qint64 step = 0;
    qint64 lastSecond = 0;
    for (const Emitted &event : m_recorder.events()) {
        if (event.name == "estimate") {
            actual << event.value;
            continue;
        }
        if (event.name != "time")
            continue;
        const qint64 elapsed = StepMs * ++step;
        if (elapsed > 3000 && elapsed / 1000 != lastSecond) {
            lastSecond = elapsed / 1000;
            if (event.value > 0)
                expected << (total - event.value) * elapsed / event.value;
        }
    }
    EXPECT_GE(expected.size(), 4);
    EXPECT_EQ(actual, expected);
    // The first came with the thirteenth step, at 3250 ms.
    const QVector<Emitted> events = m_recorder.events();
    int times = 0;
    for (const Emitted &event : events) {
        if (event.name == "time")
            ++times;
        if (event.name == "estimate") {
            EXPECT_EQ(times, 13);
            break;
        }
    }
}

// Idle: pause and cancel do nothing. Running: pause pauses once, start resumes without a second
// started, and the export then ends whole.
TEST_F(ExportJob, PauseAndResumeFollowTheStateTable)
{
    auto made = project(1.0);
    m_encoder.pause();
    m_encoder.cancel();
    EXPECT_FALSE(m_encoder.isPaused());
    EXPECT_TRUE(m_recorder.states().isEmpty());

    m_control->holdFromFrame = 5;
    m_encoder.setDocument(&made->document());
    const QString output = path("paused.mp4");
    m_encoder.setOutputPath(output);
    m_encoder.start();
    ASSERT_TRUE(m_control->reachedHold->wait(ExportEndWaitMs));
    EXPECT_TRUE(m_encoder.isRunning());
    m_encoder.start(); // running: nothing
    m_encoder.pause();
    m_encoder.pause(); // paused: nothing
    EXPECT_TRUE(m_encoder.isPaused());
    m_control->release->set();
    m_encoder.start(); // resumes
    EXPECT_FALSE(m_encoder.isPaused());
    ASSERT_TRUE(m_encoder.waitUntilEnded(ExportEndWaitMs));
    EXPECT_EQ(m_recorder.states(), QStringList({"started", "paused", "completed"}));
    EXPECT_EQ(videoFrameCount(output), 30);
    EXPECT_FALSE(m_encoder.isRunning());
    EXPECT_FALSE(m_encoder.isPaused());
}

// A cancelled export, running or paused, in either writer: canceled only, never completed (so the
// export dialog never goes on to power the computer off), no file left, and the document does not
// record it as its last export.
TEST_F(ExportJob, CancelledExportIsNeverCompletedAndLeavesNothing)
{
    auto made = project(2.0);
    const struct
    {
        const char *name;
        bool pauseFirst;
        bool resumeFirst; // the dialog resumes a paused export before cancelling it
    } cases[] = {{"running.mp4", false, false},
                 {"running.webm", false, false},
                 {"paused.mp4", true, false},
                 {"paused.webm", true, true}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ExportRecorder recorder(m_encoder);
        m_control->release->reset();
        m_control->reachedHold->reset();
        m_control->holdFromFrame = 10;
        const QString output = path(row.name);
        m_encoder.setDocument(&made->document());
        m_encoder.setOutputPath(output);
        m_encoder.start();
        ASSERT_TRUE(m_control->reachedHold->wait(ExportEndWaitMs));
        if (row.pauseFirst)
            m_encoder.pause();
        if (row.resumeFirst)
            m_encoder.start();
        m_encoder.cancel();
        EXPECT_FALSE(m_encoder.isRunning());
        EXPECT_FALSE(m_encoder.isPaused());
        ASSERT_TRUE(m_encoder.waitUntilEnded(ExportEndWaitMs));
        QCoreApplication::processEvents();
        QStringList expected{"started"};
        if (row.pauseFirst)
            expected << "paused";
        expected << "canceled";
        EXPECT_EQ(recorder.states(), expected);
        EXPECT_FALSE(QFileInfo::exists(output));
        EXPECT_TRUE(made->document().lastExportedPath().isEmpty());
    }
}

// Each refusal ends the export with one error text and no completed, leaving no file (and an
// existing project file untouched).
TEST_F(ExportJob, FailuresEndWithTheirErrorAndNoCompleted)
{
    auto made = project(1.0);
    const QString projectFile = path("song.mp4");
    ASSERT_TRUE(kvtest::runFfmpeg({"-f", "lavfi", "-i", "sine=d=0.5", projectFile}));
    QFile projectFileReader(projectFile);
    ASSERT_TRUE(projectFileReader.open(QIODevice::ReadOnly));
    const QByteArray projectBytes = projectFileReader.readAll();
    made->addItem(projectFile, 0.5);
    const QString badMark = path("mark.png");
    {
        QFile mark(badMark);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.write("not a picture");
    }

    const struct
    {
        const char *name;
        QString output;
        std::function<void()> arrange;
        QString error;
        bool started;
    } cases[] = {
        {"context", path("context.mp4"), [&] { m_control->failContext = true; }, exportjob::contextErrorText(), false},
        {"same file", projectFile, [] {}, exportjob::sameFileErrorText(), false},
        {"unsupported", path("film.avi"), [] {}, exportjob::unsupportedTypeErrorText(), false},
        {"watermark", path("mark.mp4"), [&] { m_encoder.setWatermarkPath(badMark); }, exportjob::watermarkErrorText(),
         false},
        {"no frames", path("frames.webm"),
         [&] {
             m_control->holdFromFrame = 0;
             ExportTimeouts timeouts;
             timeouts.mediaWaitLimitMs = 100;
             m_encoder.setTimeouts(timeouts);
         },
         // The message names the file of what shows there: the project's picture.
         exportjob::mediaWaitErrorText() + "\nНе удалось получить кадр из файла «" + made->dir() + "/picture.png».",
         true},
        {"folder gone", path("gone/film.mp4"), [] {},
         QString("Не удалось запустить кодировщик.\nНе удалось создать файл в папке «%1»: папка не найдена.")
             .arg(path("gone")),
         true},
        {"folder gone, other writer", path("gone/song.mp3"), [] {},
         QString("Не удалось запустить кодировщик.\nНе удалось создать файл в папке «%1»: папка не найдена.")
             .arg(path("gone")),
         true},
        {"a folder at the name", path("taken.webm"), [&] { QDir().mkpath(path("taken.webm")); },
         QString("Не удалось запустить кодировщик.\nНе удалось создать файл в папке «%1»: на этом месте находится "
                 "папка.")
             .arg(m_dir.path()),
         true},
        // An encoder that cannot start says which, at which size, and why.
        {"odd size, mp4", path("odd.mp4"), [&] { m_encoder.setOutputSize(QSize(1365, 768)); },
         "Не удалось запустить кодировщик.\nКодек H.264, размер кадра 1365x768: ширина и высота кадра должны быть "
         "чётными и больше нуля",
         true},
    };
    const QSize outputSize = m_encoder.outputSize();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ExportRecorder recorder(m_encoder);
        m_control->failContext = false;
        m_control->holdFromFrame = -1;
        m_encoder.setWatermarkPath(QString());
        m_encoder.setOutputSize(outputSize);
        row.arrange();
        exportTo(made->document(), row.output);
        EXPECT_EQ(recorder.errors().join(" | ").toStdString(), row.error.toStdString());
        EXPECT_EQ(recorder.states().contains("started"), row.started);
        EXPECT_FALSE(recorder.states().contains("completed"));
        EXPECT_FALSE(m_encoder.isRunning());
        if (row.output == projectFile) {
            ASSERT_TRUE(QFileInfo::exists(projectFile));
            QFile after(projectFile);
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), projectBytes);
        } else if (!QFileInfo(row.output).isDir()) {
            EXPECT_FALSE(QFileInfo::exists(row.output));
        }
        EXPECT_TRUE(made->document().lastExportedPath().isEmpty());
    }
}

// A cancel that gives up waiting lets the thread go; until it has ended, a new start is refused
// instead of writing beside it. It still leaves nothing and never completes.
TEST_F(ExportJob, SecondStartIsRefusedWhileTheOldThreadLives)
{
    ExportTimeouts timeouts;
    timeouts.cancelWaitMs = 50;
    m_encoder.setTimeouts(timeouts);
    auto made = project(1.0);
    const QString output = path("first.mp4");
    m_control->blockFromFrame = 3;
    m_encoder.setDocument(&made->document());
    m_encoder.setOutputPath(output);
    m_encoder.start();
    ASSERT_TRUE(m_control->reachedHold->wait(ExportEndWaitMs));
    m_encoder.cancel();
    EXPECT_FALSE(m_encoder.isRunning());
    m_encoder.start();
    EXPECT_EQ(m_recorder.states(), QStringList({"started", "canceled", "error"}));
    EXPECT_FALSE(m_encoder.isRunning());

    m_control->blockFromFrame = -1;
    m_control->release->set();
    ASSERT_TRUE(m_encoder.waitUntilEnded(ExportEndWaitMs));
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_FALSE(m_recorder.states().contains("completed"));

    const QString second = path("second.mp4");
    exportTo(made->document(), second);
    EXPECT_EQ(m_recorder.states().last(), "completed");
    EXPECT_EQ(videoFrameCount(second), 30);
}

// The stages of an export are left as breadcrumbs in the order met, the video position before the
// first audio, and the last one stays.
TEST_F(ExportJob, BreadcrumbsFollowTheSteps)
{
    CrumbRecorder crumbs;
    auto made = project(0.2);
    const QString output = path("crumbs.mp4");
    exportTo(made->document(), output);
    const QStringList stages = crumbs.stages();
    ASSERT_GE(stages.size(), 8);
    EXPECT_EQ(stages.mid(0, 5), QStringList({"init", "context created", "encoding mediaprocessor init done",
                                             "ready to encode to: " + output, "write video at 0"}));
    EXPECT_EQ(stages.mid(stages.size() - 2), QStringList({"about to end", "done"}));
    QStringList video;
    int audio = 0;
    for (const QString &stage : stages) {
        if (stage.startsWith("write video at "))
            video << stage.mid(15);
        audio += stage.startsWith("write audio at ");
    }
    EXPECT_EQ(video, QStringList({"0", "333333", "666667", "1000000", "1333333", "1666667"}));
    EXPECT_GE(audio, 9); // 0.2 s of sound in buffers of 1024 sample frames
    EXPECT_FALSE(stages.contains("removed"));
}

// A full disk (here a file-size limit, which fails the writes as a full disk does): the export ends
// at the first write the file system refuses, with the text of the step and the system's reason,
// without waiting for a resume that could not mend the file. Nothing takes the output's name.
TEST_F(ExportJob, WriteFailuresEndTheExportWithTheSystemsReason)
{
    // FFmpeg buffers file writes 256 KiB at a time, so the disk refuses nothing before that much is
    // written; ten seconds at this bit rate write several times that before the end.
    auto made = project(10.0, 2.0);
    auto shortProject = project(2.0, 2.0);
    const struct
    {
        const char *name;
        kvtest::AudioProject *project;
        QStringList texts; // the step that failed depends on when the buffer was written out
    } cases[] = {
        {"full.mp4", made.get(), {exportjob::videoWriteErrorText(), exportjob::audioWriteErrorText()}},
        {"full.webm",
         shortProject.get(),
         {exportjob::videoWriteErrorText(), exportjob::audioWriteErrorText(), exportjob::finishErrorText()}},
        {"full.mp3", made.get(), {exportjob::audioWriteErrorText(), exportjob::finishErrorText()}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        ExportRecorder recorder(m_encoder);
        const QString output = path(row.name);
        {
            exporttest::FileSizeLimit limit(40 * 1024);
            exportTo(row.project->document(), output);
        }
        EXPECT_FALSE(recorder.states().contains("completed"));
        EXPECT_FALSE(recorder.states().contains("paused"));
        EXPECT_FALSE(m_encoder.isRunning());
        ASSERT_EQ(recorder.errors().size(), 1) << recorder.states().join(",").toStdString();
        const QString text = recorder.errors().first();
        const QString step = text.section('\n', 0, 0);
        EXPECT_TRUE(row.texts.contains(step)) << text.toStdString();
        EXPECT_EQ(text.section('\n', 1),
                  QString("Не удалось записать файл «%1»: файл превысил допустимый размер.").arg(output));
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).filter(row.name).isEmpty());
    }
}

// A project with nothing on its timeline: no format reports a success, with or without a file.
TEST_F(ExportJob, EmptyProjectIsRefusedInEveryFormat)
{
    Document empty(DocType::Pro, 16.0 / 9.0);
    for (const QString name : {"empty.mp4", "empty.webm", "empty.mp3"}) {
        SCOPED_TRACE(name.toStdString());
        ExportRecorder recorder(m_encoder);
        exportTo(empty, path(name));
        EXPECT_EQ(recorder.errors(), QStringList{exportjob::emptyProjectErrorText()});
        EXPECT_TRUE(recorder.states().filter("completed").isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path(name)));
    }
}

// A cancel while the export is still being set up ends it there: it is never announced as started,
// never writes, and leaves the earlier file of the name as it was.
TEST_F(ExportJob, CancelDuringTheSetUpIsKept)
{
    ExportTimeouts timeouts;
    timeouts.cancelWaitMs = 50;
    m_encoder.setTimeouts(timeouts);
    auto made = project(1.0);
    const QString output = path("setup.mp4");
    {
        QFile earlier(output);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
    }
    m_control->blockInContext = true;
    m_encoder.setDocument(&made->document());
    m_encoder.setOutputPath(output);
    m_encoder.start();
    ASSERT_TRUE(m_control->reachedHold->wait(ExportEndWaitMs));
    // The thread is held inside its set-up past the cancel's wait; the cancel must still hold.
    m_encoder.cancel();
    m_control->release->set();
    ASSERT_TRUE(m_encoder.waitUntilEnded(ExportEndWaitMs));
    EXPECT_EQ(m_recorder.states(), QStringList{"canceled"});
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"setup.mp4"});
    QFile after(output);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), QByteArray("an earlier export"));
    EXPECT_TRUE(made->document().lastExportedPath().isEmpty());
}

// A clip whose media cannot be read stops the export before anything is written, with a message that
// names the file and says what is wrong with it; whatever kind of clip shows it. A pipe or a device is
// never opened (a pipe would block the export for good).
TEST_F(ExportJob, ClipsWhoseMediaCannotBeReadStopTheExportNamingTheFile)
{
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    const QString missing = media.filePath("gone.mp4");
    const QString empty = media.filePath("empty.mp4");
    const QString folder = media.filePath("folder.png");
    const QString pipe = media.filePath("pipe.wav");
    const QString garbage = media.filePath("garbage.bin");
    const QString unknownCodec = media.filePath("unknown.mkv");
    QFile(empty).open(QIODevice::WriteOnly);
    QDir().mkpath(folder);
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    // A video stream whose codec no decoder knows: the container reads, the frames do not.
    const QString h264 = media.filePath("h264.mkv");
    ASSERT_TRUE(kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x36:d=0.5", "-c:v", "libx264", h264}));
    ASSERT_TRUE(kvtest::writePatchedCopy(h264, unknownCodec, "V_MPEG4/ISO/AVC", "V_MPEG4/ISO/AVX"));

    const QString notFound = "файл не найден";
    const QString isEmpty = "файл пуст";
    const QString isFolder = "на месте файла находится папка";
    const QString notAFile = "это не файл, а устройство или канал";
    const QString undecodable = "файл повреждён или его формат не поддерживается";
    const struct
    {
        Enums::ClipType type;
        QString file;
        QString reason;
    } cases[] = {
        {Enums::VideoClip, missing, notFound},
        {Enums::VideoClip, empty, isEmpty},
        {Enums::VideoClip, folder, isFolder},
        {Enums::VideoClip, "/dev/zero", notAFile},
        {Enums::VideoClip, pipe, notAFile},
        {Enums::VideoClip, garbage, undecodable},
        {Enums::VideoClip, unknownCodec, undecodable},
        {Enums::PhotoClip, missing, notFound},
        {Enums::PhotoClip, empty, isEmpty},
        {Enums::PhotoClip, folder, isFolder},
        {Enums::PhotoClip, "/dev/zero", notAFile},
        {Enums::PhotoClip, pipe, notAFile},
        {Enums::PhotoClip, garbage, undecodable},
        {Enums::AudioClip, missing, notFound},
        {Enums::AudioClip, empty, isEmpty},
        {Enums::AudioClip, folder, isFolder},
        {Enums::AudioClip, "/dev/zero", notAFile},
        {Enums::AudioClip, pipe, notAFile},
        {Enums::AudioClip, garbage, undecodable},
    };
    // The frames would never come: the export must not wait for them to see the fault.
    ExportTimeouts timeouts;
    timeouts.mediaWaitLimitMs = 600000;
    m_encoder.setTimeouts(timeouts);
    for (const auto &row : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(int(row.type)).arg(row.file).toStdString());
        auto made = project(1.0);
        const MediaLibraryItem item = made->addItem(row.file, 1.0, row.type);
        const QString track = row.type == Enums::AudioClip ? made->addAudioTrack() : made->mainTrack();
        made->addClip(item, track, row.type == Enums::AudioClip ? 0.0 : 1.0);
        ExportRecorder recorder(m_encoder);
        const QString output = path("stopped.mp4");
        exportTo(made->document(), output);
        EXPECT_EQ(
            recorder.errors(),
            QStringList{QString("Не удалось прочитать файл «%1»: %2. Экспорт остановлен.").arg(row.file, row.reason)});
        EXPECT_FALSE(recorder.states().contains("started"));
        EXPECT_FALSE(recorder.states().contains("completed"));
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

// Among several files the check names the first one in the order given that cannot be read, whether
// a later one fails sooner or by another fault; when all of them read, it passes.
TEST(ExportMediaCheck, NamesTheFirstFileInTheOrderGivenThatCannotBeRead)
{
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    QStringList good;
    for (int i = 0; i < 4; ++i) {
        good.append(media.filePath(QString("good%1.mp4").arg(i)));
        ASSERT_TRUE(kvtest::runFfmpeg(
            {"-f", "lavfi", "-i", QString("testsrc=s=160x90:d=1:r=%1").arg(25 + i), "-c:v", "libx264", good.last()}));
    }
    const QString garbageA = media.filePath("garbageA.mp4");
    const QString garbageB = media.filePath("garbageB.mp4");
    for (const QString &name : {garbageA, garbageB}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QString missing = media.filePath("gone.mp4");
    const QString undecodable = "файл повреждён или его формат не поддерживается";
    const struct
    {
        QStringList files;
        QString named;
        QString reason;
    } cases[] = {
        {{good[0], good[1], garbageA, good[2], garbageB}, garbageA, undecodable},
        {{garbageB, good[0], good[1], good[2], good[3], garbageA}, garbageB, undecodable},
        {{good[0], garbageA, missing}, garbageA, undecodable},
        {{good[0], missing, garbageA}, missing, "файл не найден"},
        {{good[3], good[2], good[1], good[0]}, QString(), QString()},
    };
    const qint64 second = 10000000;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.files.join(", ").toStdString());
        QVector<ExportMediaFile> files;
        for (int i = 0; i < row.files.size(); ++i)
            files.append({row.files[i], Enums::VideoClip, i * second, (i + 1) * second});
        exportmediacheck check;
        EXPECT_EQ(check.check(files, row.files.size() * second), row.named.isEmpty());
        EXPECT_EQ(check.failedPath().toStdString(), row.named.toStdString());
        EXPECT_EQ(check.reason().toStdString(), row.reason.toStdString());
    }
}

// The check's first look at a video takes only what its container's header says and its first
// packet: a container whose header lacks the picture size and a stream whose first packet gives no
// picture alone still pass once looked at whole, a header over pictures that are not there still
// fails, and the facts of a file that passes are left for the readers.
TEST(ExportMediaCheck, JudgesAVideoByItsPicturesWhateverItsHeaderSaysAndLeavesItsFactsForTheReaders)
{
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    const QStringList source = {"-f", "lavfi", "-i", "testsrc=s=160x90:d=1:r=25", "-c:v", "libx264"};
    const QString mp4 = media.filePath("clip.mp4");
    const QString ts = media.filePath("clip.ts");
    const QString raw = media.filePath("clip.h264");
    const QString headerOnly = media.filePath("header.mp4");
    const QString betweenKeys = media.filePath("betweenkeys.mp4");
    ASSERT_TRUE(kvtest::runFfmpeg(source + QStringList{"-movflags", "+faststart", mp4}));
    ASSERT_TRUE(kvtest::runFfmpeg(source + QStringList{ts}));
    ASSERT_TRUE(kvtest::runFfmpeg(source + QStringList{raw}));
    {
        // A stream that starts between key frames (a key picture every 10, the copy begun at the
        // third picture with the pictures before the next key one kept): its first packet gives
        // no picture alone.
        const QString keyed = media.filePath("keyed.mp4");
        ASSERT_TRUE(kvtest::runFfmpeg(source + QStringList{"-g", "10", "-bf", "0", keyed}));
        ASSERT_TRUE(kvtest::runFfmpeg({"-i", keyed, "-ss", "0.1", "-c", "copy", "-copyinkf", betweenKeys}));
    }
    {
        // The whole header (moved to the front) and the start of the pictures' box, none of them.
        QFile whole(mp4);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        const int pictures = bytes.indexOf("mdat");
        ASSERT_GT(pictures, 0);
        QFile cut(headerOnly);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(pictures + 8));
    }
    // Whether the header alone gives the size (so that the MPEG-TS and raw files take the second
    // look), and whether the ffmpeg program decodes a picture of the file.
    const struct
    {
        QString file;
        bool sizeInHeader;
        bool decodes;
        bool factsKept; // for the readers; files without an index have theirs read at each opening
    } cases[] = {
        {mp4, true, true, true},         {ts, false, true, true},         {raw, false, true, false},
        {headerOnly, true, false, true}, {betweenKeys, true, true, true},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.file.toStdString());
        {
            const MediaInputFile header(row.file, MediaInputFile::Facts::Header);
            ASSERT_NE(header.context(), nullptr);
            const AVCodecParameters *video = header.context()->streams[0]->codecpar;
            EXPECT_EQ(video->width > 0, row.sizeInHeader);
        }
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "quiet", "-i", row.file, "-frames:v", "1", "-f", "framemd5", "-"});
        ASSERT_TRUE(ffmpeg.waitForFinished(30000));
        ASSERT_EQ(ffmpeg.readAllStandardOutput().contains("\n0,"), row.decodes);

        StreamFactsCache::clear();
        exportmediacheck check;
        EXPECT_EQ(check.check({{row.file, Enums::VideoClip, 0, 10000000}}, 10000000), row.decodes);
        EXPECT_EQ(check.failedPath(), row.decodes ? QString() : row.file);
        if (!row.decodes) {
            EXPECT_EQ(check.reason().toStdString(), "файл повреждён или его формат не поддерживается");
        }
        if (!row.decodes)
            continue;
        const long long readsBefore = MediaInputFile::factsReads();
        const MediaInputFile reader(row.file, MediaInputFile::Facts::Shared);
        EXPECT_EQ(MediaInputFile::factsReads() - readsBefore, row.factsKept ? 0 : 1);
    }
    // A file shown only later in the export is judged alike, and its facts are left to its readers,
    // which read them beside the encoding rather than before the first frame.
    StreamFactsCache::clear();
    const QString later = media.filePath("later.mp4");
    ASSERT_TRUE(QFile::copy(mp4, later));
    const qint64 late = exportmediacheck::FactsAheadTicks;
    const long long readsBefore = MediaInputFile::factsReads();
    exportmediacheck check;
    EXPECT_TRUE(check.check({{mp4, Enums::VideoClip, 0, 10000000}, {later, Enums::VideoClip, late, late + 10000000}},
                            late + 10000000));
    // The first file's facts, for its reader.
    EXPECT_EQ(MediaInputFile::factsReads() - readsBefore, 1);
    exportmediacheck broken;
    EXPECT_FALSE(
        broken.check({{mp4, Enums::VideoClip, 0, 10000000}, {headerOnly, Enums::VideoClip, late, late + 1}}, late + 1));
    EXPECT_EQ(broken.failedPath(), headerOnly);
}

// The engine's own source refuses a video export before anything is written while no composer
// is registered for exports, and still exports sound alone.
TEST_F(ExportJob, EngineSourceWithoutAComposerRefusesVideoOnly)
{
    // Whatever a case before this one in the process registered (the engine root's start does).
    exportsource::setComposerFactory(nullptr);
    m_encoder.setSourceFactory(nullptr);
    auto made = project(1.0);
    exportTo(made->document(), path("nocomposer.mp4"));
    EXPECT_EQ(m_recorder.errors(), QStringList{exportjob::contextErrorText()});
    EXPECT_FALSE(QFileInfo::exists(path("nocomposer.mp4")));
    exportTo(made->document(), path("sound.mp3"));
    EXPECT_EQ(m_recorder.states().last(), "completed");
    EXPECT_NEAR(formatSeconds(path("sound.mp3")), 1.0, 0.05);
}
