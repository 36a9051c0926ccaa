#pragma once
// The process's crash handler: when the program dies of a fatal signal (a bad access, an abort, an
// uncaught exception, an illegal instruction or arithmetic fault) it leaves a report folder in the
// report root and lets the signal end the process as it would have.
//
// A report folder, named by the UTC time and the process id ("2026-12-16_08-15-00_1234"), holds:
//   properties.json  {"application", "version", "properties": {name: value}} as last set
//   crash.txt        "signal <number> <name>", "address 0x<hex>", and for an uncaught exception
//                    "exception <type>" and "what <text>"
//   backtrace.txt    the crashing thread's frames
// and, written by the helper program started with a fixed argument vector (no shell): a copy of each
// attached file with attachments.json naming them, and the screenshot of the program's own windows.
//
// The handler runs inside a process that may have corrupted its heap, so it only makes calls that are
// safe in a signal handler: everything it writes is serialised when it is set (setContents), the
// folder name is formatted by hand, the backtrace machinery is loaded at install, the helper is
// started with _Fork and execve, and the handler runs on an alternate stack (installed for the thread
// that calls install, normally the GUI thread) so that a stack overflow can be reported too.
//
// install, setContents and uninstall: one thread at a time (the GUI thread). The handler: any thread;
// a second crash while a report is written waits for that report.

#include <QList>
#include <QPair>
#include <QString>

class CrashHandler
{
public:
    struct Setup
    {
        // The folder that receives one folder per report; made at install when missing.
        QString reportRoot;
        // The helper program (copies, screenshot); a missing one leaves reports without them.
        QString helperProgram;
        QString applicationName;
        QString version;
    };

    enum class Screenshot { None, Png, Jpeg };

    // What every report carries besides the crash itself.
    struct Contents
    {
        QList<QPair<QString, QString>> properties; // name, value, in report order
        QList<QPair<QString, QString>> files;      // description, path, in report order
        Screenshot screenshot = Screenshot::None;
        int jpegQuality = 75;
    };

    // True when the handlers are in place; else the reason is in errorMessage.
    static bool install(const Setup &setup, QString *errorMessage = nullptr);
    // Puts back the handlers that were in force before install.
    static void uninstall();
    static bool isInstalled();
    // Replaces what the reports carry (before install too); serialised now.
    static void setContents(const Contents &contents);
};
