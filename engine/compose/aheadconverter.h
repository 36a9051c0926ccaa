#pragma once
// Converts the decoded frame a requester will most likely ask for next, on a thread of its own,
// while the decoder works on the frame after it: by the time a decode job delivers that frame its
// premultiplied BGRA copy at the drawn size is ready, and the composing thread only uploads it.
//
// One conversion at a time: starting another replaces the one waiting (a running one finishes and
// is dropped when it no longer matches). The thread lives as long as the converter and is made by
// the first start.
//
// Threads: start and take come from one thread at a time (the reader's decode job, under the
// reader's lock); the conversion runs on the converter's own thread. The requested frame, its size
// and the result change together under one lock.

#include <QSize>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/compose/frameconverter.h"

struct AVFrame;

class aheadconverter
{
public:
    using Frame = std::shared_ptr<AVFrame>;

    aheadconverter() = default;
    ~aheadconverter();
    aheadconverter(const aheadconverter &) = delete;
    aheadconverter &operator=(const aheadconverter &) = delete;

    // Begins converting source to size (see frameconverter::convert) unless that is under way or
    // done already.
    void start(const Frame &source, const QSize &size);
    // The conversion of source at size, waited for when it is running; null when another frame or
    // size was asked for last, or when the conversion failed.
    Frame take(const Frame &source, const QSize &size);

private:
    void run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    Frame m_source;
    QSize m_size;
    Frame m_result;
    bool m_pending = false;
    bool m_stopping = false;
    // Used by the converter's thread alone.
    frameconverter m_converter;
    std::thread m_thread;
};
