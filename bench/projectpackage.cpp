// Throughput of the project package against cp on the same files and the same disk: packing
// about 1 GiB of media into one package, extracting it again, and cp of the media files as the
// baseline. Peak resident memory is reported to show that copies stay flat (one 1 MiB block).
//
// The files live in a temporary folder under KV_BENCH_DIR (default: the current folder), so run it
// from the disk you want to measure; tmpfs would measure memory instead. The page cache is warm
// for every contender alike.
#include "storage/projectpackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const int fileCount = 8;
const qint64 fileSize = 128 * 1024 * 1024;
const qint64 totalBytes = fileCount * fileSize;

struct MediaSet
{
    QTemporaryDir dir;
    QStringList files;
    QStringList entryNames;

    MediaSet()
        : dir(QString::fromLocal8Bit(qgetenv("KV_BENCH_DIR").isEmpty() ? QDir::currentPath().toLocal8Bit()
                                                                       : qgetenv("KV_BENCH_DIR")) +
              "/kv-bench-package-XXXXXX")
    {
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        quint32 x = 12345;
        for (int i = 0; i < fileCount; ++i) {
            const QString path = dir.filePath(QString("media-%1.mp4").arg(i));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(path));
            for (qint64 written = 0; written < fileSize; written += block.size()) {
                for (char &c : block) {
                    x = x * 1664525u + 1013904223u;
                    c = static_cast<char>(x >> 24);
                }
                f.write(block);
            }
            files << path;
            entryNames << QUuid::createUuid().toString();
        }
    }

    QString path(const QString &name) const { return dir.filePath(name); }
};

MediaSet &media()
{
    static MediaSet set;
    return set;
}

void reportMemory(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRssMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(state.iterations() * totalBytes);
}

bool writePackage(const QString &packagePath)
{
    ProjectPackage package;
    if (!package.open(packagePath, ProjectPackage::WriteMode))
        return false;
    for (int i = 0; i < fileCount; ++i) {
        if (!package.addFile(media().files[i], media().entryNames[i]))
            return false;
    }
    return package.close();
}

void BM_PackageExport(benchmark::State &state)
{
    const QString packagePath = media().path("export.zep");
    for (auto _ : state) {
        if (!writePackage(packagePath))
            state.SkipWithError("export failed");
        state.PauseTiming();
        QFile::remove(packagePath);
        state.ResumeTiming();
    }
    reportMemory(state);
}

void BM_PackageImport(benchmark::State &state)
{
    const QString packagePath = media().path("import.zep");
    if (!writePackage(packagePath)) {
        state.SkipWithError("cannot prepare the package");
        return;
    }
    const QString target = media().path("imported");
    for (auto _ : state) {
        QDir().mkpath(target);
        ProjectPackage package;
        bool ok = package.open(packagePath, ProjectPackage::ReadMode);
        for (int n = 1; ok; ++n) {
            ok = package.extractEntry(QString("%1/%2 media.mp4").arg(target).arg(n, 5, 10, QChar('0')));
            if (!ok || !package.nextEntry())
                break;
        }
        if (!ok)
            state.SkipWithError("import failed");
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    QFile::remove(packagePath);
    reportMemory(state);
}

void BM_CpBaseline(benchmark::State &state)
{
    const QString target = media().path("copied");
    for (auto _ : state) {
        QDir().mkpath(target);
        if (QProcess::execute("cp", QStringList(media().files) << target) != 0)
            state.SkipWithError("cp failed");
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    reportMemory(state);
}

// What any user-space copy through a 1 MiB buffer costs (dd bs=1M): cp copies inside the kernel
// (copy_file_range), so this line separates the package's own overhead from that of the method.
void BM_BlockCopyBaseline(benchmark::State &state)
{
    const QString target = media().path("copied");
    std::vector<char> block(1024 * 1024);
    for (auto _ : state) {
        QDir().mkpath(target);
        for (const QString &f : media().files) {
            const int in = ::open(QFile::encodeName(f).constData(), O_RDONLY);
            const int out = ::open(QFile::encodeName(target + "/" + QFileInfo(f).fileName()).constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ssize_t got = 0;
            while (in >= 0 && out >= 0 && (got = ::read(in, block.data(), block.size())) > 0) {
                if (::write(out, block.data(), got) != got) {
                    state.SkipWithError("write failed");
                    break;
                }
            }
            ::close(in);
            ::close(out);
        }
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    reportMemory(state);
}

// The package is committed with a flush to disk (a half-written package must never replace a
// good one), which cp does not do; this shows what that costs on the same files.
void BM_CpThenSyncBaseline(benchmark::State &state)
{
    const QString target = media().path("copied");
    for (auto _ : state) {
        QDir().mkpath(target);
        QStringList copies;
        for (const QString &f : media().files)
            copies << target + "/" + QFileInfo(f).fileName();
        if (QProcess::execute("cp", QStringList(media().files) << target) != 0 ||
            QProcess::execute("sync", QStringList{"--data"} + copies) != 0)
            state.SkipWithError("cp or sync failed");
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    reportMemory(state);
}

} // namespace

BENCHMARK(BM_CpBaseline)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockCopyBaseline)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpThenSyncBaseline)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackageExport)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackageImport)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
