#pragma once

#include "engine/export/directframestore.h"
#include "engine/export/iexportsource.h"

#include <functional>
#include <memory>

class IFrameComposer;
class mediaprocessor;

// The engine's own source of an export: a media processor in export mode (frames composed ahead
// into its queue, sound from its audio processor delivering signed 16-bit samples) over a composer
// made for the export's render context.
//
// The composer comes from the factory that the layer building render-context composers registers;
// without one a video export fails up front with the context error instead of writing a file
// without its picture. An "mp3" export needs no composer.
//
// Threads: the export thread makes, drives and destroys it; the media processor composes on its
// frame-cache thread and mixes on its audio processor's thread, handing both over through queues.
class exportsource : public IExportSource
{
public:
    using ComposerFactory = std::function<std::shared_ptr<IFrameComposer>(const ContextSettings &settings)>;

    // directFrames: frames that need no composing are written from their decoded pictures
    // (DirectFrame); off, every frame is composed.
    explicit exportsource(bool audioOnly, bool directFrames = true);
    ~exportsource() override;

    static std::unique_ptr<IExportSource> create(bool audioOnly);
    // Any thread; a null factory removes it.
    static void setComposerFactory(ComposerFactory factory);

    bool createContext(const ContextSettings &settings) override;
    bool initialize(Document *document, const QSize &size, int queueLimit, double framePeriodTicks,
                    const audioformat &format) override;
    void seek(qint64 positionTicks) override;
    std::shared_ptr<QImage> takeFrame(qint64 positionTicks) override;
    DecodedFrame directFrame() const override;
    std::shared_ptr<WinEvent> frameEvent() override { return m_frameEvent; }
    audioprocessor *audioProcessor() override;
    void shutdown() override;

private:
    const bool m_audioOnly;
    std::shared_ptr<IFrameComposer> m_composer;
    std::unique_ptr<mediaprocessor> m_processor;
    const std::shared_ptr<DirectFrameStore> m_directFrames;
    // The decoded pictures of the frame taken last, when it was not composed.
    DirectFrameStore::Picture m_directPicture;
    // Set by the frame-cache thread after each pass, each of which composes at most one frame.
    const std::shared_ptr<WinEvent> m_frameEvent;
};
