// The export of the reference edit (../shared/perf: three 1080p30 clips of 10 s, two 1 s
// dissolves, music under; 28 s, 840 frames, x264 veryfast 8 Mbit/s + AAC 192 kbit/s) beside its
// two peers, each timed as one whole run, side by side in one process:
//   Peer/ffmpeg  the ffmpeg program's filter graph (the practical limit), baseline.sh ffmpeg
//   Peer/melt    MLT's renderer, baseline.sh melt (skipped when melt is not installed)
//   Ours/edit    mediaencoder on the engine's own source: the edit built as a project (three video
//                clips, two dissolves, the music on an audio track), composed on a render context
//                by the frame-cache thread and mixed by the engine; x_ffmpeg and x_melt are its time
//                over the peers' of the same run
//   Ours/editComposed  the same with every frame composed, none written from its decoded picture
// and where our time goes:
//   Ours/editSplit   the same export with a composer that times its steps, at 720p, 1080p and
//                    2160p over the first 10 s (300 frames): per frame, in milliseconds, the wait
//                    for decoded frames, the composition (GPU finished), the read-back (composing
//                    thread), and on the export thread the wait for composed frames, the colour
//                    conversion, the encoding and the sound
// and the encoder side alone, at 720p, 1080p and 2160p over 300 frames:
//   Ours/encodeSide  mediaencoder fed frames already in memory (30 decoded frames of a reference
//                    clip, cycled) and the real mix of the music: the job, colour conversion, x264,
//                    AAC and muxing; the floor under any export of ours
//   Ours/conversion  the colour conversion alone (videoframeconverter, 4 slice threads)
//   Ours/decodedConversion  frames written from decoded pictures: one placed, or a dissolve's two
//                    placed and mixed (the third argument, 1 or 2), at 720p, 1080p and 2160p
// The reference media are made once by make_media.sh in $TMPDIR/kv-perf/media. KV_PERF_DIR names
// the folder of the reference scripts (default ../shared/perf beside the project).
#include "bench/support/referenceedit.h"
#include "bench/support/timingcomposer.h"
#include "document/document.h"
#include "engine/audio/audioprocessor.h"
#include "engine/compose/rendercontext.h"
#include "engine/contextcomposer.h"
#include "engine/encodingcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/export/iexportsource.h"
#include "engine/export/mediaencoder.h"
#include "engine/export/videoframeconverter.h"
#include "tests/support/audioproject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace {

constexpr int EditFrames = 840;
constexpr double EditSeconds = 28.0;
constexpr int SizeFrames = 300;
constexpr int DistinctFrames = 30;
constexpr double SplitSeconds = 10.0;

// The peers' times of this run, for the ratios of ours.
double ffmpegSeconds = 0.0;
double meltSeconds = 0.0;

QString perfDir()
{
    const QString dir = qEnvironmentVariable("KV_PERF_DIR");
    return dir.isEmpty() ? QStringLiteral(KV_SOURCE_DIR "/../shared/perf") : dir;
}

QString tempRoot()
{
    const QString dir = qEnvironmentVariable("TMPDIR");
    return (dir.isEmpty() ? QStringLiteral("/tmp") : dir) + "/kv-perf";
}

QString mediaDir()
{
    return tempRoot() + "/media";
}

// Runs a program to its end; seconds, or -1 when it failed.
double timeProcess(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1.0;
    return double(timer.nsecsElapsed()) / 1e9;
}

bool mediaReady()
{
    static const bool ready = [] {
        av_log_set_level(AV_LOG_ERROR);
        return timeProcess("bash", {perfDir() + "/make_media.sh", mediaDir()}) >= 0;
    }();
    return ready;
}

// DistinctFrames decoded frames of the first clip at the size, premultiplied BGRA.
QVector<QImage> framesAt(const QSize &size)
{
    QVector<QImage> frames;
    QTemporaryDir dir;
    const QString raw = dir.filePath("frames.bgra");
    if (timeProcess("ffmpeg",
                    {"-v", "error", "-y", "-i", mediaDir() + "/c1.mp4", "-frames:v", QString::number(DistinctFrames),
                     "-vf", QString("scale=%1:%2").arg(size.width()).arg(size.height()), "-pix_fmt", "bgra", "-f",
                     "rawvideo", raw}) < 0)
        return frames;
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    for (int i = 0; i < DistinctFrames; ++i) {
        QImage frame(size, QImage::Format_ARGB32_Premultiplied);
        if (file.read(reinterpret_cast<char *>(frame.bits()), frame.sizeInBytes()) != frame.sizeInBytes())
            return {};
        frames << frame;
    }
    return frames;
}

// Frames from memory, the sound from the engine's mixer.
class MemorySource : public IExportSource
{
public:
    explicit MemorySource(const QVector<QImage> *frames)
        : m_frames(frames)
    {
    }
    ~MemorySource() override { shutdown(); }

    bool createContext(const ContextSettings &) override { return true; }
    bool initialize(Document *document, const QSize &, int, double framePeriodTicks, const audioformat &format) override
    {
        m_periodTicks = framePeriodTicks;
        m_audio = std::make_unique<audioprocessor>(nullptr, true);
        m_audio->setFormat(format);
        m_audio->setDocument(document);
        return true;
    }
    void seek(qint64 positionTicks) override { m_audio->startThread(positionTicks); }
    std::shared_ptr<QImage> takeFrame(qint64 positionTicks) override
    {
        const int index = int(std::llround(positionTicks / m_periodTicks)) % m_frames->size();
        return std::make_shared<QImage>((*m_frames)[index]);
    }
    audioprocessor *audioProcessor() override { return m_audio.get(); }
    void shutdown() override
    {
        if (m_audio)
            m_audio->stop();
        m_audio.reset();
    }

private:
    const QVector<QImage> *m_frames;
    std::unique_ptr<audioprocessor> m_audio;
    double m_periodTicks = 1e7 / 30;
};

// Runs one export to its end; seconds, or -1 when it failed.
double timeExport(mediaencoder &encoder, Document &document, const QString &output, const QSize &size, int quality = 2)
{
    bool failed = false;
    QObject context;
    QObject::connect(
        &encoder, &mediaencoder::error, &context, [&failed](const QString &) { failed = true; }, Qt::DirectConnection);
    encoder.setDocument(&document);
    encoder.setOutputPath(output);
    encoder.setOutputSize(size);
    encoder.setFrameRate(30.0f);
    encoder.setQuality(quality);
    QElapsedTimer timer;
    timer.start();
    encoder.start();
    encoder.waitUntilEnded(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return failed ? -1.0 : seconds;
}

void report(benchmark::State &state, double seconds, double frames)
{
    state.SetIterationTime(seconds);
    state.counters["fps"] = benchmark::Counter(frames / seconds);
}

void peer(benchmark::State &state, const char *which)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    if (QString(which) == "melt" && QStandardPaths::findExecutable("melt").isEmpty())
        return state.SkipWithError("melt is not installed");
    for (auto _ : state) {
        const double seconds =
            timeProcess("bash", {perfDir() + "/baseline.sh", which, "veryfast", tempRoot() + "/out"});
        if (seconds < 0)
            return state.SkipWithError("the baseline failed");
        report(state, seconds, EditFrames);
        (QString(which) == "melt" ? meltSeconds : ffmpegSeconds) = seconds;
    }
}

void peerFfmpeg(benchmark::State &state)
{
    peer(state, "ffmpeg");
}

void peerMelt(benchmark::State &state)
{
    peer(state, "melt");
}

// A project of the edit's length with the music under it.
std::unique_ptr<kvtest::AudioProject> musicProject(double seconds)
{
    auto project = std::make_unique<kvtest::AudioProject>(seconds);
    project->addClip(project->addItem(mediaDir() + "/music.mp3", 30.0), project->addAudioTrack(), 0.0);
    return project;
}

// Quality 1 gives 8.7 Mbit/s at 1080p30, the nearest to the peers' 8 Mbit/s.
constexpr int EditQuality = 1;

// directFrames: frames of one untouched clip are written from their decoded pictures, as the
// export does; off, every frame is composed, as it was before.
void oursEditWith(benchmark::State &state, bool directFrames)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    kvbench::ReferenceEdit edit(mediaDir(), {});
    if (!edit.isValid())
        return state.SkipWithError("the edit could not be built");
    // As the engine root does at start, on this (the GUI) thread: the export thread cannot ask for
    // the title fonts while this one blocks in the wait for the export.
    rendercontext::registerTextFonts();
    encodingcomposer::registerFactories();
    mediaencoder encoder;
    encoder.setSourceFactory(
        [directFrames](bool audioOnly) { return std::make_unique<exportsource>(audioOnly, directFrames); });
    QDir().mkpath(tempRoot() + "/out");
    for (auto _ : state) {
        const double seconds =
            timeExport(encoder, edit.document(), tempRoot() + "/out/ours.mp4", QSize(1920, 1080), EditQuality);
        if (seconds < 0)
            return state.SkipWithError("the export failed");
        report(state, seconds, EditFrames);
        if (ffmpegSeconds > 0)
            state.counters["x_ffmpeg"] = seconds / ffmpegSeconds;
        if (meltSeconds > 0)
            state.counters["x_melt"] = seconds / meltSeconds;
    }
    exportsource::setComposerFactory(nullptr);
}

void oursEdit(benchmark::State &state)
{
    oursEditWith(state, true);
}

void oursEditComposed(benchmark::State &state)
{
    oursEditWith(state, false);
}

double perFrameMs(qint64 nanoseconds, qint64 frames)
{
    return frames > 0 ? double(nanoseconds) / 1e6 / double(frames) : 0.0;
}

void oursEditSplit(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    const QSize size(int(state.range(0)), int(state.range(1)));
    kvbench::ReferenceEdit edit(mediaDir(), {});
    if (!edit.isValid())
        return state.SkipWithError("the edit could not be built");
    rendercontext::registerTextFonts();
    std::shared_ptr<kvbench::TimingComposer> timing;
    // The factory below refers to this function's `timing`: it goes when the function ends.
    struct FactoryReset
    {
        ~FactoryReset() { exportsource::setComposerFactory(nullptr); }
    } factoryReset;
    exportsource::setComposerFactory([&timing](const IExportSource::ContextSettings &settings) {
        auto inner = std::dynamic_pointer_cast<contextcomposer>(encodingcomposer::create(settings));
        timing = inner ? std::make_shared<kvbench::TimingComposer>(inner) : nullptr;
        return std::shared_ptr<IFrameComposer>(timing);
    });
    mediaencoder encoder;
    encoder.setDurationLimit(qint64(SplitSeconds * 10000000));
    QDir().mkpath(tempRoot() + "/out");
    for (auto _ : state) {
        const double seconds = timeExport(encoder, edit.document(), tempRoot() + "/out/split.mp4", size, EditQuality);
        if (seconds < 0 || !timing)
            return state.SkipWithError("the export failed");
        const ExportTimings job = encoder.lastTimings();
        const kvbench::TimingComposer::Totals composing = timing->totals();
        report(state, seconds, double(job.frames));
        state.counters["decodeWait"] = perFrameMs(composing.decodeWaitNs, composing.frames);
        state.counters["compose"] = perFrameMs(composing.composeNs, composing.frames);
        state.counters["readBack"] = perFrameMs(composing.readBackNs, composing.frames);
        state.counters["frameWait"] = perFrameMs(job.frameWaitNs, job.frames);
        state.counters["conversion"] = perFrameMs(job.conversionNs, job.frames);
        state.counters["encode"] = perFrameMs(job.encodeNs, job.frames);
        state.counters["audio"] = perFrameMs(job.audioNs, job.frames);
    }
}

void oursEncodeSide(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    const QSize size(int(state.range(0)), int(state.range(1)));
    const int frames = int(state.range(2));
    const QVector<QImage> pictures = framesAt(size);
    if (pictures.isEmpty())
        return state.SkipWithError("no frames");
    auto project = musicProject(frames / 30.0);
    mediaencoder encoder;
    encoder.setSourceFactory([&pictures](bool) { return std::make_unique<MemorySource>(&pictures); });
    QDir().mkpath(tempRoot() + "/out");
    for (auto _ : state) {
        const double seconds = timeExport(encoder, project->document(), tempRoot() + "/out/encodeside.mp4", size);
        if (seconds < 0)
            return state.SkipWithError("the export failed");
        report(state, seconds, frames);
    }
}

void oursConversion(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    const QSize size(int(state.range(0)), int(state.range(1)));
    const QVector<QImage> pictures = framesAt(size);
    if (pictures.isEmpty())
        return state.SkipWithError("no frames");
    videoframeconverter converter;
    converter.setOutput(size.width(), size.height(), AV_PIX_FMT_YUV420P, 4);
    int index = 0;
    for (auto _ : state) {
        const QImage &picture = pictures[index++ % pictures.size()];
        benchmark::DoNotOptimize(converter.convert(picture.constBits(), size.width(), size.height(),
                                                   int(picture.bytesPerLine()), AV_PIX_FMT_BGRA));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A decoded 4:2:0 picture of the size, its samples drawn from a seeded generator.
std::shared_ptr<AVFrame> decodedPicture(const QSize &size, std::mt19937 &random)
{
    std::shared_ptr<AVFrame> picture(av_frame_alloc(), [](AVFrame *frame) { av_frame_free(&frame); });
    picture->width = size.width();
    picture->height = size.height();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->color_range = AVCOL_RANGE_MPEG;
    picture->colorspace = AVCOL_SPC_BT709;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return nullptr;
    std::uniform_int_distribution<int> sample(16, 235);
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? size.height() : size.height() / 2;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < picture->linesize[plane]; ++column)
                picture->data[plane][row * picture->linesize[plane] + column] = uint8_t(sample(random));
        }
    }
    return picture;
}

// The conversion of frames written from decoded pictures: one picture placed (pictures 1), or a
// dissolve's two placed and mixed (pictures 2), into the encoder's planes.
void oursDecodedConversion(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    std::mt19937 random(7);
    const std::shared_ptr<AVFrame> outgoing = decodedPicture(size, random);
    const std::shared_ptr<AVFrame> incoming = decodedPicture(size, random);
    if (!outgoing || !incoming)
        return state.SkipWithError("no pictures");
    videoframeconverter converter;
    converter.setOutput(size.width(), size.height(), AV_PIX_FMT_YUV420P, 4);
    DecodedFrame frame;
    frame.picture = outgoing.get();
    frame.shown = QRect(1, 1, size.width() - 2, size.height() - 2);
    frame.incoming = state.range(2) == 2 ? incoming.get() : nullptr;
    int index = 0;
    for (auto _ : state) {
        frame.progress = float(index++ % 30) / 30.0f;
        benchmark::DoNotOptimize(converter.convertDecoded(frame));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(peerFfmpeg)->Name("Peer/ffmpeg")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(peerMelt)->Name("Peer/melt")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(oursEdit)->Name("Ours/edit")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(oursEditComposed)->Name("Ours/editComposed")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(oursEditSplit)
    ->Name("Ours/editSplit")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(oursEncodeSide)
    ->Name("Ours/encodeSide")
    ->Args({1280, 720, SizeFrames})
    ->Args({1920, 1080, SizeFrames})
    ->Args({3840, 2160, SizeFrames})
    ->Args({1920, 1080, EditFrames})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(oursConversion)
    ->Name("Ours/conversion")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(oursDecodedConversion)
    ->Name("Ours/decodedConversion")
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 2})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 2})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 2})
    ->Unit(benchmark::kMillisecond);
