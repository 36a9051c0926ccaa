#pragma once
// The project-thumbnail job's pictures from a media processor of its own: no sound, a queue of
// five, composing in encoding mode at the box size over the composer it is given, one frame per
// thumbnail step ahead of the position the job last sought.
//
// Threads: made, used and destroyed on the job's pool thread; the media processor's frame-cache
// thread composes.

#include "engine/thumbs/idocumentframesource.h"

#include <QSize>

#include <memory>

class Document;
class IFrameComposer;
class mediaprocessor;

class mediaprocessorframesource : public IDocumentFrameSource
{
public:
    static constexpr int QueueLimit = 5;

    mediaprocessorframesource(const std::shared_ptr<IFrameComposer> &composer, Document *document, const QSize &box);
    ~mediaprocessorframesource() override;

    void seek(std::int64_t position) override;
    QImage frameAt(std::int64_t position, bool &atEnd) override;
    std::shared_ptr<WinEvent> frameEvent() const override { return m_frameEvent; }

private:
    const std::shared_ptr<WinEvent> m_frameEvent;
    std::unique_ptr<mediaprocessor> m_processor;
};
