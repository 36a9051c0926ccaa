// The reverse-video store of a 1080p clip, beside the ffmpeg program doing the same kind of work.
//
// Clips: testsrc2 at 1920x1080, 30 frames/s, H.264 (libx264 ultrafast), 2, 5 and 10 s long.
// Produce/S: a fresh ".rev" file for the whole clip (frames decoded by the editor's reverse reader,
// the video reader's sequential reads, kept within 960 pixels as on decoder engine "11"; JPEG
// writers in parallel), until idle.
// ReadBack/S: every frame of the store asked for from the last to the first, as reverse playback
// does (one JPEG decode each). FfmpegReverse/S: `ffmpeg -i clip -vf scale=960:540,reverse -c:v mjpeg
// -f null -`: decoding, scaling, reversing in memory and JPEG-encoding every frame, process start
// included.
#include "engine/compose/mfreversereader.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/revvideosource.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Clips
{
    QTemporaryDir dir;
    QString clip(int seconds)
    {
        const QString path = dir.filePath(QStringLiteral("clip-%1s.mp4").arg(seconds));
        if (QFile::exists(path))
            return path;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=%1").arg(seconds), "-c:v", "libx264",
                      "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
            qFatal("the ffmpeg program could not make the clip");
        return path;
    }
};

Clips &clips()
{
    static Clips made;
    return made;
}

// The editor's own reader, as a render context on decoder engine "11" makes it; without a device the
// frames are decoded on the CPU and kept within 960 pixels, what the render node would hand over.
const revvideosource::ReaderFactory Readers = mfreversereader::factory(nullptr, rendercontext::HardwareDecoderEngine);

void Produce(benchmark::State &state)
{
    const QString clip = clips().clip(int(state.range(0)));
    const QString store = clips().dir.filePath(QStringLiteral("produce.rev"));
    for (auto _ : state) {
        QFile::remove(store);
        revvideosource source(store);
        if (!source.openFile() || source.start(clip, Readers, 0, -1) != 0)
            state.SkipWithError("the store could not start");
        source.waitUntilIdle();
        state.counters["frames"] = source.frameCount();
    }
}
BENCHMARK(Produce)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void ReadBack(benchmark::State &state)
{
    const QString clip = clips().clip(int(state.range(0)));
    const QString store = clips().dir.filePath(QStringLiteral("read-%1.rev").arg(state.range(0)));
    QFile::remove(store);
    revvideosource source(store);
    source.openFile();
    source.start(clip, Readers, 0, -1);
    source.waitUntilIdle();
    const int frames = source.frameCount();
    const std::int64_t step = 10000000 / 30;
    for (auto _ : state) {
        for (int i = frames - 1; i >= 0; --i)
            benchmark::DoNotOptimize(source.frameAt(i * step, QRectF(0, 0, 1, 1)));
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(ReadBack)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void FfmpegReverse(benchmark::State &state)
{
    const QString clip = clips().clip(int(state.range(0)));
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", clip, "-vf",
                                                "scale=960:540,reverse", "-c:v", "mjpeg", "-f", "null", "-"});
        if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(FfmpegReverse)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
