#pragma once
// Where the project-thumbnail job gets its pictures: a composer of one document at a fixed size
// that is told where to go and then asked, position by position, for the picture there.
//
// Threads: made, used and destroyed on the job's pool thread.

#include <QImage>

#include <cstdint>
#include <memory>

class WinEvent;

class IDocumentFrameSource
{
public:
    virtual ~IDocumentFrameSource() = default;
    // Composing goes on from this position (ticks).
    virtual void seek(std::int64_t position) = 0;
    // The picture at the position, or a null image while it is not ready yet; atEnd tells whether
    // the composer has reached the end of the project.
    virtual QImage frameAt(std::int64_t position, bool &atEnd) = 0;
    // Set whenever a new picture may be ready (the composer's thread sets it after each pass), so
    // that a job that found none waits on it rather than asking again and again. Never null.
    virtual std::shared_ptr<WinEvent> frameEvent() const = 0;
};
