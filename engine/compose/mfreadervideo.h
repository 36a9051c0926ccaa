#pragma once
// Decodes the video stream of one media file with FFmpeg and keeps the decoded frame that answers
// the latest requested position.
//
// Users: the decoder pool of a render context and the video layer (asynchronous requests, one
// running decode job at a time per reader), the reverse-video producer, the thumbnail jobs and the
// media importer (sequential reads on their own thread).
//
// Two paths, chosen by the hardware device handed in (mfvideohelper2::dxgiDeviceManager):
// * with a VA-API device (decoder engine "11"), unless software decoding is asked for, the render
//   node decodes and the job reads each surface back into memory (nv12); when the driver refuses
//   the stream the decoder runs on the CPU instead;
// * without one (decoder engine "9"), frames are decoded on the CPU in the decoder's own format
//   (yuv420p, yuvj422p ...).
// Either way the composing thread receives frames in memory (AVFrame references) and hands them to
// mfvideohelper2, which makes textures of them. A requester that names the size it draws into
// (setDrawBound) gets the answering frame as premultiplied BGRA at the size it is drawn: the frame
// after the answer is converted on a thread of the reader's own while the decoder goes on, so that
// the next answer is usually ready converted and the composing thread only uploads it. Frames the
// job hands over on its way to a target, and every frame without a draw bound, stay as decoded. A size
// limit applies on both paths: the reverse store and the thumbnails ask for small frames whatever
// decodes them.
//
// Requested positions are media times in 100-ns ticks counted from the file's media time 0 (the
// container's start, engine/import/mediatimeorigin.h), which the sound of the file counts from too.
// The answer to a position is the frame whose display interval holds it: the last frame whose time
// stamp is at or before it (variable frame rates included), a frame starting up to
// FrameTimeToleranceTicks after it counting as at it; before the first frame, the first frame.
// Frame times of a steady rate that a coarse container rounded (WebM's milliseconds) are put back
// on the rate's grid. Decoded frames carry the pixel aspect ratio players use in their
// sample_aspect_ratio.
//
// Threads. A decode job runs on Qt's global thread pool (or in the caller's thread) and shares the
// reader's core with it: the reader going away, or an owner giving up waiting for a job, never
// frees what the job still uses. The requested position, the job flag and the event of the latest
// request change together under one lock, so that a job sets only the event of the request it
// answered and goes on with any newer one. The delivered position is an atomic; the demuxer, the
// decoder and the current and look-ahead frames are used under the core's lock by jobs; the stream
// facts and the error text sit under the core's state lock. The sequential reads (seek,
// readNextSample, readSample) are for users that never start a job on the same reader.

#include "engine/winevent.h"
#include "platform/base/hresult.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

struct AVBufferRef;
struct AVFrame;

// A decoded frame; shared between the reader, its job and the composing thread.
using VideoSample = std::shared_ptr<AVFrame>;

class mfreadervideo
{
public:
    // Stream flags of the last read.
    enum ReadFlag : std::uint32_t { ReadEndOfStream = 0x2, ReadMediaTypeChanged = 0x20 };

    // hardwareDevice: a VA-API device (one reference is taken) or null. sizeLimit: frames larger
    // than sizeLimit x sizeLimit are scaled down to fit, keeping their aspect ratio; -1 for none.
    mfreadervideo(const QString &path, AVBufferRef *hardwareDevice = nullptr, int sizeLimit = -1,
                  bool softwareDecoding = false);
    ~mfreadervideo();
    mfreadervideo(const mfreadervideo &) = delete;
    mfreadervideo &operator=(const mfreadervideo &) = delete;

    // Opens (again) the file, its decoder and reads the first frame; negative on failure, with the
    // reason in errorText().
    HRESULT open();

    // Asks for the frame at position. 0: a decode job was started; 1: none was (the position is
    // the one asked for last, or the running job takes the new position over). The job that
    // answers sets the event of the latest request when it found the frame, met the end of the
    // stream or failed (then errorText() tells why).
    int requestFrame(std::int64_t position, const std::shared_ptr<WinEvent> &event, bool asynchronous);
    // The decoder's threads from the next open on (0, the default: as many as FFmpeg finds useful).
    void setDecodeThreads(int threads);
    // The size the requester draws pictures into (the composer's bridge surface); frames delivered
    // from then on are converted to fit it (frameconverter). Empty: frames go out as decoded.
    void setDrawBound(const QSize &bound);
    // The frame that answers deliveredPosition (NoPosition while the frame is one shown on the way to
    // a target); deliveredAtEnd tells that it was delivered at the end of the stream and answers every
    // later position as well. E_FAIL when the reader cannot decode or has none.
    HRESULT currentSample(VideoSample &sample, std::int64_t *deliveredPosition = nullptr,
                          bool *deliveredAtEnd = nullptr) const;
    std::int64_t requestedPosition() const;
    std::int64_t deliveredPosition() const;
    bool isJobRunning() const;

    // Sequential reading; absolute media times (first frame time included).
    void seek(std::int64_t position);
    HRESULT readNextSample(VideoSample &sample);
    HRESULT readSampleLocked(VideoSample &sample, std::int64_t &timeStamp);
    HRESULT readSample(std::uint32_t &streamIndex, std::int64_t &timeStamp, VideoSample &sample);

    // Drops the reader's share of the core; a running job ends on its own.
    void close();
    // How many decoders readers hold open in the process (any thread): what an edit's readers
    // cost, to be seen falling back once their clips have passed.
    static int openDecoders();

    QString path() const;
    std::int64_t duration() const;
    bool endOfStream() const;
    bool hasDecoder() const;
    bool canDecode() const;
    bool opened() const;
    bool topDown() const;
    QSize nativeSize() const;
    QSize decodedSize() const;
    std::uint32_t rotation() const;
    QString errorText() const;
    double pixelAspect() const;
    float frameRate() const;
    // Absolute time of the first frame, and of media time 0, on the file's clock.
    std::int64_t firstFrameTime() const;
    std::int64_t mediaOrigin() const;
    std::uint32_t lastReadFlags() const;
    // Frames come from the VA-API decoder.
    bool decodesInHardware() const;
    bool softwareDecoding() const;

    // How long the destructor waits for a running job before letting it end on its own.
    static constexpr int JobWaitMs = 10000;
    // The job walks forward while the target lies less than this beyond its look-ahead frame, and
    // seeks back in steps of SeekStepTicks until it finds a frame at or before the target.
    static constexpr std::int64_t WalkLimitTicks = 24000000;
    static constexpr std::int64_t SeekStepTicks = 12000000;
    // A first request this near the first picture, which the opening decoded and keeps, walks on from
    // it (a clip that starts with its media, as most do); one further on is sought.
    static constexpr std::int64_t FirstPictureWalkTicks = 5000000;
    // Media times come from timeline times rounded to whole ticks and scaled by a clip's speed, so a
    // time meant to fall on a frame's start may come a few ticks short of it. Far below any frame's
    // length (a 240 frames-per-second frame lasts 41667 ticks).
    static constexpr std::int64_t FrameTimeToleranceTicks = 8;

    struct ReaderCore;

private:
    std::shared_ptr<ReaderCore> m_core;
};
