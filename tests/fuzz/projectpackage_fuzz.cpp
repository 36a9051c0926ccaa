// libFuzzer target for the package reader: any bytes a download or another machine may hand us
// must be walked without a crash, a hang or a large allocation. Built only by build.sh.
#include "storage/projectpackage.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString scratchFolder()
{
    // Every input is written to disk because the reader opens a path; tmpfs keeps that cheap.
    static const QString folder = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString f = QStringLiteral("%1/kv-package-fuzz-%2").arg(base).arg(getpid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString packagePath = scratchFolder() + "/input.zep";
    const QString targetPath = scratchFolder() + "/entry";
    {
        QFile f(packagePath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }

    ProjectPackage package;
    if (package.open(packagePath, ProjectPackage::ReadMode)) {
        // The import's use: the first entry whole into memory, then every further entry to a file.
        package.readEntryData(static_cast<qint32>(qMin<qint64>(package.entrySize(), 1 << 20)));
        package.extractEntry(targetPath);
        int entries = 1;
        while (package.nextEntry()) {
            package.extractEntry(targetPath);
            // Every entry costs at least a marker and a minimal header, so the walk is finite.
            if (++entries > static_cast<int>(size / 42) + 1)
                abort();
        }
        if (package.readFirstEntry())
            package.entryName().size();
    }
    package.close();
    return 0;
}
