#pragma once

#include "engine/framebuffer.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <mutex>
#include <vector>

// The frame buffers of one frame queue, kept for the next frames once they were shown or dropped:
// a frame is read back into memory written before, instead of a fresh block whose every page
// faults in on the first write (a 960x540 frame is 500 pages). The pool keeps at most `bound`
// buffers: one taken while that many are alive still comes (composing never waits for a holder),
// and is freed when it comes back.
//
// A shown frame travels as an image over its buffer (share()); the buffer comes back when the last
// holder of that image lets it go, never while a painter may still read it.
//
// Threads: any; the pool's lock is taken inside the frame queue's locks and calls nothing out.
class FramePool : public std::enable_shared_from_this<FramePool>
{
public:
    static std::shared_ptr<FramePool> create(int bound);
    ~FramePool();
    FramePool(const FramePool &) = delete;
    FramePool &operator=(const FramePool &) = delete;

    // A buffer of the size, one the pool keeps when there is one; false when memory cannot be had.
    bool take(FrameBuffer &buffer, const QSize &size);
    // Back to the kept buffers, or freed when the pool keeps its bound already or was cleared since
    // the buffer was taken.
    void give(FrameBuffer buffer);
    // An image over the buffer, without a copy, that gives the buffer back once nobody holds it.
    std::shared_ptr<QImage> share(FrameBuffer buffer);
    // Frees the kept buffers; those out now are freed as they come back.
    void clear();

    int bound() const { return m_bound; }
    // Blocks allocated since the pool was made.
    int allocations() const;
    // Buffers allocated and not freed: kept, queued, shown or being written.
    int liveBuffers() const;
    int keptBuffers() const;

private:
    explicit FramePool(int bound);
    // Under the lock.
    void release(FrameBuffer &buffer);

    const int m_bound;
    mutable std::mutex m_lock;
    std::vector<FrameBuffer> m_kept;
    int m_allocations = 0;
    int m_live = 0;
    // Counts clear(): a buffer taken before the last clear is freed when it comes back.
    int m_generation = 0;
};
