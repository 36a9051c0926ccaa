#pragma once
// One test decode of a video stream: whether a picture of it decodes at all. A file can name a
// codec and open its decoder and still hold no picture that decodes: a stream without frames, the
// header of one container over the body of another, broken decoder parameters. The importer refuses
// such a video, as it refuses a photo whose test decode fails.
//
// A hostile file must not make the test run long or take much memory: a stream that declares a frame
// over the pixel budget (Constants::MaxPicturePixels) is refused before anything is decoded, the
// decoder refuses such frames inside the stream too, and the test reads at most a set number of
// packets and stops at its deadline. Stateless; safe on any thread for a context of its own.

#include <QDeadlineTimer>

struct AVFormatContext;

struct VideoTestDecodeLimits
{
    // Packets of the video stream handed to the decoder. A stream that starts between key frames
    // shows its first picture at the next one, at most a few hundred packets later.
    int videoPackets = 1000;
    // Packets read from the file, of every stream.
    int packets = 10000;
    // The test stops here whatever it has read; a healthy file gives its first picture within
    // milliseconds.
    QDeadlineTimer deadline = QDeadlineTimer(10000);
    // The decoder is drained after the first video packet it takes, so that the picture comes out
    // without waiting for the ones it would reorder it with (two more H.264 pictures decoded, often
    // as costly again). A stream whose first picture needs several packets (one that starts between
    // key frames, or refreshes gradually) gives none so: the caller looks again without this.
    bool firstPacketAlone = false;
};

struct VideoTestDecodeResult
{
    enum Outcome {
        Decoded,   // a picture came out of the decoder
        NoDecoder, // no decoder knows the codec, or it refused the stream's parameters
        TooLarge,  // the declared frame is over the pixel budget: nothing was decoded
        NoPicture  // the packets read (up to the limits) gave no picture
    };
    Outcome outcome = NoPicture;
    int packetsRead = 0; // of every stream
};

// Decodes from where the context stands, which for a file just opened is its start: call it before
// anything else reads or seeks. The context's read position moves on.
VideoTestDecodeResult testDecodeVideo(AVFormatContext *context, int streamIndex,
                                      const VideoTestDecodeLimits &limits = VideoTestDecodeLimits());
