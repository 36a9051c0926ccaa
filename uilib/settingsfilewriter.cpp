#include "uilib/settingsfilewriter.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

// Shared with the thread, which may outlive its writer when the disk holds it past the exit's wait.
struct SettingsFileWriter::State
{
    QString fileName;
    QSettings::Format format = QSettings::IniFormat;
    std::mutex mutex;
    std::condition_variable wake;
    quint64 asked = 0;
    quint64 finished = 0;
    bool stopping = false;
    Written written; // cleared under the lock when the writer goes

    void run();
    bool syncFile() const;
};

namespace {

const char *statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::AccessError:
        return "the file or its folder cannot be written";
    case QSettings::FormatError:
        return "the file on disk cannot be read";
    case QSettings::NoError:
        break;
    }
    return "no error";
}

} // namespace

bool SettingsFileWriter::State::syncFile() const
{
    // A fresh object each time: its status tells this sync alone (a QSettings keeps its first error).
    // Qt syncs a new object as it loads it; the call below does not rest on that.
    QSettings file(fileName, format);
    file.sync();
    if (file.status() == QSettings::NoError)
        return true;
    qWarning("Settings not written to %s: %s", qPrintable(fileName), statusText(file.status()));
    return false;
}

void SettingsFileWriter::State::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return finished != asked || stopping; });
        if (finished == asked)
            return;
        const quint64 ticket = asked;
        lock.unlock();
        const bool ok = syncFile();
        lock.lock();
        finished = ticket;
        // Under the lock, so that a writer going away is never told after its destructor cleared it.
        if (written)
            written(ok);
    }
}

SettingsFileWriter::SettingsFileWriter(const QString &fileName, QSettings::Format format, Written written)
    : m_state(std::make_shared<State>())
{
    m_state->fileName = fileName;
    m_state->format = format;
    m_state->written = std::move(written);
    std::shared_ptr<State> state = m_state;
    m_thread.reset(QThread::create([state] { state->run(); }));
    m_thread->setObjectName(QStringLiteral("settings file"));
    m_thread->start();
}

SettingsFileWriter::~SettingsFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stopping = true;
        m_state->written = nullptr;
    }
    m_state->wake.notify_all();
    if (m_thread->wait(ExitWaitMs))
        return;
    qWarning("Settings file %s: still being written after %d ms; the last changes may be missing from it",
             qPrintable(m_state->fileName), ExitWaitMs);
    // The thread holds its state; the object is left to it, as destroying a running thread aborts.
    QThread *running = m_thread.release();
    QObject::connect(running, &QThread::finished, running, &QObject::deleteLater);
}

void SettingsFileWriter::requestSync()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ++m_state->asked;
    }
    m_state->wake.notify_one();
}
