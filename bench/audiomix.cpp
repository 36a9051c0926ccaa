// Times real time of mixing a project's sound through the audio processor (taken as the export
// takes it, every sample read), for projects of 1, 3 and 10 minutes on two tracks: music (MP3, 44.1 kHz stereo) at
// volume 80 with a fade at each end, and speech (AAC, 22.05 kHz mono) at speed 1.5. Beside it the
// ffmpeg program running the same filters and amix on the same files into a pipe, as a whole process.
#include "engine/audio/audiofiltertext.h"
#include "engine/audio/audioprocessor.h"
#include "foundation/propertykeys.h"
#include "tests/support/audioproject.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace PK = PropertyKeys;

namespace {

constexpr double LongestMinutes = 10.0;
constexpr double SpeechSpeed = 1.5;

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    ffmpeg.waitForFinished(-1);
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

struct Sources
{
    QTemporaryDir folder;
    QString music;
    QString speech;
    bool ok = false;
};

const Sources &sources()
{
    static Sources made;
    static bool once = [] {
        const QString seconds = QString::number(LongestMinutes * 60);
        made.music = made.folder.filePath("music.mp3");
        made.speech = made.folder.filePath("speech.m4a");
        made.ok = runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + seconds, "-ac",
                             "2", "-c:a", "libmp3lame", "-b:a", "128k", made.music}) &&
                  runFfmpeg({"-f", "lavfi", "-i",
                             "sine=frequency=220:sample_rate=22050:duration=" +
                                 QString::number(LongestMinutes * 60 * SpeechSpeed),
                             "-c:a", "aac", "-b:a", "48k", made.speech});
        return true;
    }();
    Q_UNUSED(once)
    return made;
}

QHash<QString, QVariant> musicProperties(double minutes)
{
    return {{PK::Volume, 80},
            {PK::FadeIn, QVariant::fromValue(kvtest::seconds(1.0))},
            {PK::FadeOut, QVariant::fromValue(kvtest::seconds(1.0))},
            {PK::RightTrimSize, QVariant::fromValue(kvtest::seconds((LongestMinutes - minutes) * 60))}};
}

QHash<QString, QVariant> speechProperties(double minutes)
{
    return {{PK::Speed, SpeechSpeed},
            {PK::RightTrimSize, QVariant::fromValue(kvtest::seconds((LongestMinutes - minutes) * 60 * SpeechSpeed))}};
}

void mixToMemory(benchmark::State &state)
{
    const double minutes = double(state.range(0));
    if (!sources().ok) {
        state.SkipWithError("the ffmpeg program could not make the sources");
        return;
    }
    kvtest::AudioProject project(minutes * 60);
    project.addClip(project.addItem(sources().music, LongestMinutes * 60), project.addAudioTrack(), 0.0,
                    musicProperties(minutes));
    project.addClip(project.addItem(sources().speech, LongestMinutes * 60 * SpeechSpeed), project.addAudioTrack(), 0.0,
                    speechProperties(minutes));
    // KV_MIX_DUMP names a file that receives the mix as raw float, to compare the output of two builds.
    const QByteArray dumpPath = qgetenv("KV_MIX_DUMP");
    std::size_t bytes = 0;
    double sum = 0;
    for (auto _ : state) {
        audioprocessor processor(nullptr, false);
        processor.setDocument(&project.document());
        std::unique_ptr<FILE, int (*)(FILE *)> dump(
            dumpPath.isEmpty() ? nullptr : std::fopen(dumpPath.constData(), "wb"), &std::fclose);
        bytes = 0;
        processor.startThread(0);
        // As the export does: every buffer up to the end of the picture.
        const qint64 endTicks = kvtest::seconds(minutes * 60).ticks();
        audiosamplePtr sample;
        for (;;) {
            if (!processor.takeBuffer(sample)) {
                processor.bufferQueuedEvent()->wait(1000);
                continue;
            }
            if (sample->sampleTime() >= endTicks)
                break;
            // Every sample is read, as an encoder would, and none kept: the ffmpeg program's output
            // beside it is read from its pipe and dropped.
            const float *data = reinterpret_cast<const float *>(sample->data());
            const std::size_t count = sample->length() / sizeof(float);
            for (std::size_t i = 0; i < count; ++i)
                sum += data[i];
            if (dump)
                std::fwrite(data, sizeof(float), count, dump.get());
            bytes += sample->length();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["x_realtime"] =
        benchmark::Counter(minutes * 60 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
}

// The same filters and the mix of the two tracks, as one ffmpeg process writing float into a pipe.
void ffmpegAmix(benchmark::State &state)
{
    const double minutes = double(state.range(0));
    if (!sources().ok) {
        state.SkipWithError("the ffmpeg program could not make the sources");
        return;
    }
    QHash<QString, QVariant> music = musicProperties(minutes);
    music.insert(PK::ClipDuration, QVariant::fromValue(kvtest::seconds(minutes * 60)));
    const QString graph = QStringLiteral("[0:a]%1,aresample=48000[m];[1:a]%2,aresample=48000,"
                                         "aformat=channel_layouts=stereo[s];[m][s]amix=inputs=2:duration=first")
                              .arg(audioFilterText(music), audioFilterText(speechProperties(minutes)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-t", QString::number(minutes * 60), "-i", sources().music, "-i", sources().speech,
                      "-filter_complex", graph, "-t", QString::number(minutes * 60), "-f", "f32le", "-ac", "2", "-ar",
                      "48000", "pipe:1"});
        bytes = 0;
        while (ffmpeg.state() != QProcess::NotRunning || ffmpeg.bytesAvailable() > 0) {
            ffmpeg.waitForReadyRead(1000);
            bytes += ffmpeg.readAllStandardOutput().size();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(minutes * 60 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(bytes) / 1e6;
}

} // namespace

BENCHMARK(mixToMemory)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ffmpegAmix)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
