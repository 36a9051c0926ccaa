#pragma once

#include "engine/audio/iaudioreader.h"

#include <memory>

class MediaInputFile;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// The audio reader on FFmpeg: every codec FFmpeg decodes (AAC in MP4 or ADTS, MP3, Opus, Vorbis,
// FLAC, AC-3, PCM ...), delivered as interleaved 32-bit float at the file's own rate and channel
// count whatever the decoder's own sample format.
//
// A seek lands the container 0.1 s before the position (at 0 for positions below that) so that the
// decoder has primed its overlap by the time it reaches the position, then decodes forward to the
// frame that holds it.
//
// Used by one thread at a time (see IAudioReader).
class ffreaderaudio : public IAudioReader
{
public:
    ffreaderaudio();
    ~ffreaderaudio() override;

    int open(const QString &path) override;
    void close() override;
    int read(int maxFrames, void *destination, std::size_t capacityBytes, int *framesRead) override;
    int seek(std::int64_t positionTicks) override;

private:
    // Steps of open; negative on failure.
    int openFile();
    int openDecoder();
    // Frees every FFmpeg object, keeping the path.
    void releaseObjects();
    // Reads packets until the decoder gives a frame: 0 with a frame, 1 at the end of the file, E_FAIL
    // on a failed read or decode.
    int decodeNextFrame();
    // Copies whole sample frames of the pending decoded frame; returns the number written.
    int copyPendingSamples(int maxFrames, float *destination, std::size_t capacityBytes);
    void dropPendingFrame();
    // Container positioning of a seek; negative on failure.
    int landAtStart();
    int landAt(std::int64_t landingTicks);
    // Gives a newly decoded frame its place on the media time line.
    void placeDecodedFrame();
    // The pending frame's place on the media time line (100-ns ticks); AV_NOPTS_VALUE when unknown.
    std::int64_t frameStartTicks() const;
    std::int64_t frameEndTicks(std::int64_t startTicks) const;

    std::unique_ptr<MediaInputFile> m_file;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    int m_nextSample = -1; // -1: no decoded frame is pending
    int m_streamIndex = -1;
    std::int64_t m_streamStartTicks = 0;
    bool m_draining = false;    // the end of the file was reached and the decoder told so
    bool m_packetsRead = false; // the demuxer has left the start of the file
    // Sample index on the media time line of the pending frame and of the frame after it; the
    // smallest 64-bit value (AV_NOPTS_VALUE) when not known.
    std::int64_t m_frameSample = 0;
    std::int64_t m_nextFrameSample = 0;
    int m_damagedPackets = 0;
};
