#pragma once

#include "engine/audio/audioformat.h"
#include "engine/export/decodedframe.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class DirectFrameStore;
class Document;
class WinEvent;
struct AVFrame;
class audioprocessor;

// What the export job needs of the engine: a render context in export mode and a media processor
// on it that composes the project's frames ahead into its queue and mixes its sound. Behind this
// seam so that the job's thread, states and writers stand on their own, and so that a benchmark or
// a test can feed the job pictures whose content it knows.
//
// Threads: made, used and destroyed on the export thread.
class IExportSource
{
public:
    struct ContextSettings
    {
        QSize outputSize;
        int renderEngine = 9;
        double textScale = 1.0;
        QString watermarkPath;
        double watermarkOpacity = 0.5;
        int watermarkPosition = 9;
        // Where the composer puts the frames the export writes from their decoded pictures; null:
        // every frame is composed.
        std::shared_ptr<DirectFrameStore> directFrames;
    };

    virtual ~IExportSource() = default;

    // The render context that composes the frames at the output size. False when it cannot be made.
    virtual bool createContext(const ContextSettings &settings) = 0;
    // The media processor on that context: its frame queue limit, frame period and audio format.
    virtual bool initialize(Document *document, const QSize &size, int queueLimit, double framePeriodTicks,
                            const audioformat &format) = 0;
    // Starts composing and mixing at this position.
    virtual void seek(qint64 positionTicks) = 0;
    // The composed frame that shows this position (ARGB32 premultiplied at the output size), or null
    // while it is not ready. Valid until the next call.
    virtual std::shared_ptr<QImage> takeFrame(qint64 positionTicks) = 0;
    // The decoded pictures to write in place of the frame takeFrame returned last, when that frame
    // was not composed (its buffer then holds nothing to write); no picture otherwise. Valid until
    // the next takeFrame.
    virtual DecodedFrame directFrame() const { return {}; }
    // Set whenever the source may have a new frame, so that a waiting export wakes at once instead of
    // at its next poll; null when the source has none (the export then polls).
    virtual std::shared_ptr<WinEvent> frameEvent() { return nullptr; }
    // The mixer of the project's sound, delivering signed 16-bit samples; never null once initialised.
    virtual audioprocessor *audioProcessor() = 0;
    // Stops the media processor and its mixer; the context goes with the object.
    virtual void shutdown() = 0;
};

using ExportSourceFactory = std::function<std::unique_ptr<IExportSource>(bool audioOnly)>;
