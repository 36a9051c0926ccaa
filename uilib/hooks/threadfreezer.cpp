#include "uilib/hooks/threadfreezer.h"

#include "uilib/hooks/privatearray.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

// Nothing in the stop path allocates or takes a lock another thread could hold: the threads are
// interrupted wherever they are. Thread ids live in a private array, files are read with system
// calls, and handlers and the stopping thread meet on futexes.

namespace {

constexpr long kAnswerTimeoutNs = 1000L * 1000 * 1000;

int stopSignal()
{
    // Far from the low real-time signals that threading and timer libraries take for themselves.
    return SIGRTMAX - 3;
}

std::atomic<int> g_activeGeneration{0}; // 0 when no stop is under way
std::atomic<int> g_releasedGeneration{0};
std::atomic<int> g_arrived{0};
std::atomic<int> g_left{0};
std::atomic<ThreadFreezer::Fixup> g_fixup{nullptr};
int g_generation = 0;
int g_sent = 0;
int g_lastStopped = 0;
bool g_handlerInstalled = false;
PrivateArray<pid_t> g_threads;

int *futexWord(std::atomic<int> &value)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int), "futexes need plain words");
    return reinterpret_cast<int *>(&value);
}

void futexWait(std::atomic<int> &value, int expected, const timespec *timeout)
{
    syscall(SYS_futex, futexWord(value), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void futexWakeAll(std::atomic<int> &value)
{
    syscall(SYS_futex, futexWord(value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void onStopSignal(int, siginfo_t *, void *context)
{
    const int savedErrno = errno;
    const int generation = g_activeGeneration.load();
    if (generation != 0) {
        g_arrived.fetch_add(1);
        futexWakeAll(g_arrived);
        for (int released = g_releasedGeneration.load(); released != generation; released = g_releasedGeneration.load())
            futexWait(g_releasedGeneration, released, nullptr);
        if (const ThreadFreezer::Fixup fixup = g_fixup.load()) {
            greg_t &ip = static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_RIP];
            ip = static_cast<greg_t>(fixup(static_cast<uintptr_t>(ip)));
        }
        g_left.fetch_add(1);
        futexWakeAll(g_left);
    }
    errno = savedErrno;
}

bool installHandler()
{
    if (g_handlerInstalled)
        return true;
    struct sigaction action = {};
    action.sa_sigaction = onStopSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigfillset(&action.sa_mask); // nothing else runs on a stopped thread
    // The handler stays installed: a signal that arrives late must find it, not the default action
    // (which ends the process).
    g_handlerInstalled = sigaction(stopSignal(), &action, nullptr) == 0;
    return g_handlerInstalled;
}

// Reads a small /proc file into buffer; the length read, or -1.
ssize_t readSmallFile(const char *path, char *buffer, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t total = 0;
    while (size_t(total) < size - 1) {
        const ssize_t got = read(fd, buffer + total, size - 1 - size_t(total));
        if (got <= 0)
            break;
        total += got;
    }
    close(fd);
    buffer[total] = '\0';
    return total;
}

// A thread whose mask holds the stop signal would never answer.
bool blocksStopSignal(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/status", int(tid));
    char status[4096];
    if (readSmallFile(path, status, sizeof status) < 0)
        return true;
    const char *line = status;
    while (*line) {
        if (line[0] == 'S' && line[1] == 'i' && line[2] == 'g' && line[3] == 'B' && line[4] == 'l' && line[5] == 'k' &&
            line[6] == ':') {
            unsigned long long mask = 0;
            const char *p = line + 7;
            while (*p == ' ' || *p == '\t')
                ++p;
            for (; (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'); ++p)
                mask = mask * 16 + unsigned(*p <= '9' ? *p - '0' : *p - 'a' + 10);
            return (mask >> (stopSignal() - 1)) & 1;
        }
        while (*line && *line != '\n')
            ++line;
        if (*line)
            ++line;
    }
    return true;
}

struct LinuxDirent64
{
    uint64_t inode;
    int64_t offset;
    unsigned short recordLength;
    unsigned char type;
    char name[1];
};

void collectOtherThreads()
{
    g_threads.clear();
    const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    alignas(8) char buffer[4096];
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long offset = 0; offset < got;) {
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(buffer + offset);
            offset += entry->recordLength;
            if (entry->name[0] < '0' || entry->name[0] > '9')
                continue;
            pid_t tid = 0;
            for (const char *c = entry->name; *c; ++c)
                tid = tid * 10 + (*c - '0');
            // When the list cannot grow, the threads gathered so far are stopped.
            if (tid != self && !g_threads.append(tid, 128))
                break;
        }
    }
    close(fd);
}

timespec deadlineAfter(long nanoseconds)
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    now.tv_nsec += nanoseconds;
    now.tv_sec += now.tv_nsec / 1000000000L;
    now.tv_nsec %= 1000000000L;
    return now;
}

// Waits until counter reaches at least target, or the deadline passes.
void waitForCount(std::atomic<int> &counter, const int &target, const timespec &deadline)
{
    for (;;) {
        const int value = counter.load();
        if (value >= target)
            return;
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec left = {deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_nsec += 1000000000L;
            --left.tv_sec;
        }
        if (left.tv_sec < 0)
            return;
        futexWait(counter, value, &left);
    }
}

} // namespace

bool ThreadFreezer::stopOtherThreads()
{
    if (!installHandler())
        return false;
    collectOtherThreads();
    g_generation = g_generation == INT_MAX ? 1 : g_generation + 1;
    g_arrived.store(0);
    g_left.store(0);
    g_fixup.store(nullptr);
    g_activeGeneration.store(g_generation);
    const pid_t process = getpid();
    g_sent = 0;
    for (size_t i = 0; i < g_threads.size(); ++i) {
        if (blocksStopSignal(g_threads[i]))
            continue;
        if (syscall(SYS_tgkill, process, g_threads[i], stopSignal()) == 0)
            ++g_sent;
    }
    waitForCount(g_arrived, g_sent, deadlineAfter(kAnswerTimeoutNs));
    g_lastStopped = g_arrived.load();
    return true;
}

void ThreadFreezer::resumeOtherThreads(Fixup fixup)
{
    g_fixup.store(fixup);
    g_releasedGeneration.store(g_generation);
    futexWakeAll(g_releasedGeneration);
    // The handlers read the engine's records through fixup: wait until they are done with them.
    const int arrived = g_arrived.load();
    waitForCount(g_left, arrived, deadlineAfter(kAnswerTimeoutNs));
    g_activeGeneration.store(0);
    g_threads.release();
}

int ThreadFreezer::lastStoppedCount()
{
    return g_lastStopped;
}
