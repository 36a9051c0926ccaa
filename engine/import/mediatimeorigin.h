#pragma once
// Where media time 0 of a file lies, for every reader of the file (pictures and sound alike).
//
// Media time 0 is the container's start (FFmpeg's AVFormatContext::start_time; when the container
// does not give one, the earliest start of its streams), as players count it. Every stream's time
// stamps are measured from that one point, so the file's own offset between its picture and its
// sound is kept: a stream that begins later than the container simply has nothing before its first
// time stamp, and its first frame stands in there, as players show it. A file whose streams all
// begin at 1.4 s (a transport stream, a camera's program stream, an MP4 cut with an offset) plays
// from media time 0, not after 1.4 s of nothing; an MP3's encoder delay lies before its start.
//
// Stateless; safe on any thread.

#include <cstdint>

struct AVFormatContext;
struct AVStream;

// The absolute time, in 100-ns ticks on the file's own clock, of media time 0; 0 when neither the
// container nor any stream tells a start.
std::int64_t mediaTimeOrigin(const AVFormatContext *context);

// A time stamp of the stream (in its time base) as media time: ticks counted from the origin.
std::int64_t streamTicksToMediaTime(const AVStream *stream, std::int64_t timeStamp, std::int64_t originTicks);

// Sums and differences of times read from a file, which may be anything: they saturate at the ends
// of the range instead of overflowing.
std::int64_t saturatedSum(std::int64_t a, std::int64_t b);
std::int64_t saturatedDifference(std::int64_t a, std::int64_t b);
