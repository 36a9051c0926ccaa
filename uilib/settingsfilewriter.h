#pragma once

#include <QSettings>
#include <QString>

#include <functional>
#include <memory>

class QThread;

// Writes a settings file on a thread of its own. Every QSettings of the process on one file shares
// one in-memory state, so a QSettings that this thread makes on the file for each sync writes what
// any other object of the process has set there: a burst of writes asked for while a sync runs gives
// one more sync, not one each. Qt's sync takes the file's lock file, writes a temporary and renames
// it over the file, each step waiting for the disk; done here, the thread that wrote the values never
// waits for the disk. The file is rewritten whole or not at all, as by Qt on any thread.
class SettingsFileWriter
{
public:
    // Told on the writer's thread after each sync, with whether the file was written; a failure is
    // also logged with the file's name.
    using Written = std::function<void(bool ok)>;

    SettingsFileWriter(const QString &fileName, QSettings::Format format, Written written);
    // Finishes the syncs asked for so far, waiting at most ExitWaitMs for them; a writer still in
    // the disk after that is logged and left to end on its own, and nothing is told any more.
    ~SettingsFileWriter();

    SettingsFileWriter(const SettingsFileWriter &) = delete;
    SettingsFileWriter &operator=(const SettingsFileWriter &) = delete;

    // Any thread: asks for a sync of everything set so far. Returns at once.
    void requestSync();

    static constexpr int ExitWaitMs = 5000;

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
};
