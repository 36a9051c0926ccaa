/*
 * Writes a report folder when the program dies of a fatal signal or an uncaught exception, then
 * runs a helper program on it. install and setContents serialise what the report needs into a
 * Prepared and publish it through an atomic pointer, so that onFatalSignal finds it ready and
 * works with fixed buffers and plain system calls. The handler writes the properties, the crash
 * text and the backtrace, waits for the helper and lets the signal end the process. onTerminate
 * only notes the exception and goes on to abort, which leads into the same handler.
 */
#include "platform/desktop/crashhandler.h"

#include "platform/desktop/crashreporthelper.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Everything a report needs, serialised while the program is still well. Never changed once
// published: setContents publishes a new one and keeps the old ones until uninstall, as a handler
// on another thread may still read them.
struct Prepared
{
    std::string reportRoot;
    std::string properties;
    std::vector<std::string> helperArguments; // after the report folder
    std::vector<char *> helperArgv;           // program, folder, the arguments, null
};

const int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int handledSignalCount = int(sizeof(handledSignals) / sizeof(handledSignals[0]));
// The helper may take this long before the handler gives up on it (a screenshot of a busy X server).
constexpr int helperLimitMs = 20000;

// Atomic, as a signal can interrupt publish at any point: the handler sees either the old contents
// or the new, each complete.
std::atomic<Prepared *> published{nullptr};
std::vector<Prepared *> retired;
std::atomic<bool> installed{false};
std::atomic<int> handling{0};
std::atomic<pid_t> handlingThread{0};
struct sigaction previousActions[handledSignalCount];
std::terminate_handler previousTerminate = nullptr;
void *alternateStack = nullptr;
// True only when install allocated the stack; one that was there before is left alone by
// uninstall.
bool alternateStackOurs = false;

// Filled at install and at crash time; no allocation then.
char helperProgram[4096];
char applicationName[256];
char applicationVersion[64];
QByteArray setupRoot;
char folderPath[4096 + 64];
// An empty type means that no uncaught exception led to the signal.
char exceptionType[512];
char exceptionWhat[1024];

// --- Formatting without the C library's locale or allocation -----------------------------------

struct Text
{
    // Appends to a fixed buffer. Text that does not fit is cut off, and each add leaves a
    // terminating zero within the capacity.
    char *buffer;
    size_t capacity;
    size_t length = 0;

    void add(const char *text)
    {
        while (*text && length + 1 < capacity)
            buffer[length++] = *text++;
        buffer[length] = '\0';
    }
    // Digits come out lowest first and are turned round at the end. The number 7 with two minimum
    // digits is collected as 7, 0 and added as "07".
    void addNumber(unsigned long long value, int minimumDigits = 1, int base = 10)
    {
        char digits[32];
        int count = 0;
        do {
            const int digit = int(value % unsigned(base));
            digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= unsigned(base);
        } while (value && count < 32);
        while (count < minimumDigits && count < 32)
            digits[count++] = '0';
        char reversed[33];
        for (int i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        reversed[count] = '\0';
        add(reversed);
    }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), by integer arithmetic only.
void civilFromDays(long long days, long long &year, unsigned &month, unsigned &day)
{
    // Years are counted from 1 March, which puts the leap day last, in eras of 400 years or 146097
    // days; 719468 is the number of days from 0000-03-01 to 1970-01-01. Day 0 gives era 4,
    // dayOfEra 135080, yearOfEra 369, dayOfYear 306 and monthIndex 10, so day 1, month 1 and year
    // 369 + 1600 + 1 = 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = (long long)yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

const char *signalName(int number)
{
    switch (number) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    default:
        return "signal";
    }
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // An interrupted write is tried again; after another error, such as a full disk, the file
        // stays short.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= size_t(written);
    }
}

int createFile(const char *folder, const char *name)
{
    char path[sizeof(folderPath) + 64];
    Text text{path, sizeof(path)};
    text.add(folder);
    text.add("/");
    text.add(name);
    // O_EXCL accepts only a new file, so nothing already in the folder is overwritten or followed
    // as a link.
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// --- The crash ---------------------------------------------------------------------------------

// The report folder's path in folderPath; false when it cannot be made.
bool makeReportFolder(const Prepared &prepared)
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec;
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a step back: second -1 becomes
    // second 86399 of day -1.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    // The name is in UTC and ends in the process id, as in 2024-01-02_03-04-05_1234. An existing
    // folder of that name makes mkdir fail, and then no report is written.
    Text text{folderPath, sizeof(folderPath)};
    text.add(prepared.reportRoot.c_str());
    text.add("/");
    text.addNumber((unsigned long long)year, 4);
    text.add("-");
    text.addNumber(month, 2);
    text.add("-");
    text.addNumber(day, 2);
    text.add("_");
    text.addNumber((unsigned long long)(secondOfDay / 3600), 2);
    text.add("-");
    text.addNumber((unsigned long long)(secondOfDay / 60 % 60), 2);
    text.add("-");
    text.addNumber((unsigned long long)(secondOfDay % 60), 2);
    text.add("_");
    text.addNumber((unsigned long long)::getpid());
    return ::mkdir(folderPath, 0700) == 0;
}

void writeCrashText(int number, const siginfo_t *info)
{
    const int fd = createFile(folderPath, "crash.txt");
    if (fd < 0)
        return;
    // Large enough for the exception part too: type and text take at most 511 and 1023 characters
    // besides their short labels.
    char line[2048];
    Text text{line, sizeof(line)};
    text.add("signal ");
    text.addNumber((unsigned long long)number);
    text.add(" ");
    text.add(signalName(number));
    text.add("\n");
    // Only a fault has an address; a signal sent by the process (abort) has a sender there instead.
    const bool fault = number != SIGABRT && info && info->si_code > 0;
    // The kernel gives its faults a code above 0, while kill and raise give 0 or less, so a
    // SIGSEGV sent by another process gets no address line.
    if (fault) {
        text.add("address 0x");
        text.addNumber((unsigned long long)(uintptr_t)info->si_addr, 1, 16);
        text.add("\n");
    }
    writeAll(fd, line, text.length);
    if (exceptionType[0]) {
        text.length = 0;
        text.add("exception ");
        text.add(exceptionType);
        text.add("\n");
        if (exceptionWhat[0]) {
            text.add("what ");
            text.add(exceptionWhat);
            text.add("\n");
        }
        writeAll(fd, line, text.length);
    }
    ::close(fd);
}

void writeBacktrace()
{
    const int fd = createFile(folderPath, "backtrace.txt");
    if (fd < 0)
        return;
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    // Writes straight to the descriptor, without allocating (unlike backtrace_symbols).
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
}

void writeProperties(const Prepared &prepared)
{
    const int fd = createFile(folderPath, "properties.json");
    if (fd < 0)
        return;
    writeAll(fd, prepared.properties.data(), prepared.properties.size());
    ::close(fd);
}

void runHelper(const Prepared &prepared)
{
    if (!helperProgram[0] || ::access(helperProgram, X_OK) != 0)
        return;
    // _Fork runs no pthread_atfork handlers, which might wait for a lock the crashed thread holds,
    // and may be called from a signal handler.
    const pid_t child = ::_Fork();
    if (child == 0) {
        // The child inherits a mask in which the fatal signal is blocked, and execve keeps the
        // mask, so without this the helper would start with that signal blocked.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(helperProgram, const_cast<char *const *>(prepared.helperArgv.data()), environ);
        ::_exit(127);
    }
    if (child < 0)
        return;
    const struct timespec pause = {0, 10 * 1000 * 1000};
    // Polls every 10 ms, up to 2000 times, since waitpid has no time limit of its own. A helper
    // still running after that is killed and then reaped.
    for (int waitedMs = 0; waitedMs < helperLimitMs; waitedMs += 10) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child || (done < 0 && errno != EINTR))
            return;
        ::nanosleep(&pause, nullptr);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

void onFatalSignal(int number, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    const pid_t thread = pid_t(::gettid());
    // handling is never set back, so a process writes at most one report. A thread arriving before
    // the next line has stored the id reads 0, which is no thread's id, and waits like the others.
    if (handling.exchange(1) == 0) {
        handlingThread.store(thread);
        Prepared *prepared = published.load();
        if (prepared && makeReportFolder(*prepared)) {
            // The simplest file comes first and the stack walk after the texts: if a later step
            // faults, the files already written remain.
            writeProperties(*prepared);
            writeCrashText(number, info);
            writeBacktrace();
            runHelper(*prepared);
        }
    } else if (handlingThread.load() != thread) {
        // Another thread writes its report; the process ends when that one is done.
        for (;;)
            ::pause();
    }
    // Else the handler itself failed on this thread: no second report, the signal ends the process.
    // The signal's own action now ends the process: raised again, it stays blocked until the handler
    // returns and is then delivered with the default action, before a faulting instruction could run
    // again (or, after a trap, the instructions that follow it).
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    ::raise(number);
    errno = savedErrno;
}

// An uncaught exception: its type and text are kept for the report, then the default ending (abort,
// and so the SIGABRT report) follows. Runs before any signal, where the heap is still sound.
void onTerminate()
{
    // Null when terminate was called without an exception. The rethrow below needs a current
    // exception, so it must stay inside this test.
    if (std::type_info *type = abi::__cxa_current_exception_type()) {
        int status = -1;
        char *demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        const char *name = status == 0 && demangled ? demangled : type->name();
        Text text{exceptionType, sizeof(exceptionType)};
        text.add(name);
        std::free(demangled);
        try {
            throw;
        } catch (const std::exception &exception) {
            Text what{exceptionWhat, sizeof(exceptionWhat)};
            what.add(exception.what());
        } catch (...) {
        }
    }
    // Should the earlier handler return, abort still raises SIGABRT and so brings the report.
    if (previousTerminate && previousTerminate != onTerminate)
        previousTerminate();
    std::abort();
}

void copyInto(char *target, size_t capacity, const QByteArray &text)
{
    Text into{target, capacity};
    into.add(text.constData());
}

// Does all the allocating and JSON work ahead of a crash. It reads setupRoot and the application's
// name and version, so install must fill those first.
Prepared *prepare(const CrashHandler::Contents &contents)
{
    auto *prepared = new Prepared;
    prepared->reportRoot = setupRoot.toStdString();
    QJsonObject properties;
    for (const auto &property : contents.properties)
        properties.insert(property.first, property.second);
    QJsonObject document;
    document.insert(QStringLiteral("application"), QString::fromUtf8(applicationName));
    document.insert(QStringLiteral("version"), QString::fromUtf8(applicationVersion));
    document.insert(QStringLiteral("properties"), properties);
    prepared->properties = QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
    for (const QString &argument : CrashReportHelper::argumentsAfterFolder(contents))
        prepared->helperArguments.push_back(argument.toLocal8Bit().toStdString());
    // These two point at the global buffers and not at copies: folderPath is filled only at crash
    // time, and the helper then gets the finished path.
    prepared->helperArgv.push_back(helperProgram);
    prepared->helperArgv.push_back(folderPath);
    // Pointers are taken only once all arguments are in the vector, as a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (std::string &argument : prepared->helperArguments)
        prepared->helperArgv.push_back(argument.data());
    prepared->helperArgv.push_back(nullptr);
    return prepared;
}

CrashHandler::Contents &currentContents()
{
    static CrashHandler::Contents contents;
    return contents;
}

// Neither retired nor the current contents has a lock, so install, setContents and uninstall must
// not run at the same time.
void publish()
{
    Prepared *previous = published.exchange(prepare(currentContents()));
    if (previous)
        retired.push_back(previous);
}

bool installAlternateStack()
{
    // After a stack overflow the normal stack has no room left for a handler. sigaltstack acts on
    // the calling thread alone.
    stack_t current = {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return true; // the thread has one already (a sanitizer's, for one)
    const size_t size = 256 * 1024;
    alternateStack = std::malloc(size);
    if (!alternateStack)
        return false;
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) != 0) {
        std::free(alternateStack);
        alternateStack = nullptr;
        return false;
    }
    alternateStackOurs = true;
    return true;
}

} // namespace

bool CrashHandler::install(const Setup &setup, QString *errorMessage)
{
    auto fail = [errorMessage](const QString &reason) {
        if (errorMessage)
            *errorMessage = reason;
        return false;
    };
    if (installed.load())
        return fail(QStringLiteral("The crash handler is installed already"));
    if (setup.reportRoot.isEmpty() || !QDir().mkpath(setup.reportRoot))
        return fail(QStringLiteral("The report folder cannot be made: ") + setup.reportRoot);
    setupRoot = QDir(setup.reportRoot).absolutePath().toLocal8Bit();
    // The 64 bytes cover what makeReportFolder appends: 21 characters of separators, date and
    // time, the process id and the terminating zero. The path is therefore never cut off at crash
    // time.
    if (size_t(setupRoot.size()) + 64 >= sizeof(folderPath))
        return fail(QStringLiteral("The report folder's path is too long"));
    copyInto(helperProgram, sizeof(helperProgram), setup.helperProgram.toLocal8Bit());
    copyInto(applicationName, sizeof(applicationName), setup.applicationName.toUtf8());
    copyInto(applicationVersion, sizeof(applicationVersion), setup.version.toUtf8());
    exceptionType[0] = '\0';
    exceptionWhat[0] = '\0';
    // The first backtrace loads the unwinder's library, which must not happen inside the handler.
    void *frames[4];
    ::backtrace(frames, 4);
    if (!installAlternateStack())
        return fail(QStringLiteral("No alternate signal stack: ") + QString::fromLocal8Bit(std::strerror(errno)));
    // Contents and alternate stack are in place before the first signal handler is set, as a crash
    // may come right after it.
    publish();
    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask only the signal being handled is blocked. A different fault inside the
    // handler enters onFatalSignal again on the same thread, which then skips the report and ends
    // the process.
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < handledSignalCount; ++i)
        ::sigaction(handledSignals[i], &action, &previousActions[i]);
    previousTerminate = std::set_terminate(onTerminate);
    installed.store(true);
    return true;
}

// Gives the signals and the terminate handler back before it frees anything, so a later crash does
// not reach deleted contents. It must run on the thread that called install, where the alternate
// stack was set.
void CrashHandler::uninstall()
{
    if (!installed.exchange(false))
        return;
    for (int i = 0; i < handledSignalCount; ++i)
        ::sigaction(handledSignals[i], &previousActions[i], nullptr);
    std::set_terminate(previousTerminate);
    if (alternateStackOurs) {
        // The kernel must stop using the stack before its memory is freed.
        stack_t disable = {};
        disable.ss_flags = SS_DISABLE;
        ::sigaltstack(&disable, nullptr);
        std::free(alternateStack);
        alternateStack = nullptr;
        alternateStackOurs = false;
    }
    delete published.exchange(nullptr);
    for (Prepared *old : retired)
        delete old;
    retired.clear();
}

bool CrashHandler::isInstalled()
{
    return installed.load();
}

// May be called before install: the contents are kept and published there. Once installed, each
// call publishes a full new set, and the former one stays in memory until uninstall.
void CrashHandler::setContents(const Contents &contents)
{
    currentContents() = contents;
    if (installed.load())
        publish();
}
