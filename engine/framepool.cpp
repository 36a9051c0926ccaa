/*
 * Recycles frame memory between the code that fills frames and the holders that show them. take()
 * hands out a kept buffer or allocates one, share() wraps it in an image whose deleter calls
 * give(), and give() keeps or frees it. The lock guards the kept list and the counters, while
 * allocation runs outside it.
 */
#include "engine/framepool.h"

#include <algorithm>

std::shared_ptr<FramePool> FramePool::create(int bound)
{
    // make_shared cannot reach the private constructor; shared ownership is what lets share() use
    // weak_from_this().
    return std::shared_ptr<FramePool>(new FramePool(bound));
}

FramePool::FramePool(int bound)
    : m_bound(std::max(1, bound))
{
}

FramePool::~FramePool()
{
    for (FrameBuffer &buffer : m_kept)
        buffer.free();
}

bool FramePool::take(FrameBuffer &buffer, const QSize &size)
{
    const std::size_t needed = std::size_t(size.width()) * std::size_t(size.height()) * 4;
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Read before allocating: a clear() that runs meanwhile makes the new buffer stale, so
        // give() frees it.
        generation = m_generation;
        // The one given back last is the likeliest to be in the processor's cache still.
        while (!m_kept.empty()) {
            FrameBuffer kept = m_kept.back();
            m_kept.pop_back();
            if (kept.capacityBytes >= needed) {
                buffer = kept;
                break;
            }
            release(kept); // of a smaller frame size than asked now
        }
    }
    buffer.width = size.width();
    buffer.height = size.height();
    if (!buffer.isNull())
        return true;
    if (!buffer.allocate(needed))
        return false;
    buffer.poolGeneration = generation;
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_allocations;
    ++m_live;
    return true;
}

void FramePool::give(FrameBuffer buffer)
{
    if (buffer.isNull())
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // m_live still counts this buffer: with a bound of 3 and 4 alive, it is freed and 3 remain.
    if (buffer.poolGeneration != m_generation || int(m_kept.size()) >= m_bound || m_live > m_bound) {
        release(buffer);
        return;
    }
    m_kept.push_back(buffer);
}

std::shared_ptr<QImage> FramePool::share(FrameBuffer buffer)
{
    // The image holds the pool weakly: a frame still held after its queue is gone frees its buffer.
    const std::weak_ptr<FramePool> pool = weak_from_this();
    auto *image = new QImage(buffer.wrap());
    return std::shared_ptr<QImage>(image, [pool, buffer](QImage *shown) mutable {
        // The image reads the buffer's memory, so it goes before that memory can be reused or
        // freed.
        delete shown;
        if (const std::shared_ptr<FramePool> owner = pool.lock())
            owner->give(buffer);
        else
            buffer.free();
    });
}

void FramePool::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_generation;
    // Buffers out now stay counted in m_live until give() releases them.
    for (FrameBuffer &buffer : m_kept)
        release(buffer);
    m_kept.clear();
}

int FramePool::allocations() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_allocations;
}

int FramePool::liveBuffers() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_live;
}

int FramePool::keptBuffers() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_kept.size());
}

void FramePool::release(FrameBuffer &buffer)
{
    buffer.free();
    --m_live;
}
