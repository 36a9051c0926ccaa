#include "engine/thumbs/mediaprocessorframesource.h"

#include "engine/mediaprocessor.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/winevent.h"

mediaprocessorframesource::mediaprocessorframesource(const std::shared_ptr<IFrameComposer> &composer,
                                                     Document *document, const QSize &box)
    : m_frameEvent(WinEvent::create())
    , m_processor(std::make_unique<mediaprocessor>(nullptr, mediaprocessor::NoAudio))
{
    // The observer holds its own share of the event: a frame-cache thread let go after a timed-out
    // stop may still set it.
    m_processor->setPassObserver([event = m_frameEvent] { event->set(); });
    // The job takes one frame per thumbnail step, so nothing in between is composed.
    m_processor->setFramePeriod(ThumbGenerator::FrameStepTicks);
    m_processor->initialize(composer, box, QueueLimit, true);
    m_processor->setDocument(document);
}

mediaprocessorframesource::~mediaprocessorframesource()
{
    m_processor->shutdown();
}

void mediaprocessorframesource::seek(std::int64_t position)
{
    m_processor->seekQuietly(position);
}

QImage mediaprocessorframesource::frameAt(std::int64_t position, bool &atEnd)
{
    const std::shared_ptr<QImage> frame = m_processor->takeFrame(position);
    atEnd = m_processor->isAtEnd();
    // The picture wraps the processor's buffer until the next take: the caller copies it.
    return frame ? *frame : QImage();
}
