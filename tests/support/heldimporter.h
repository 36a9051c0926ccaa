#pragma once
// The registered media importer, except that one file's import waits until the test releases it: a job
// that imports files stops on that file for as long as the test needs (a progress window to show, a
// cancel to arrive) instead of racing it. Registered in place of the importer before it while it
// lives, and released at the latest when it goes. Header only.
#include "library/imediaimporter.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace kvtest {

class HeldImporter : public IMediaImporter
{
public:
    explicit HeldImporter(const QString &heldPath)
        : HeldImporter([heldPath](const QString &path) { return path == heldPath; })
    {
    }
    // Each file whose path the test's rule picks is held.
    explicit HeldImporter(std::function<bool(const QString &)> isHeld)
        : m_real(IMediaImporter::instance())
        , m_isHeld(std::move(isHeld))
    {
        IMediaImporter::setProvider([this] { return this; });
    }
    ~HeldImporter() override
    {
        release();
        IMediaImporter *real = m_real;
        IMediaImporter::setProvider([real] { return real; });
    }
    HeldImporter(const HeldImporter &) = delete;
    HeldImporter &operator=(const HeldImporter &) = delete;

    bool importMedia(const QString &path, MediaLibraryItem &item, QString &error, QString &warning) override
    {
        if (m_isHeld(path)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_reached = true;
            m_changed.wait(lock, [this] { return m_released; });
        }
        return m_real->importMedia(path, item, error, warning);
    }
    // The held file's import has started and waits.
    bool reached()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    IMediaImporter *m_real = nullptr;
    std::function<bool(const QString &)> m_isHeld;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
};

} // namespace kvtest
