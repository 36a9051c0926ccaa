#pragma once
// Where media time 0 of a file lies, for every reader of the file (pictures and sound alike).
//
// Media time 0 is where the file starts to play: its first picture or the first sample of its sound
// that is heard, as players count it. Every stream's time stamps are measured from that one point,
// so the file's own offset between its picture and its sound is kept: a stream that begins later
// simply has nothing before its first time stamp, and its first frame stands in there, as players
// show it. A file whose streams all begin at 1.4 s (a transport stream, a camera's program stream,
// an MP4 cut with an offset) plays from media time 0, not after 1.4 s of nothing.
//
// The first sample heard is not always where the sound stream starts:
// - A codec such as Opus begins with samples its decoder drops (the pre-skip). MP4 and Ogg start the
//   stream after them (FFmpeg moves the start past them, as past an MP3's encoder delay), but
//   Matroska and WebM keep the delay apart (CodecDelay) and start the stream before it: the first
//   sample heard lies that delay after the stream's start.
// - An encoder's own delay (MPEG audio's 481 samples, AC-3's 256, AAC's priming in Matroska) is
//   decoded and played like sound, yet it precedes what was recorded: muxers start the sound that
//   much before the picture that was recorded with it (a camera's program stream: its sound at
//   0.530 s, its picture at 0.540 s; FFmpeg's WebM: the picture one Opus codec delay after the first
//   sample heard). A picture that starts after the sound by less than one frame of the sound codec
//   therefore starts media time 0, and the encoder's delay before it is not played; frames then lie
//   on the times they were made for and the first one shows once, from media time 0.
//
// Stateless; safe on any thread.

#include <cstdint>

struct AVFormatContext;
struct AVStream;

// The absolute time, in 100-ns ticks on the file's own clock, of media time 0; 0 when neither the
// container nor any stream tells a start.
std::int64_t mediaTimeOrigin(const AVFormatContext *context);

// Where the stream's first picture shows or its first sample is heard, in absolute ticks on the
// file's clock; std::numeric_limits<std::int64_t>::min() when the stream tells no start.
std::int64_t streamPlayStart(const AVFormatContext *context, const AVStream *stream);

// A time stamp of the stream (in its time base) as media time: ticks counted from the origin.
std::int64_t streamTicksToMediaTime(const AVStream *stream, std::int64_t timeStamp, std::int64_t originTicks);

// Sums and differences of times read from a file, which may be anything: they saturate at the ends
// of the range instead of overflowing.
std::int64_t saturatedSum(std::int64_t a, std::int64_t b);
std::int64_t saturatedDifference(std::int64_t a, std::int64_t b);
