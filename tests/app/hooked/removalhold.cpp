#include "tests/app/hooked/removalhold.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace {

struct Armed
{
    std::atomic<bool> waiting{false}; // armed and not fired: removals look further only then
    std::mutex mutex;
    std::thread::id thread; // the one that armed it
    QString root;           // with its trailing separator
    QString uuid;
    RemovalHold::Reporter reporter;
    bool fired = false;
};

// Never destroyed: removals still come while the process's statics go.
Armed &armed()
{
    static auto *state = new Armed;
    return *state;
}

// Every entry below the folder, files and folders, relative to it and sorted.
QStringList entriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

template<typename Function> Function libcFunction(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

void RemovalHold::arm(const QString &root, const QString &uuid, Reporter reporter)
{
    Armed &state = armed();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.fired)
        return;
    state.thread = std::this_thread::get_id();
    state.root = QDir::cleanPath(root) + QLatin1Char('/');
    state.uuid = uuid;
    state.reporter = std::move(reporter);
    state.waiting = true;
}

int RemovalHold::removal(const char *path, int (*remove)(const char *))
{
    Armed &state = armed();
    if (!state.waiting)
        return remove(path);
    QString folder;
    QString inside;
    Reporter reporter;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.fired || state.thread != std::this_thread::get_id())
            return remove(path);
        const QString target = QFile::decodeName(path);
        const QString below = target.startsWith(state.root) ? target.mid(state.root.size()) : QString();
        const int separator = below.indexOf(QLatin1Char('/'));
        if (separator <= 0 || separator == below.size() - 1 || !below.left(separator).contains(state.uuid))
            return remove(path);
        state.fired = true;
        state.waiting = false;
        folder = state.root + below.left(separator);
        inside = below.mid(separator + 1);
        reporter = std::move(state.reporter);
    }
    const QStringList held = entriesBelow(folder);
    const int result = remove(path);
    reporter(inside, held);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, stdin))
        std::fprintf(stderr, "the removal hold found no standard input\n");
    return result;
}

// In front of the C library's own: Qt's removals call these through the dynamic linker, which takes
// the executable's definitions first.
extern "C" int unlink(const char *path)
{
    static const auto real = libcFunction<int (*)(const char *)>("unlink");
    return RemovalHold::removal(path, real);
}

extern "C" int rmdir(const char *path)
{
    static const auto real = libcFunction<int (*)(const char *)>("rmdir");
    return RemovalHold::removal(path, real);
}
