#pragma once
// Writes the "mp4" exports: H.264 (High profile, yuv420p, BT.709 limited range, tagged) and AAC-LC
// (48 kHz stereo, 192 kbit/s) into an MP4 file whose index sits at the front, so a player starts
// before it has read the whole file.
//
// Video goes through libx264 at the "veryfast" preset in average-bit-rate mode held to the bit rate
// by a rate buffer of two seconds (maximum rate = the bit rate): the closest single-pass match to a
// constant-rate hardware-style encoder at a speed that keeps up with composing. With the hardware
// option on and a working VA-API render node, h264_vaapi encodes instead; when no node answers the
// writer goes on in software and remembers that hardware failed.
//
// Timestamps are counted, not copied: a video frame's pts is its index at the stream's frame rate
// and an audio frame's pts the number of samples already sent, so the streams stay exactly in step
// whatever the caller's clock rounding. finalize drains both encoders before the trailer, so the
// last frames and the last audio reach the file; every write error is returned.
//
// The file is written under a temporary name beside the output path (exporttarget) and takes the
// output path only through commit(), once finalize has closed it; a writer that goes uncommitted
// removes its temporary. fileError() tells what the file system said when writing failed.
//
// Threads: every call comes from the export thread.
//
// The export loop drives it through IExportWriter; the calls above stay for callers that hand it
// raw pixels and mixed buffers.

#include "engine/audio/audioformat.h"
#include "engine/export/audioframer.h"
#include "engine/export/encodedstream.h"
#include "engine/export/exporttarget.h"
#include "engine/export/iexportwriter.h"
#include "engine/export/videoframeconverter.h"
#include "platform/base/hresult.h"

#include <QSize>
#include <QString>

class audiosample;
struct AVBufferRef;
struct AVFormatContext;

class mfencoder : public IExportWriter
{
public:
    explicit mfencoder(const QString &outputPath);
    ~mfencoder() override;
    mfencoder(const mfencoder &) = delete;
    mfencoder &operator=(const mfencoder &) = delete;

    void setVideoBitRate(int bitsPerSecond) { m_videoBitRate = bitsPerSecond; }
    void setFrameSize(int width, int height);
    void setFrameRate(int framesPerSecond) { m_frameRate = framesPerSecond; }
    void setUseHardware(bool useHardware) { m_useHardware = useHardware; }
    // The format of the samples handed in: interleaved PCM, 8-bit unsigned, 16- or 32-bit signed
    // integers or 32-bit float, at any rate (resampled to 48 kHz).
    void setAudioFormat(const audioformat &format);

    // Creates the temporary file, adds the streams (audio when withAudio) and writes the header.
    HRESULT beginWriting(bool withAudio);
    // One frame of width x height premultiplied BGRA pixels, rows of 4 x width bytes, top row first.
    // Time and duration (100-ns ticks) are the caller's; the stream counts frames itself.
    HRESULT writeVideoFrame(qint64 timeTicks, qint64 durationTicks, const uchar *pixels);
    // A mixed buffer in the audio format, any number of whole sample frames. Its time stamp is the
    // mixer's; the stream counts samples itself.
    HRESULT writeAudioSample(const audiosample &sample);
    // Drains the encoders, writes the index and closes the file; 1 when writing never began.
    HRESULT finalize();
    // After a successful finalize: the written file takes the output path, replacing what was there.
    bool commit() override;

    // The export loop's calls: beginWriting with sound, a picture's pixels, interleaved sample frames
    // of the audio format, finalize.
    bool begin() override;
    bool writeVideo(const QImage &frame, qint64 positionTicks) override;
    bool writeDecodedVideo(const DecodedFrame &frame, qint64 positionTicks) override;
    bool writeAudio(const std::uint8_t *samples, int sampleFrames) override;
    bool finish() override;

    // The errno of the first failure the file system reported (creating, writing, closing or
    // renaming the file); 0 when none did.
    int fileError() const override { return m_target.error(); }
    // Why the encoders could not start (codec, frame size, FFmpeg's message); empty when they did.
    QString failureText() const override { return m_failure; }

    bool hasBegun() const { return m_begun; }
    bool hardwareFailed() const { return m_hardwareFailed; }
    bool usesHardwareEncoder() const { return m_hardwareFrames != nullptr; }
    qint64 framesWritten() const { return m_framesWritten; }
    // Time spent converting pictures and encoding them (the encoder's drain included), in steady-clock
    // nanoseconds since construction; for benchmarks.
    qint64 conversionNs() const override { return m_conversionNs; }
    qint64 encodeNs() const override { return m_encodeNs; }

private:
    bool openHardwareVideo();
    bool openSoftwareVideo();
    HRESULT openAudio();
    HRESULT encodeVideo(AVFrame *picture);
    HRESULT writeSampleFrames(const uint8_t *samples, int sampleFrames);
    // Keeps the I/O context's error, which the next close would take with it.
    void noteFileError();
    // Keeps the first reason an encoder or the container gave for not starting.
    void noteFailure(const char *codec, const QString &reason);
    void close();

    QString m_outputPath;
    exporttarget m_target;
    audioformat m_audioFormat;
    bool m_useHardware = true;
    bool m_hardwareFailed = false;
    int m_width = 1920;
    int m_height = 1080;
    int m_frameRate = 25;
    int m_videoBitRate = 8000000;
    bool m_begun = false;
    bool m_withAudio = false;
    QString m_failure;

    AVFormatContext *m_format = nullptr;
    AVBufferRef *m_hardwareDevice = nullptr;
    AVBufferRef *m_hardwareFrames = nullptr;
    AVFrame *m_hardwareFrame = nullptr;
    encodedstream m_video;
    encodedstream m_audio;
    videoframeconverter m_converter;
    audioframer m_framer;
    qint64 m_framesWritten = 0;
    qint64 m_conversionNs = 0;
    qint64 m_encodeNs = 0;
};

// The H.264 bit rate in bit/s of an export: width x height x m x factor x k, with m the frame rate
// up to 30 and 43 above, k 0.07 up to 1200 lines and 0.06 above, multiplied in single precision;
// factor 1, 2, 4 or 8 from the quality level.
int h264BitRate(const QSize &size, int frameRate, int factor);
