/*
 * Intercepts fdatasync for the whole process and notes the calls made on files below one folder.
 * The interposed function and the FdatasyncRecorder objects share a single record, guarded by its
 * mutex. A recorder's constructor sets the folder and its destructor empties it, which switches
 * recording off. With one shared record, only one recorder can be in use at a time.
 */
#include "tests/uilib/fdatasyncrecorder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace {

struct Record
{
    std::mutex mutex;
    QString folder; // with its trailing separator; empty while nothing is recorded
    QVector<kvtest::FdatasyncRecorder::Call> calls;
};

// Never destroyed: files are still synced while the process's statics go.
Record &record()
{
    static auto *state = new Record;
    return *state;
}

QString descriptorTarget(int descriptor)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX];
    // readlink() writes no terminating zero and returns -1 on failure, so the length is used; a
    // failure gives an empty path, which matches no folder.
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? QFile::decodeName(QByteArray(target, int(length))) : QString();
}

} // namespace

extern "C" int fdatasync(int descriptor)
{
    using Function = int (*)(int);
    // RTLD_NEXT finds the definition after this one; calling fdatasync by name would recurse.
    static const auto libc = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, "fdatasync"));
    Record &state = record();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.folder.isEmpty()) {
            const QString path = descriptorTarget(descriptor);
            if (path.startsWith(state.folder))
                state.calls.append({std::this_thread::get_id(), path});
        }
    }
    return libc(descriptor);
}

namespace kvtest {

FdatasyncRecorder::FdatasyncRecorder(const QString &folder)
{
    Record &state = record();
    std::lock_guard<std::mutex> lock(state.mutex);
    // /proc shows resolved paths, so symbolic links are resolved here too. The folder must exist,
    // or canonicalPath() is empty. The separator keeps "/a/b" from matching "/a/bc/file".
    state.folder = QDir(folder).canonicalPath() + QLatin1Char('/');
    state.calls.clear();
}

FdatasyncRecorder::~FdatasyncRecorder()
{
    Record &state = record();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.folder.clear();
    state.calls.clear();
}

QVector<FdatasyncRecorder::Call> FdatasyncRecorder::calls() const
{
    Record &state = record();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.calls;
}

void FdatasyncRecorder::clear()
{
    Record &state = record();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.calls.clear();
}

} // namespace kvtest
