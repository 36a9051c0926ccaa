// Adding media files of mixed kinds to the library, beside what a script would run for the same
// facts: one ffprobe process per file.
//
// The files: eight small originals made once by the ffmpeg program (H.264/AAC mp4, VP9/Opus mkv, a
// phone's mov with rotation, mp3 with a cover, wav, png, jpg, animated gif), 320x180 and 1 s where
// they move or sound, copied under new names up to the count. Each figure is per file.
//
// AddFiles/N: MediaLibraryModel::addFiles of N files into a fresh library, as the library page
// does it (the probes on the global pool, the insertion on this thread). ImportOnGuiThread/N: the
// importer alone on this, the main thread, whose glibc arena is the one that hands memory back to
// the system most eagerly. Ffprobe/N: `ffprobe -v error -show_streams -show_format -of json FILE`
// per file, its process start included.
#include "engine/core.h"
#include "engine/import/mediaimporter.h"
#include "library/imediaimporter.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class MixedFiles
{
public:
    MixedFiles()
    {
        const QString d = m_dir.path() + "/";
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
        // One ffmpeg process for the encodes: each output is a few arguments after the inputs.
        QStringList encodes = picture + tone;
        encodes += QStringList{"-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
        encodes += d + "clip.mp4";
        encodes += QStringList{"-map", "0:v", "-map", "1:a", "-c:v", "libvpx-vp9", "-deadline", "realtime"};
        encodes += QStringList{"-cpu-used", "8", "-c:a", "libopus", d + "clip.mkv"};
        encodes += QStringList{"-map", "1:a", d + "tone.wav"};
        encodes += QStringList{"-map", "0:v", "-frames:v", "1", d + "photo.png"};
        encodes += QStringList{"-map", "0:v", "-frames:v", "1", "-pix_fmt", "yuvj420p", d + "photo.jpg"};
        encodes += QStringList{"-map", "0:v", "-vf", "fps=4,scale=64:36", d + "anim.gif"};
        const bool made =
            runFfmpeg(encodes) &&
            runFfmpeg({"-i", d + "clip.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=270", d + "phone.mov"}) &&
            runFfmpeg({"-i", d + "tone.wav", "-i", d + "photo.png", "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                       "-c:v", "png", "-disposition:v", "attached_pic", d + "song.mp3"});
        if (!made)
            qFatal("the ffmpeg program could not make the test files");
        m_originals = QDir(m_dir.path()).entryList(QDir::Files, QDir::Name);
    }

    // count files, the originals and copies of them under names of their own.
    QStringList files(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QFileInfo original(m_dir.filePath(m_originals.at(i % m_originals.size())));
            const QString path =
                m_dir.filePath(QStringLiteral("copy-%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(original.suffix()));
            if (!QFileInfo::exists(path))
                QFile::copy(original.filePath(), path);
            paths << path;
        }
        return paths;
    }

private:
    QTemporaryDir m_dir;
    QStringList m_originals;
};

MixedFiles &mixedFiles()
{
    static MixedFiles files;
    return files;
}

void AddFiles(benchmark::State &state)
{
    const QStringList paths = mixedFiles().files(int(state.range(0)));
    IMediaImporter::setProvider([] { return core::instance().mediaImporter(); });
    for (auto _ : state) {
        MediaLibraryModel model;
        model.addFiles(paths);
        if (model.rowCount() < paths.size())
            state.SkipWithError("a file was not added");
    }
    IMediaImporter::setProvider({});
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(AddFiles)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ImportOnGuiThread(benchmark::State &state)
{
    const QStringList paths = mixedFiles().files(int(state.range(0)));
    mediaimporter *importer = core::instance().mediaImporter();
    for (auto _ : state) {
        for (const QString &path : paths) {
            MediaLibraryItem item = newLibraryItem();
            QString error;
            QString warning;
            if (!importer->importMedia(path, item, error, warning))
                state.SkipWithError("a file was refused");
        }
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(ImportOnGuiThread)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Ffprobe(benchmark::State &state)
{
    const QStringList paths = mixedFiles().files(int(state.range(0)));
    for (auto _ : state) {
        for (const QString &path : paths) {
            QProcess probe;
            probe.start(QStringLiteral("ffprobe"),
                        {"-v", "error", "-show_streams", "-show_format", "-of", "json", path});
            if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
                state.SkipWithError("ffprobe failed");
            benchmark::DoNotOptimize(probe.readAllStandardOutput());
        }
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(Ffprobe)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
