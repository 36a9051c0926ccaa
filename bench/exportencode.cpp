// Encoding 300 generated 1080p frames (30 frames per second, 10 s) per export format, frames per
// second, beside the ffmpeg program encoding the same raw frames with the same codec settings
// (timed as a whole process, start-up and raw-file reading included). One run each.
//   mp4:  libx264 veryfast, High, ABR at the "high" quality's 17418240 bit/s with a 2 s rate
//         buffer, BT.709 limited; AAC-LC 192 kbit/s; index moved to the front.
//   webm: libvpx VP8 at 12441600 bit/s, qmin 0, qmax 40, speed 6, g 20, qcomp 1, one thread;
//         Opus 320 kbit/s.
//   mp3:  LAME 320 kbit/s from the 10 s of sound alone (the figure is x real time).
// The colour conversion in front of the video encoders (BGRA to yuv420p, BT.709 limited, swscale)
// is measured alone at 720p, 1080p and 2160p with 1, 2, 4 and 8 slice threads, to set against a GPU pass
// (bench_gpupass).
// 30 distinct frames (testsrc2 from the ffmpeg program) are cycled ten times on both sides.
#include "engine/audio/audioformat.h"
#include "engine/audio/audiosample.h"
#include "engine/export/ffmpegencoder.h"
#include "engine/export/mfencoder.h"
#include "engine/export/videoframeconverter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QVector>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int FrameRate = 30;
constexpr int FrameCount = 300;
constexpr int DistinctFrames = 30;
constexpr int SampleRate = 48000;
constexpr qint64 TicksPerSecond = 10000000;

struct Material
{
    QTemporaryDir folder;
    QString rawVideo; // DistinctFrames frames of BGRA
    QString rawAudio; // FrameCount / FrameRate seconds of s16le stereo
    QVector<QImage> frames;
    QByteArray pcm;
};

const Material &material()
{
    static Material made;
    static bool ready = [] {
        made.rawVideo = made.folder.filePath("frames.bgra");
        made.rawAudio = made.folder.filePath("sound.pcm");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
                     {"-v", "error", "-y", "-f", "lavfi", "-i",
                      QString("testsrc2=size=%1x%2:rate=%3").arg(Width).arg(Height).arg(FrameRate), "-frames:v",
                      QString::number(DistinctFrames), "-pix_fmt", "bgra", "-f", "rawvideo", made.rawVideo});
        ffmpeg.waitForFinished(-1);
        QFile video(made.rawVideo);
        if (ffmpeg.exitCode() != 0 || !video.open(QIODevice::ReadOnly))
            return false;
        for (int i = 0; i < DistinctFrames; ++i) {
            QImage frame(Width, Height, QImage::Format_ARGB32_Premultiplied);
            if (video.read(reinterpret_cast<char *>(frame.bits()), frame.sizeInBytes()) != frame.sizeInBytes())
                return false;
            made.frames.append(frame);
        }
        const int samples = FrameCount / FrameRate * SampleRate;
        made.pcm.resize(samples * 4);
        auto *out = reinterpret_cast<int16_t *>(made.pcm.data());
        for (int i = 0; i < samples; ++i) {
            const int16_t value = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / SampleRate)));
            out[2 * i] = value;
            out[2 * i + 1] = value;
        }
        QFile audio(made.rawAudio);
        return audio.open(QIODevice::WriteOnly) && audio.write(made.pcm) == made.pcm.size();
    }();
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    Q_UNUSED(quiet)
    if (!ready)
        made.frames.clear();
    return made;
}

// Runs the ffmpeg program on the raw material with these output arguments; seconds, or -1.
double timeFfmpeg(const QStringList &output, bool withVideo)
{
    const Material &m = material();
    QStringList arguments{"-v", "error", "-y"};
    if (withVideo)
        arguments << QStringList{"-f",           "rawvideo",
                                 "-pix_fmt",     "bgra",
                                 "-s",           QString("%1x%2").arg(Width).arg(Height),
                                 "-r",           QString::number(FrameRate),
                                 "-stream_loop", QString::number(FrameCount / DistinctFrames - 1),
                                 "-i",           m.rawVideo};
    arguments << QStringList{"-f", "s16le", "-ar", QString::number(SampleRate), "-ac", "2", "-i", m.rawAudio};
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", arguments + output);
    ffmpeg.waitForFinished(-1);
    return ffmpeg.exitCode() == 0 ? double(timer.nsecsElapsed()) / 1e9 : -1.0;
}

void report(benchmark::State &state, double seconds, double units)
{
    state.SetIterationTime(seconds);
    state.counters["per_s"] = benchmark::Counter(units / seconds);
}

void mp4Editor(benchmark::State &state)
{
    const Material &m = material();
    if (m.frames.isEmpty())
        return state.SkipWithError("no material");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        mfencoder encoder(m.folder.filePath("editor.mp4"));
        encoder.setUseHardware(false);
        encoder.setFrameSize(Width, Height);
        encoder.setFrameRate(FrameRate);
        encoder.setVideoBitRate(h264BitRate({Width, Height}, FrameRate, 4));
        audioformat format;
        format.sampleType = audioformat::IntegerSamples;
        encoder.setAudioFormat(format);
        if (FAILED(encoder.beginWriting(true)))
            return state.SkipWithError("cannot begin");
        const qint64 period = TicksPerSecond / FrameRate;
        qint64 audioTicks = 0;
        int sent = 0;
        for (int i = 0; i < FrameCount; ++i) {
            encoder.writeVideoFrame(i * period, period, m.frames[i % DistinctFrames].constBits());
            while (audioTicks <= (i + 1) * period && sent < m.pcm.size()) {
                const int bytes = qMin(1024 * 4, m.pcm.size() - sent);
                const audiosamplePtr sample = audiosample::create(audioTicks, 213333, std::size_t(bytes));
                std::memcpy(sample->data(), m.pcm.constData() + sent, std::size_t(bytes));
                sample->setLength(std::size_t(bytes));
                encoder.writeAudioSample(*sample);
                sent += bytes;
                audioTicks = qint64(sent / 4) * TicksPerSecond / SampleRate;
            }
        }
        // As an export ends: the file takes its name, flushed to the disk first.
        encoder.finalize();
        encoder.commit();
        report(state, double(timer.nsecsElapsed()) / 1e9, FrameCount);
    }
}

void mp4Ffmpeg(benchmark::State &state)
{
    const QString rate = QString::number(h264BitRate({Width, Height}, FrameRate, 4));
    const QString buffer = QString::number(2 * h264BitRate({Width, Height}, FrameRate, 4));
    for (auto _ : state) {
        const double seconds = timeFfmpeg({"-vf",
                                           "scale=out_color_matrix=bt709:out_range=tv",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-c:v",
                                           "libx264",
                                           "-preset",
                                           "veryfast",
                                           "-profile:v",
                                           "high",
                                           "-b:v",
                                           rate,
                                           "-maxrate",
                                           rate,
                                           "-bufsize",
                                           buffer,
                                           "-color_range",
                                           "tv",
                                           "-colorspace",
                                           "bt709",
                                           "-c:a",
                                           "aac",
                                           "-b:a",
                                           "192k",
                                           "-movflags",
                                           "+faststart",
                                           material().folder.filePath("ffmpeg.mp4")},
                                          true);
        if (seconds < 0)
            return state.SkipWithError("ffmpeg failed");
        report(state, seconds, FrameCount);
    }
}

// Feeds the FFmpeg writer as the export does: a frame when the audio is ahead, else one codec frame.
double runFfmpegEncoder(const QString &path, ffmpegencoder::Mode mode)
{
    const Material &m = material();
    QElapsedTimer timer;
    timer.start();
    ffmpegencoder encoder;
    encoder.setPath(path);
    encoder.setWidth(Width);
    encoder.setHeight(Height);
    encoder.setFrameRate(FrameRate);
    encoder.setMode(mode);
    encoder.setSampleRate(SampleRate);
    encoder.setInputSampleFormat(1);
    encoder.setQuality(2);
    if (!encoder.open())
        return -1.0;
    const int frameSize = encoder.audioFrameSize();
    const int totalSamples = m.pcm.size() / 4;
    const qint64 period = TicksPerSecond / FrameRate;
    qint64 videoTicks = 0;
    int frame = 0;
    int samples = 0;
    while ((mode != ffmpegencoder::AudioOnly && frame < FrameCount) || samples + frameSize <= totalSamples) {
        const qint64 audioTicks = qint64(samples) * TicksPerSecond / SampleRate;
        const bool audioLeft = samples + frameSize <= totalSamples;
        if (mode != ffmpegencoder::AudioOnly && frame < FrameCount && (audioTicks > videoTicks || !audioLeft)) {
            encoder.writeVideoFrame(m.frames[frame % DistinctFrames], videoTicks / 10000);
            videoTicks += period;
            ++frame;
        } else {
            const auto *data = reinterpret_cast<const uint8_t *>(m.pcm.constData()) + samples * 4;
            encoder.writeAudioFrame(&data, frameSize);
            samples += frameSize;
        }
    }
    encoder.finish();
    encoder.commit();
    return double(timer.nsecsElapsed()) / 1e9;
}

void webmEditor(benchmark::State &state)
{
    if (material().frames.isEmpty())
        return state.SkipWithError("no material");
    for (auto _ : state) {
        const double seconds =
            runFfmpegEncoder(material().folder.filePath("editor.webm"), ffmpegencoder::VideoAndAudio);
        if (seconds < 0)
            return state.SkipWithError("cannot open");
        report(state, seconds, FrameCount);
    }
}

void webmFfmpeg(benchmark::State &state)
{
    const QString rate = QString::number(vp8BitRate({Width, Height}, FrameRate, 2));
    for (auto _ : state) {
        const double seconds = timeFfmpeg({"-vf",
                                           "scale=out_color_matrix=bt709:out_range=tv",
                                           "-pix_fmt",
                                           "yuv420p",
                                           "-c:v",
                                           "libvpx",
                                           "-b:v",
                                           rate,
                                           "-qmin",
                                           "0",
                                           "-qmax",
                                           "40",
                                           "-speed",
                                           "6",
                                           "-g",
                                           "20",
                                           "-qcomp",
                                           "1",
                                           "-threads",
                                           "1",
                                           "-c:a",
                                           "libopus",
                                           "-b:a",
                                           "320k",
                                           material().folder.filePath("ffmpeg.webm")},
                                          true);
        if (seconds < 0)
            return state.SkipWithError("ffmpeg failed");
        report(state, seconds, FrameCount);
    }
}

// VP8 with the machine's thread count, as a reference for the single-thread choice.
void webmFfmpeg8Threads(benchmark::State &state)
{
    const QString rate = QString::number(vp8BitRate({Width, Height}, FrameRate, 2));
    for (auto _ : state) {
        const double seconds = timeFfmpeg({"-vf",      "scale=out_color_matrix=bt709:out_range=tv",
                                           "-pix_fmt", "yuv420p",
                                           "-c:v",     "libvpx",
                                           "-b:v",     rate,
                                           "-qmin",    "0",
                                           "-qmax",    "40",
                                           "-speed",   "6",
                                           "-g",       "20",
                                           "-qcomp",   "1",
                                           "-threads", "8",
                                           "-an",      material().folder.filePath("ffmpeg8.webm")},
                                          true);
        if (seconds < 0)
            return state.SkipWithError("ffmpeg failed");
        report(state, seconds, FrameCount);
    }
}

void mp3Editor(benchmark::State &state)
{
    if (material().frames.isEmpty())
        return state.SkipWithError("no material");
    for (auto _ : state) {
        const double seconds = runFfmpegEncoder(material().folder.filePath("editor.mp3"), ffmpegencoder::AudioOnly);
        if (seconds < 0)
            return state.SkipWithError("cannot open");
        report(state, seconds, double(FrameCount) / FrameRate); // seconds of sound per second
    }
}

void mp3Ffmpeg(benchmark::State &state)
{
    for (auto _ : state) {
        const double seconds =
            timeFfmpeg({"-c:a", "libmp3lame", "-b:a", "320k", material().folder.filePath("ffmpeg.mp3")}, false);
        if (seconds < 0)
            return state.SkipWithError("ffmpeg failed");
        report(state, seconds, double(FrameCount) / FrameRate);
    }
}

// Arguments: output height (720, 1080, 2160) and slice threads.
void convertBgraToYuv(benchmark::State &state)
{
    const Material &m = material();
    if (m.frames.isEmpty())
        return state.SkipWithError("no material");
    const int height = int(state.range(0));
    const int width = height * 16 / 9;
    const QImage frame = m.frames.first().scaled(width, height);
    videoframeconverter converter;
    converter.setOutput(width, height, AV_PIX_FMT_YUV420P, int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            converter.convert(frame.constBits(), width, height, frame.bytesPerLine(), AV_PIX_FMT_BGRA));
}

} // namespace

BENCHMARK(mp4Editor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(mp4Ffmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(webmEditor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(webmFfmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(webmFfmpeg8Threads)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(mp3Editor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(mp3Ffmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(convertBgraToYuv)
    ->ArgsProduct({{720, 1080, 2160}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
