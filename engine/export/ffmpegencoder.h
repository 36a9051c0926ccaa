#pragma once
// Writes the "webm" and "mp3" exports with FFmpeg: the container and codecs follow from the file
// name ("webm": VP8 video and the muxer's default audio, Opus here; "mp3": LAME at 320 kbit/s).
// The export feeds composed frames as QImages and interleaved PCM, then calls finish.
//
// Video frames are stamped with their index at the stream's frame rate, recovered from the
// caller's millisecond time by rounding and kept strictly rising; audio frames with the number of
// samples already sent, the first at 0. finish drains both encoders before the trailer, and every
// failing conversion, encode or write (a full disk included) comes back as false.
//
// The file is written under a temporary name beside the path (exporttarget; the container and the
// codecs still follow from the path itself) and takes the path only through commit(), once finish
// has closed it; an encoder that goes uncommitted removes its temporary. fileError() tells what the
// file system said when writing failed.
//
// Threads: every call comes from the export thread; the write lock keeps packet writes of the two
// streams and the trailer apart.

#include "engine/export/audioframer.h"
#include "engine/export/encodedstream.h"
#include "engine/export/exporttarget.h"
#include "engine/export/iexportwriter.h"
#include "engine/export/videoframeconverter.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>

struct AVFormatContext;
struct AVOutputFormat;

class ffmpegencoder : public QObject, public IExportWriter
{
    Q_OBJECT

public:
    enum Mode { AudioOnly = 0, VideoOnly = 1, VideoAndAudio = 2 };

    ffmpegencoder();
    ~ffmpegencoder() override;

    void setPath(const QString &path) { m_path = path; }
    // Encoded sizes are even: the odd pixel is dropped.
    void setWidth(int width) { m_width = width - (width & 1); }
    void setHeight(int height) { m_height = height - (height & 1); }
    void setFrameRate(int framesPerSecond) { m_frameRate = framesPerSecond; }
    void setMode(int mode) { m_mode = mode; }
    void setSampleRate(int sampleRate) { m_sampleRate = sampleRate; }
    // An FFmpeg sample format number (1: interleaved signed 16-bit).
    void setInputSampleFormat(int format) { m_inputSampleFormat = format; }
    void setQuality(int quality) { m_quality = quality; }

    QString path() const { return m_path; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Guesses the container and codecs from the path, opens the encoders, creates the file and
    // writes the header. False on the first failure, after closing what it made.
    bool open();
    // One picture at a position in milliseconds. False in audio-only mode or on any failure.
    bool writeVideoFrame(const QImage &image, qint64 milliseconds);
    // Stamps and encodes a converted frame shown from the milliseconds on.
    bool encodeVideoFrame(AVFrame *frame, qint64 milliseconds);
    // Stereo samples in the input sample format at the set sample rate; *data points at the
    // interleaved buffer (or the planes of a planar format).
    bool writeAudioFrame(const uint8_t **data, int samples);
    // Drains the encoders, writes the trailer and closes the file. False when any of it failed.
    bool finish() override;
    // After a successful finish: the written file takes the path, replacing what was there.
    bool commit() override;

    // The export loop's calls: open, a picture at its position (in whole milliseconds, as above),
    // interleaved sample frames in the input sample format.
    bool begin() override { return open(); }
    bool writeVideo(const QImage &frame, qint64 positionTicks) override;
    bool writeDecodedVideo(const DecodedFrame &frame, qint64 positionTicks) override;
    bool writeAudio(const std::uint8_t *samples, int sampleFrames) override;

    // The errno of the first failure the file system reported (creating, writing, closing or
    // renaming the file); 0 when none did.
    int fileError() const override { return m_target ? m_target->error() : 0; }
    // Why open() failed when the file system said nothing: codec, frame size, FFmpeg's message.
    QString failureText() const override { return m_failure; }

    // The encoder's audio frame size in samples once open (0 without audio).
    int audioFrameSize() const { return m_audioFrameSize; }

private:
    bool addVideoStream();
    bool openVideoCodec();
    bool addAudioStream();
    // Keeps the I/O context's error, which the next close would take with it.
    void noteFileError();
    // Keeps the first reason an encoder or the container gave for not starting; a sound encoder's
    // reason carries no frame size.
    void noteFailure(const AVCodec *encoder, bool sound, const QString &reason);
    void close();
    void resetDefaults();

    int m_frameRate = 25;
    int m_quality = 1;
    int m_inputSampleFormat = 1;
    int m_sampleRate = 48000;
    int m_mode = VideoOnly;
    QString m_path;
    int m_width = 640;
    int m_height = 480;

    std::unique_ptr<exporttarget> m_target;
    bool m_finished = false;
    const AVOutputFormat *m_outputFormat = nullptr;
    AVFormatContext *m_format = nullptr;
    encodedstream m_video;
    encodedstream m_audio;
    videoframeconverter m_converter;
    audioframer m_framer;
    int m_audioFrameSize = 0;
    qint64 m_lastVideoPts = -1;
    bool m_failed = false;
    QString m_failure;
    std::mutex m_writeLock; // the standard library's: ThreadSanitizer sees its ordering
};

// The VP8 bit rate in bit/s: m x factor x height x width x 0.05, with m the frame rate up to 30 and
// 43 above, and factor 1, 2, 4, 8 for the quality levels 0 to 3.
int vp8BitRate(const QSize &size, int frameRate, int quality);
