#include "tests/app/hooked/writehold.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <thread>

namespace {

struct Armed
{
    std::atomic<bool> waiting{false}; // armed and not fired: creations look further only then
    std::mutex mutex;
    std::thread::id thread; // the one that armed it
    QString root;           // with its trailing separator
    QSet<QString> before;   // the root's children at the arming
    QStringList passedBy;   // file names that do not fire it
    WriteHold::Reporter reporter;
    bool fired = false;
};

// Never destroyed: files are still made while the process's statics go.
Armed &armed()
{
    static auto *state = new Armed;
    return *state;
}

template<typename Function> Function libcFunction(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

void WriteHold::arm(const QString &root, Reporter reporter, const QStringList &passedBy)
{
    Armed &state = armed();
    const QStringList children =
        QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.fired)
        return;
    state.thread = std::this_thread::get_id();
    state.root = QDir::cleanPath(root) + QLatin1Char('/');
    state.before = QSet<QString>(children.begin(), children.end());
    state.reporter = std::move(reporter);
    state.passedBy = passedBy;
    state.waiting = true;
}

void WriteHold::created(const char *path)
{
    Armed &state = armed();
    if (!state.waiting)
        return;
    QString folder;
    QString file;
    Reporter reporter;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.fired || state.thread != std::this_thread::get_id())
            return;
        const QString target = QFile::decodeName(path);
        const QString below = target.startsWith(state.root) ? target.mid(state.root.size()) : QString();
        const int separator = below.indexOf(QLatin1Char('/'));
        if (separator <= 0 || separator == below.size() - 1 || state.before.contains(below.left(separator)) ||
            state.passedBy.contains(below.mid(separator + 1)))
            return;
        state.fired = true;
        state.waiting = false;
        folder = below.left(separator);
        file = below.mid(separator + 1);
        reporter = std::move(state.reporter);
    }
    reporter(folder, file);
    char answer[64];
    if (!std::fgets(answer, sizeof answer, stdin))
        std::fprintf(stderr, "the write hold found no standard input\n");
}

// In front of the C library's own: Qt's file functions call these through the dynamic linker, which
// takes the executable's definitions first.
extern "C" int open64(const char *path, int flags, ...)
{
    static const auto real = libcFunction<int (*)(const char *, int, ...)>("open64");
    // The mode comes only with a creation.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    mode_t mode = 0;
    if ((flags & O_CREAT) || unnamed) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    const int descriptor = real(path, flags, mode);
    if (descriptor >= 0 && (flags & O_CREAT) && !unnamed)
        WriteHold::created(path);
    return descriptor;
}

extern "C" int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    static const auto real = libcFunction<int (*)(int, const char *, int, const char *, int)>("linkat");
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0 && toFolder == AT_FDCWD)
        WriteHold::created(to);
    return result;
}
