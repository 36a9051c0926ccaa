#pragma once

#include "engine/export/iexportsource.h"

#include <memory>

// The engine's own source of an export: the project's sound from an audio processor in encoding
// mode (signed 16-bit output) and, for a video export, the composed frames.
//
// Threads: the export thread makes, drives and destroys it; the audio processor mixes on its own
// thread and hands buffers over through its queue.
class exportsource : public IExportSource
{
public:
    explicit exportsource(bool audioOnly);
    ~exportsource() override;

    static std::unique_ptr<IExportSource> create(bool audioOnly);

    bool createContext(const ContextSettings &settings) override;
    bool initialize(Document *document, const QSize &size, int queueLimit, qint64 framePeriodTicks,
                    const audioformat &format) override;
    void seek(qint64 positionTicks) override;
    std::shared_ptr<QImage> takeFrame(qint64 positionTicks) override;
    audioprocessor *audioProcessor() override { return m_audio.get(); }
    void shutdown() override;

private:
    const bool m_audioOnly;
    std::unique_ptr<audioprocessor> m_audio;
};
