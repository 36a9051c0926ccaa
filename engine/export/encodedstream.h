#pragma once
// One encoder feeding one stream of an open container: frames go in, every packet the encoder has
// ready comes out and is written interleaved with the other streams. Draining (a null frame, then
// every packet the encoder still holds) belongs before the container's trailer, or the last frames
// of the export are lost.
//
// Threads: used by the one thread that writes the file; the optional write lock serialises the
// packet writes of several streams of one container.

#include <QString>

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class audioframer;

// FFmpeg's own text of one of its error codes ("Invalid argument").
QString avErrorText(int error);

// The text an encoder gives when it cannot start: "Кодек <codec>, размер кадра <w>x<h>: <reason>", or
// "Кодек <codec>: <reason>" for a sound encoder (no size).
QString encoderFailureText(const char *codec, int width, int height, const QString &reason);

class encodedstream
{
public:
    encodedstream() = default;
    ~encodedstream();
    encodedstream(const encodedstream &) = delete;
    encodedstream &operator=(const encodedstream &) = delete;

    // Adds a stream to the container and a codec context for the encoder; false when either cannot
    // be made. The global-header flag is set when the container wants it.
    bool create(AVFormatContext *format, const AVCodec *encoder);
    // Opens the encoder with the options (those it does not know are left in the dictionary) and
    // copies its parameters into the stream. A negative FFmpeg error on failure.
    int open(AVDictionary **options);

    AVCodecContext *codec() const { return m_codec; }
    AVStream *stream() const { return m_stream; }
    bool isOpen() const { return m_open; }

    // Encodes one frame (pts in the codec time base) and writes what the encoder has ready. A
    // negative FFmpeg error when the encoder refuses the frame or a packet cannot be written.
    int write(const AVFrame *frame, std::mutex *writeLock = nullptr);
    // Tells the encoder the stream has ended and writes every packet it still holds. Once only.
    int drain(std::mutex *writeLock = nullptr);

    void close();

private:
    int writeReadyPackets(std::mutex *writeLock);

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVPacket *m_packet = nullptr;
    bool m_open = false;
    bool m_drained = false;
};

// Closes what a writer made for one file, in the order FFmpeg wants: the streams' encoders and the
// sound framer first, then the file, then the container. The format is null after; a null one is
// left as it is. Errors of the close are not reported here: a finish that wants them closes the
// file itself first.
void closeEncodedFile(AVFormatContext *&format, encodedstream &video, encodedstream &audio, audioframer &framer);
