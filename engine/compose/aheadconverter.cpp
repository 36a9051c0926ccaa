/*
 * Runs frame conversions on a background thread and hands each result to the requester that asks
 * for the same source and size. start queues an entry and wakes the thread, run converts the
 * oldest unfinished entry with the lock released, and take waits until its entry is done or gone.
 * Both sides wait on one condition variable, so every wake-up goes to all waiters and each checks
 * its own condition.
 */
#include "engine/compose/aheadconverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

aheadconverter::Frame owned(AVFrame *frame)
{
    return aheadconverter::Frame(frame, [](AVFrame *made) { av_frame_free(&made); });
}

} // namespace

aheadconverter::~aheadconverter()
{
    {
        // Set under the lock so that the thread cannot miss it between testing its condition and
        // going to sleep. A conversion already running is finished before the join returns.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::deque<aheadconverter::Entry>::iterator aheadconverter::findLocked(const Frame &source, const QSize &size)
{
    // Sources match by pointer, not by content. The entry's own reference keeps the frame alive,
    // so its address cannot be reused by another frame while it is queued.
    return std::find_if(m_queue.begin(), m_queue.end(),
                        [&](const Entry &entry) { return entry.source == source && entry.size == size; });
}

std::deque<aheadconverter::Entry>::iterator aheadconverter::findLocked(std::uint64_t id)
{
    return std::find_if(m_queue.begin(), m_queue.end(), [&](const Entry &entry) { return entry.id == id; });
}

void aheadconverter::start(const Frame &source, const QSize &size)
{
    if (!source || size.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (findLocked(source, size) != m_queue.end())
            return;
        // Makes room before appending: with two entries queued the older one goes, even if it is
        // being converted.
        while (int(m_queue.size()) >= Depth)
            m_queue.pop_front();
        Entry entry;
        entry.id = ++m_lastId;
        entry.source = source;
        entry.size = size;
        m_queue.push_back(std::move(entry));
        if (!m_thread.joinable())
            // kv-thread-owner: the destructor sets the stop flag and joins the thread without a limit.
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

aheadconverter::Frame aheadconverter::take(const Frame &source, const QSize &size)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (!source)
        return Frame();
    auto found = findLocked(source, size);
    if (found == m_queue.end())
        return Frame();
    // The wait releases the lock and the queue may change meanwhile, which invalidates iterators,
    // so the entry is found again by its id.
    const std::uint64_t id = found->id;
    // The conversion is queued or runs already: waiting for it costs less than converting again
    // beside it.
    m_changed.wait(guard, [&] {
        const auto entry = findLocked(id);
        return m_stopping || entry == m_queue.end() || entry->done;
    });
    found = findLocked(id);
    if (found == m_queue.end() || !found->done)
        return Frame();
    Frame result = found->result;
    // Frames queued before this one are behind the requester now.
    m_queue.erase(m_queue.begin(), found + 1);
    return result;
}

void aheadconverter::clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.clear();
}

void aheadconverter::run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (true) {
        const auto waiting = [this] {
            return std::find_if(m_queue.begin(), m_queue.end(), [](const Entry &entry) { return !entry.done; });
        };
        m_changed.wait(guard, [&] { return m_stopping || waiting() != m_queue.end(); });
        if (m_stopping)
            return;
        const auto entry = waiting();
        const std::uint64_t id = entry->id;
        // Copies, because the entry may be dropped while the lock is released; the shared pointer
        // keeps the source frame valid for the conversion.
        const Frame source = entry->source;
        const QSize size = entry->size;
        guard.unlock();
        AVFrame *made = m_converter.convert(source.get(), size);
        Frame result = made ? owned(made) : Frame();
        guard.lock();
        // The frame may have been dropped meanwhile: then the conversion is thrown away.
        const auto still = findLocked(id);
        if (still != m_queue.end()) {
            still->result = std::move(result);
            // Set for a failed conversion too, with a null result, so that take returns instead of
            // waiting on.
            still->done = true;
        }
        m_changed.notify_all();
    }
}
