#pragma once

#include "engine/audio/audioformat.h"
#include "engine/audio/audiosample.h"
#include "engine/audio/iaudiobuffersource.h"
#include "engine/enginethread.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class Document;

// The sound of a project: on a thread of its own, the mix of every clip heard at the production
// position into buffers of 1024 sample frames (audiomixer), kept in a short queue ahead of playback.
// The player's output and the export take buffers from the queue, oldest first; the player's
// processor delivers 32-bit float, the export's (16-bit output) signed 16-bit samples.
//
// Each buffer is stamped with the project time it starts at. That time is counted in sample frames
// from the last start position, so the sound never drifts from the picture however long it plays.
//
// Threads. Every public operation may be called from any thread. m_shared holds what the mixing
// thread and the callers share: the settings (document, solo clip, requested and mixing formats)
// under its read-write lock, the queue under its mutex, the pending start position exchanged
// atomically (the smallest 64-bit value meaning none), and the events. The mixing thread alone owns
// its audiomixer (scene, clip chains, readers, graphs, scratch blocks, ducking) and the production
// position. The thread holds its own share of m_shared, so a stop that times out never frees what
// the thread still uses.
class audioprocessor : public QObject, public IAudioBufferSource
{
    Q_OBJECT
public:
    // Made while 20 or fewer wait (at most 21 queued, about 448 ms at 48 kHz).
    static constexpr int MaxQueuedBeforeWaiting = 20;
    static constexpr int StopTimeoutMs = 4000;

    explicit audioprocessor(QObject *parent = nullptr, bool sixteenBitOutput = false);
    ~audioprocessor() override;

    // The document whose sound is mixed. When this returns the mixing thread no longer uses the
    // previous document, so it may be deleted.
    void setDocument(Document *document);
    // Only this clip sounds; with wholeMedia over its whole untrimmed media range.
    void setSoloClip(const QString &clipUuid, bool wholeMedia);
    void clearSoloClip();
    // The format of the output or the encoder; the mix is float whatever the format says. Always true.
    bool setFormat(const audioformat &format);
    // The mixing format.
    audioformat format() const;

    // Starts (the first time) or restarts the mix at this project time: the queue is emptied and the
    // next buffer starts there. Does nothing without a document.
    void startThread(std::int64_t positionTicks);
    // The oldest buffer, handed over to the caller; false when the queue is empty.
    bool takeBuffer(audiosamplePtr &sample) override;
    // True without a document, or when the production position reached the end of the picture (of
    // the sound, in a project without a picture).
    bool finished() const;
    // Ends the mixing thread, waiting up to 4 s.
    void stop();

    // Set (auto-reset) each time a buffer joins the queue, so a consumer that found the queue empty
    // can wait for the next one instead of polling.
    std::shared_ptr<WinEvent> bufferQueuedEvent() const;
    int queuedBuffers() const;
    // The project time of the next buffer to be made.
    std::int64_t productionPositionTicks() const;

private:
    struct Shared;
    static void mixThread(const std::shared_ptr<Shared> &shared, const std::shared_ptr<WinEvent> &stopEvent);

    std::shared_ptr<Shared> m_shared;
    EngineThread m_thread;
};
