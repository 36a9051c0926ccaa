#pragma once
// Converts the decoded frames a requester will most likely ask for next, on a thread of its own,
// while the decoder works on the frames after them: by the time a decode job delivers a frame its
// premultiplied BGRA copy at the drawn size is ready, and the composing thread only uploads it.
//
// A small queue: the frame being converted and at most one more behind it (Depth). A decode job
// queues the look-ahead frame before it waits for the answer's conversion, so the thread goes from
// one conversion straight to the next while the decoder decodes the frame after both. Queueing a
// third drops the oldest; taking a frame drops every frame queued before it (the requester has
// moved past them); clear drops everything (a seek). A conversion that runs while its frame is
// dropped finishes and is thrown away. The thread lives as long as the converter and is made by
// the first start.
//
// Threads: start, take and clear come from one thread at a time (the reader's decode job, under the
// reader's lock); the conversions run on the converter's own thread. The queue and the results
// change under one lock.

#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/compose/frameconverter.h"

struct AVFrame;

class aheadconverter
{
public:
    using Frame = std::shared_ptr<AVFrame>;
    // Conversions queued at once, the running one included.
    static constexpr int Depth = 2;

    aheadconverter() = default;
    ~aheadconverter();
    aheadconverter(const aheadconverter &) = delete;
    aheadconverter &operator=(const aheadconverter &) = delete;

    // Queues converting source to size (see frameconverter::convert) unless it is queued already.
    void start(const Frame &source, const QSize &size);
    // The conversion of source at size, waited for when it is queued or running; null when it was
    // never queued or was dropped, or when the conversion failed.
    Frame take(const Frame &source, const QSize &size);
    // Drops every queued conversion (the decoder left the frames behind).
    void clear();

private:
    struct Entry
    {
        std::uint64_t id = 0;
        Frame source;
        QSize size;
        Frame result;
        bool done = false;
    };

    void run();
    std::deque<Entry>::iterator findLocked(const Frame &source, const QSize &size);
    std::deque<Entry>::iterator findLocked(std::uint64_t id);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Entry> m_queue;
    std::uint64_t m_lastId = 0;
    bool m_stopping = false;
    // Used by the converter's thread alone.
    frameconverter m_converter;
    std::thread m_thread;
};
