#pragma once

#include <QRect>
#include <QtGlobal>

#include <map>
#include <memory>
#include <mutex>

struct AVFrame;

// Decoded pictures an export writes as they are, in place of composed frames. Where a frame shows
// one video clip whole and untouched at the output's size and colours, or a plain dissolve between
// two such clips, the composing thread leaves the frame-cache buffer as it is and puts the decoded
// sample (or the two) here under the frame's position; the export thread, having taken that buffer
// from the queue, takes the samples and scales their shown part straight into the encoder's frame
// (a dissolve's two mixed there): no upload, composing or read-back.
//
// The sample goes in before its buffer is queued, and the queue's lock orders the two threads, so
// the export thread finds it whenever it takes the buffer of that position. A position composed
// the usual way takes out what an earlier pass put there; taking a position drops every earlier
// one (the queue skipped them), so the store holds no more than the frames queued ahead.
//
// Threads: any; one lock.
class DirectFrameStore
{
public:
    struct Picture
    {
        // The sample as the decoder pool delivered it; the decoded planes are frameconverter's
        // decodedSource of it, held as long as the sample is.
        std::shared_ptr<AVFrame> sample;
        // The part of the decoded picture, in its pixels, that fills the frame.
        QRect shown;
        // Inside a dissolve, the sample of the clip it enters (null otherwise) and how far it has gone.
        std::shared_ptr<AVFrame> incoming;
        float progress = 0.0f;
    };

    void put(qint64 position, Picture picture);
    void forget(qint64 position);
    // The picture put at the position, or none; forgets it and every earlier position.
    Picture take(qint64 position);
    void clear();
    int size() const;

private:
    mutable std::mutex m_lock;
    std::map<qint64, Picture> m_pictures;
};
