#pragma once

#include "engine/audio/audioformat.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>

// A decoder of the first audio stream of one media file into interleaved PCM sample frames, which can
// be repositioned at any time. The mixer keeps one per audible clip and pulls frames from it into the
// clip's filter graph.
//
// Results: 0 (S_OK) means frames may have been delivered and more follow; 1 (S_FALSE) means the end of
// the stream was reached (this call may still have delivered frames); a negative value is a failure,
// after which the caller plays silence in place of the frames the reader could not give.
//
// Calling order: open, then any number of seek requests, seeks and reads, then close or destruction.
// One thread at a time uses a reader (the mixing thread); it holds no locks. setSeekPosition only
// records the position, so a seek asked for while a clip chain is built runs at the next read, on the
// reading thread.
class IAudioReader
{
public:
    enum : int { NoPendingSeek = -1 };

    IAudioReader() = default;
    IAudioReader(const IAudioReader &) = delete;
    IAudioReader &operator=(const IAudioReader &) = delete;
    virtual ~IAudioReader() = default;

    // Stores the path, opens the file, selects its first audio stream and fills format and duration.
    // Non-negative on success.
    virtual int open(const QString &path) = 0;
    // Releases every decoder object and forgets the path; the reader may be opened again.
    virtual void close() = 0;
    // Writes at most maxFrames whole sample frames in format() to destination, never more than
    // capacityBytes bytes, and reports in framesRead how many it wrote.
    virtual int read(int maxFrames, void *destination, std::size_t capacityBytes, int *framesRead) = 0;
    // Positions the reader so that the next read starts at the sample frame of this media time
    // (100-ns ticks).
    virtual int seek(std::int64_t positionTicks) = 0;

    audioformat format() const { return m_format; }
    bool isOpened() const { return m_opened; }
    bool hasAudio() const { return m_hasAudio; }
    // A seek still waiting for the next read will leave the end, so the reader is not at it.
    bool isEndOfStream() const { return m_endOfStream && m_pendingSeekTicks.load() == NoPendingSeek; }
    std::int64_t durationTicks() const { return m_durationTicks; }
    QString fileName() const { return m_path; }
    // The seek runs at the next read. A new reader starts with a pending seek to 0, so its first read
    // begins at the start of the file.
    void setSeekPosition(std::int64_t positionTicks) { m_pendingSeekTicks.store(positionTicks); }

protected:
    // Runs the pending seek, if any; negative when the seek failed, otherwise its result (or 0 when
    // nothing was pending).
    int performPendingSeek();

    std::atomic<std::int64_t> m_pendingSeekTicks{0};
    QString m_path;
    bool m_opened = false;
    bool m_hasAudio = false;
    audioformat m_format;
    std::int64_t m_durationTicks = 0;
    bool m_endOfStream = false;
};
