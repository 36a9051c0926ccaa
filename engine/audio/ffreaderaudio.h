#pragma once

#include "engine/audio/iaudioreader.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

class MediaInputFile;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// The audio reader on FFmpeg: every codec FFmpeg decodes (AAC in MP4 or ADTS, MP3, Opus, Vorbis,
// FLAC, AC-3, PCM ...), delivered as interleaved 32-bit float at the file's own rate and channel
// count whatever the decoder's own sample format.
//
// Media time 0 is the start of the container, as players count it, not the start of the audio
// stream: a file whose sound starts after its picture keeps that offset, and the time before the
// stream's first sample reads as silence.
//
// The format is fixed at open. Streams may change their shape on the way (an MP3 that turns from
// stereo to mono, a FLAC whose frames hold fewer channels than its header says, a new sample rate):
// each decoded frame is read by its own channel count, and one of another shape is remixed and
// resampled to the open format, so a read never reaches past what the decoder gave.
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
    // Reads packets until the decoder gives a frame, and converts it into the pending block: 0 with a
    // block, 1 at the end of the file, E_FAIL on a failed read or decode.
    int decodeNextBlock();
    // The decoded frame as interleaved floats of the open format; false when it gives no samples.
    bool convertFrame();
    bool convertWithResampler();
    // Copies whole sample frames of silence still due and of the pending block; returns the number
    // written.
    int copyPending(int maxFrames, float *destination, std::size_t capacityBytes);
    void dropPendingBlock();
    // Container positioning of a seek; negative on failure.
    int landAtStart();
    int landAt(std::int64_t landingTicks);
    // Gives a newly decoded block its place on the media time line.
    void placeBlock();
    // Lines the pending block up with the next sample to deliver: skips what lies before it and
    // puts silence in front of a block that starts after it.
    void alignBlockToReadPosition();

    std::unique_ptr<MediaInputFile> m_file;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwrContext *m_resampler = nullptr;
    // What the resampler was made for: the shape of the frames that differ from the open format.
    AVChannelLayout m_resamplerLayout{};
    int m_resamplerFormat = -1;
    int m_resamplerRate = 0;
    // The layout frames are delivered in (the stream's at open).
    AVChannelLayout m_outputLayout{};
    int m_streamIndex = -1;
    // The container's start on its own time line, and the place of the stream's first sample on the
    // media time line; 100-ns ticks.
    std::int64_t m_originTicks = 0;
    std::int64_t m_leadTicks = 0;
    bool m_draining = false;    // the end of the file was reached and the decoder told so
    bool m_packetsRead = false; // the demuxer has left the start of the file
    int m_damagedPackets = 0;

    // The pending block: the last decoded frame as interleaved floats of the open format.
    std::vector<float> m_block;
    int m_blockFrames = 0;
    int m_blockRead = -1; // next unread sample frame of the block; -1: no block is pending
    // Sample indexes on the media time line (output rate) of the pending block, of the block after it
    // and of the next sample a read delivers; AV_NOPTS_VALUE when not known.
    std::int64_t m_blockSample = 0;
    std::int64_t m_nextBlockSample = 0;
    std::int64_t m_readSample = 0;
    // Sample frames of silence delivered before the pending block.
    std::int64_t m_silenceFrames = 0;
};
