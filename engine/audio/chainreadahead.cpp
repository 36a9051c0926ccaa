#include "engine/audio/chainreadahead.h"

#include <pthread.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr std::size_t MaxSpareBlocksPerBuffer = 4;

} // namespace

struct chainreadahead::Slot
{
    std::unique_ptr<clipchain> chain;
    std::size_t floats = 0;
    std::deque<Buffer> ready;
    std::vector<Buffer> spare;
    bool filling = false;
    bool held = false;
    // Wanted by the workers: set when the ready buffers fall to RefillAt, cleared at Ahead.
    bool refill = true;
    // The ready buffers the owner waits for in take; 0 when it does not.
    std::size_t awaited = 0;
};

chainreadahead::chainreadahead() = default;

chainreadahead::~chainreadahead()
{
    stop();
}

chainreadahead::Slot *chainreadahead::add(std::unique_ptr<clipchain> chain, int channels)
{
    auto slot = std::make_unique<Slot>();
    slot->chain = std::move(chain);
    slot->floats = std::size_t(clipchain::FramesPerBuffer) * std::size_t(std::max(1, channels));
    Slot *const added = slot.get();
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_slots.push_back(std::move(slot));
    }
    // One worker a chain, up to the limit: the workers outlive the chains that made them start.
    if (m_workers.size() < std::min<std::size_t>(m_slots.size(), MaxWorkers)) {
        // kv-thread-owner: stop, which the destructor calls, joins every worker without a time-out
        m_workers.push_back(std::thread([this] { run(); }));
        pthread_setname_np(m_workers.back().native_handle(), "kv-audio-ahead");
    }
    m_work.notify_one();
    return added;
}

clipchain &chainreadahead::hold(Slot *slot, FilledAhead filledAhead)
{
    clipchain::Blocks again;
    {
        std::unique_lock<std::mutex> locker(m_lock);
        slot->held = true;
        waitUntilIdleLocked(*slot, locker);
        clearAheadLocked(*slot, filledAhead == FilledAhead::Replay ? &again : nullptr);
    }
    if (filledAhead == FilledAhead::Replay)
        slot->chain->replayFirst(std::move(again));
    else
        slot->chain->dropReplay();
    return *slot->chain;
}

void chainreadahead::release(Slot *slot)
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        slot->held = false;
    }
    m_work.notify_one();
}

std::unique_ptr<clipchain> chainreadahead::remove(Slot *slot)
{
    std::unique_ptr<Slot> removed;
    {
        std::unique_lock<std::mutex> locker(m_lock);
        slot->held = true;
        waitUntilIdleLocked(*slot, locker);
        const auto it = std::find_if(m_slots.begin(), m_slots.end(),
                                     [slot](const std::unique_ptr<Slot> &held) { return held.get() == slot; });
        if (it == m_slots.end())
            return nullptr;
        removed = std::move(*it);
        m_slots.erase(it);
    }
    return std::move(removed->chain);
}

chainreadahead::Buffer chainreadahead::take(Slot *slot)
{
    std::unique_lock<std::mutex> locker(m_lock);
    if (slot->ready.empty() && !slot->filling) {
        fillOne(*slot, locker);
        // A worker may have passed the chain over while it was filled here.
        if (slot->refill)
            m_work.notify_one();
    } else if (slot->ready.empty()) {
        // The chain holds the mix back: woken once for several buffers rather than for each. The
        // workers go on filling it (it wants filling up to Ahead), so they come.
        slot->awaited = RefillAt;
        m_ownerWaits = true;
        m_filled.wait(locker, [slot] { return slot->ready.size() >= slot->awaited; });
        m_ownerWaits = false;
        slot->awaited = 0;
    }
    Buffer buffer = std::move(slot->ready.front());
    slot->ready.pop_front();
    if (!slot->refill && slot->ready.size() <= std::size_t(RefillAt)) {
        slot->refill = true;
        m_work.notify_one();
    }
    return buffer;
}

void chainreadahead::giveBack(Slot *slot, Buffer buffer)
{
    // A buffer usually took a block or three; one that took many (a graph that gave nothing while
    // fed) keeps no more of them than that as storage.
    if (buffer.fed.size() > MaxSpareBlocksPerBuffer)
        buffer.fed.resize(MaxSpareBlocksPerBuffer);
    std::lock_guard<std::mutex> locker(m_lock);
    // The buffers in use at once: those ready, the one being filled and the one being mixed.
    if (slot->spare.size() < std::size_t(Ahead) + 2)
        slot->spare.push_back(std::move(buffer));
}

void chainreadahead::stop()
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
    m_workers.clear();
    std::vector<std::unique_ptr<Slot>> dropped;
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_stopping = false;
        dropped.swap(m_slots);
    }
}

void chainreadahead::waitUntilIdle()
{
    std::unique_lock<std::mutex> locker(m_lock);
    m_ownerWaits = true;
    m_filled.wait(locker, [this] { return m_workers.empty() || (!nextToFillLocked() && !anyFillingLocked()); });
    m_ownerWaits = false;
}

void chainreadahead::run()
{
    std::unique_lock<std::mutex> locker(m_lock);
    while (!m_stopping) {
        Slot *slot = nextToFillLocked();
        if (slot)
            fillOne(*slot, locker);
        else
            m_work.wait(locker);
    }
}

chainreadahead::Slot *chainreadahead::nextToFillLocked() const
{
    // The chain with the fewest buffers ready first, so that no chain falls behind the others.
    Slot *next = nullptr;
    for (const std::unique_ptr<Slot> &slot : m_slots) {
        if (slot->filling || slot->held || !slot->refill)
            continue;
        if (!next || slot->ready.size() < next->ready.size())
            next = slot.get();
    }
    return next;
}

bool chainreadahead::anyFillingLocked() const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [](const std::unique_ptr<Slot> &slot) { return slot->filling; });
}

void chainreadahead::fillOne(Slot &slot, std::unique_lock<std::mutex> &lock)
{
    slot.filling = true;
    Buffer buffer;
    if (!slot.spare.empty()) {
        buffer = std::move(slot.spare.back());
        slot.spare.pop_back();
    }
    lock.unlock();
    buffer.samples.assign(slot.floats, 0.0f);
    slot.chain->fill(buffer.samples.data(), buffer.fed);
    lock.lock();
    slot.filling = false;
    slot.ready.push_back(std::move(buffer));
    if (slot.ready.size() >= std::size_t(Ahead))
        slot.refill = false;
    if (m_ownerWaits && slot.ready.size() >= slot.awaited)
        m_filled.notify_all();
}

void chainreadahead::waitUntilIdleLocked(Slot &slot, std::unique_lock<std::mutex> &lock)
{
    m_ownerWaits = true;
    m_filled.wait(lock, [&slot] { return !slot.filling; });
    m_ownerWaits = false;
}

void chainreadahead::clearAheadLocked(Slot &slot, clipchain::Blocks *again)
{
    for (Buffer &buffer : slot.ready) {
        // Dropped blocks stay with the buffer, as storage for its next fill.
        if (again) {
            std::move(buffer.fed.begin(), buffer.fed.end(), std::back_inserter(*again));
            buffer.fed.clear();
        }
        if (slot.spare.size() < std::size_t(Ahead) + 2)
            slot.spare.push_back(std::move(buffer));
    }
    slot.ready.clear();
    slot.refill = true;
}
