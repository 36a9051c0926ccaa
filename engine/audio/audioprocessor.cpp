#include "engine/audio/audioprocessor.h"

#include "document/document.h"
#include "engine/audio/audiomixer.h"

#include <atomic>
#include <deque>
#include <limits>
#include <mutex>
#include <shared_mutex>

namespace {

constexpr std::int64_t NoSeek = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t TicksPerSecond = 10000000;
constexpr int EventTimeoutMs = 1000;

} // namespace

struct audioprocessor::Shared
{
    explicit Shared(bool sixteenBit)
        : sixteenBitOutput(sixteenBit)
    {
    }

    const bool sixteenBitOutput;

    // Settings, under settingsLock. The locks are the standard library's, whose ordering
    // ThreadSanitizer sees; Qt's lock inside libQt5Core when contended, out of its sight.
    mutable std::shared_mutex settingsLock;
    Document *document = nullptr;
    QString soloClipUuid;
    bool soloWholeMedia = false;
    audioformat requestedFormat;
    bool formatPending = false;
    audioformat mixingFormat = audioformat::floatFormat(2, 3, 48000);

    // Held by the mixing thread while it reads a document; setDocument takes it once to know that the
    // thread is done with the previous one.
    std::mutex documentUse;

    // The queue, under queueMutex. A restart raises the generation, so a buffer begun before it is
    // not queued after it.
    mutable std::mutex queueMutex;
    std::deque<audiosamplePtr> queue;
    std::uint64_t generation = 0;

    std::atomic<std::int64_t> pendingSeekTicks{NoSeek};
    std::atomic<bool> running{false};
    std::atomic<std::int64_t> productionTicks{0};

    std::shared_ptr<WinEvent> changed = WinEvent::create();
    std::shared_ptr<WinEvent> produce = WinEvent::create();
    std::shared_ptr<WinEvent> queued = WinEvent::create();

    void clearQueue()
    {
        std::lock_guard<std::mutex> locker(queueMutex);
        queue.clear();
        ++generation;
    }
};

audioprocessor::audioprocessor(QObject *parent, bool sixteenBitOutput)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>(sixteenBitOutput))
    , m_thread("kv-audio-mix")
{
}

audioprocessor::~audioprocessor()
{
    stop();
}

void audioprocessor::setDocument(Document *document)
{
    {
        std::unique_lock<std::shared_mutex> locker(m_shared->settingsLock);
        m_shared->document = document;
    }
    // The thread compares the document before each buffer under this lock: once it is free the old
    // document is out of its hands.
    m_shared->documentUse.lock();
    m_shared->documentUse.unlock();
    m_shared->changed->set();
}

void audioprocessor::setSoloClip(const QString &clipUuid, bool wholeMedia)
{
    {
        std::unique_lock<std::shared_mutex> locker(m_shared->settingsLock);
        if (clipUuid != m_shared->soloClipUuid || wholeMedia != m_shared->soloWholeMedia) {
            m_shared->soloClipUuid = clipUuid;
            m_shared->soloWholeMedia = wholeMedia;
        }
    }
    m_shared->changed->set();
}

void audioprocessor::clearSoloClip()
{
    {
        std::unique_lock<std::shared_mutex> locker(m_shared->settingsLock);
        m_shared->soloClipUuid.clear();
    }
    m_shared->changed->set();
}

bool audioprocessor::setFormat(const audioformat &format)
{
    {
        std::unique_lock<std::shared_mutex> locker(m_shared->settingsLock);
        m_shared->requestedFormat = format;
        m_shared->requestedFormat.sampleType = audioformat::FloatSamples;
        m_shared->formatPending = true;
    }
    m_shared->changed->set();
    return true;
}

audioformat audioprocessor::format() const
{
    std::shared_lock<std::shared_mutex> locker(m_shared->settingsLock);
    return m_shared->mixingFormat;
}

void audioprocessor::startThread(std::int64_t positionTicks)
{
    {
        std::shared_lock<std::shared_mutex> locker(m_shared->settingsLock);
        if (!m_shared->document)
            return;
    }
    {
        std::lock_guard<std::mutex> locker(m_shared->queueMutex);
        m_shared->queue.clear();
        ++m_shared->generation;
        m_shared->pendingSeekTicks.store(positionTicks);
    }
    m_shared->running.store(true);
    if (!m_thread.isRunning()) {
        const std::shared_ptr<Shared> shared = m_shared;
        m_thread.start([shared](const std::shared_ptr<WinEvent> &stopEvent) { mixThread(shared, stopEvent); });
    } else {
        m_shared->produce->set();
    }
}

bool audioprocessor::takeBuffer(audiosamplePtr &sample)
{
    {
        std::lock_guard<std::mutex> locker(m_shared->queueMutex);
        if (m_shared->queue.empty())
            return false;
        sample = std::move(m_shared->queue.front());
        m_shared->queue.pop_front();
    }
    // Room in the queue: the thread makes the next buffer now rather than at its next time-out.
    m_shared->produce->set();
    return true;
}

bool audioprocessor::finished() const
{
    std::shared_lock<std::shared_mutex> locker(m_shared->settingsLock);
    if (!m_shared->document)
        return true;
    return m_shared->productionTicks.load() >= audiomixer::soundEnd(m_shared->document).ticks();
}

void audioprocessor::stop()
{
    m_thread.stop(StopTimeoutMs);
}

std::shared_ptr<WinEvent> audioprocessor::bufferQueuedEvent() const
{
    return m_shared->queued;
}

int audioprocessor::queuedBuffers() const
{
    std::lock_guard<std::mutex> locker(m_shared->queueMutex);
    return static_cast<int>(m_shared->queue.size());
}

std::int64_t audioprocessor::productionPositionTicks() const
{
    return m_shared->productionTicks.load();
}

void audioprocessor::mixThread(const std::shared_ptr<Shared> &shared, const std::shared_ptr<WinEvent> &stopEvent)
{
    audiomixer mixer(shared->sixteenBitOutput);
    Document *document = nullptr;
    QString soloClipUuid;
    bool soloWholeMedia = false;
    // The production position: the start position plus the frames mixed since.
    std::int64_t startTicks = 0;
    std::int64_t framesSinceStart = 0;
    auto position = [&]() { return startTicks + framesSinceStart * TicksPerSecond / mixer.format().sampleRate; };

    // Takes over the settings; true when what was mixed so far no longer holds.
    auto takeSettings = [&]() {
        bool formatChanged = false;
        bool soloChanged = false;
        Document *previous = document;
        {
            std::unique_lock<std::shared_mutex> locker(shared->settingsLock);
            document = shared->document;
            if (shared->soloClipUuid != soloClipUuid || shared->soloWholeMedia != soloWholeMedia) {
                soloClipUuid = shared->soloClipUuid;
                soloWholeMedia = shared->soloWholeMedia;
                soloChanged = true;
            }
            if (shared->formatPending) {
                const audioformat &requested = shared->requestedFormat;
                shared->mixingFormat =
                    audioformat::floatFormat(requested.channels, requested.channelLayout, requested.sampleRate);
                shared->formatPending = false;
                formatChanged = shared->mixingFormat != mixer.format();
                if (formatChanged) {
                    // The position so far stays; counting goes on at the new rate.
                    startTicks = position();
                    framesSinceStart = 0;
                    mixer.setFormat(shared->mixingFormat);
                }
            }
        }
        return formatChanged || soloChanged || document != previous;
    };

    shared->changed->set();
    WinEvent *const events[] = {stopEvent.get(), shared->changed.get(), shared->produce.get()};
    for (;;) {
        const int woken = WinEvent::waitForAny(events, 3, EventTimeoutMs);
        if (woken == 0)
            break;
        if (woken == WinEvent::WaitTimeout)
            continue;
        if (woken == 1 && takeSettings()) {
            shared->clearQueue();
            mixer.clearChains();
        }

        // The start position and the queue's generation are read together, under the queue mutex
        // that a restart also takes: a buffer begun before a restart is never queued after it.
        std::uint64_t generation = 0;
        bool full = false;
        {
            std::lock_guard<std::mutex> locker(shared->queueMutex);
            const std::int64_t seek = shared->pendingSeekTicks.exchange(NoSeek);
            if (seek != NoSeek) {
                startTicks = seek;
                framesSinceStart = 0;
                mixer.seeked();
                shared->queue.clear();
            }
            generation = shared->generation;
            // Full: the next take (or restart) signals the produce event.
            full = shared->queue.size() > std::size_t(MaxQueuedBeforeWaiting);
        }
        shared->productionTicks.store(position());
        if (!shared->running.load() || full)
            continue;

        {
            std::lock_guard<std::mutex> use(shared->documentUse);
            if (stopEvent->isSet())
                break;
            bool documentChanged = false;
            {
                std::shared_lock<std::shared_mutex> locker(shared->settingsLock);
                documentChanged = shared->document != document;
            }
            if (documentChanged) {
                shared->changed->set(); // taken over at the top of the loop
                continue;
            }
            if (!document)
                continue; // waits for the next event
            audiosamplePtr sample = mixer.mix(document, Time(position()), soloClipUuid, soloWholeMedia);
            if (sample) {
                std::lock_guard<std::mutex> locker(shared->queueMutex);
                if (shared->generation == generation) {
                    shared->queue.push_back(std::move(sample));
                    shared->queued->set();
                }
            }
        }
        framesSinceStart += audiomixer::FramesPerBuffer;
        shared->productionTicks.store(position());
        shared->produce->set();
    }
}
