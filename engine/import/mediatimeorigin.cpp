/*
 * Finds the one point on a file's clock from which its streams are timed, and turns stream time
 * stamps into ticks counted from it. Stream starts are gathered first, sound being moved past the
 * codec delay where the container keeps that apart; the origin is then chosen from them, with the
 * container's own start as the next resort. Nothing is read from the file here: only the fields of
 * the open context are used.
 */
#include "engine/import/mediatimeorigin.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr AVRational TickBase{1, 10000000};
// The smallest value stands for "no start", so it must be tested for before std::min, where it
// would win over real starts.
constexpr std::int64_t NoTicks = std::numeric_limits<std::int64_t>::min();
// Samples in a frame of a sound codec whose frames the container does not tell (Opus's 20 ms at 48 kHz
// is 960): an AAC frame's.
constexpr int TypicalFrameSamples = 1024;

std::int64_t startTicks(const AVStream *stream)
{
    return stream->start_time != AV_NOPTS_VALUE ? av_rescale_q(stream->start_time, stream->time_base, TickBase)
                                                : NoTicks;
}

// The samples the decoder drops at the stream's start where the container starts the stream before
// them, in ticks, rounded to the stream's time base as the decoder moves its first frame's time.
std::int64_t codecDelayTicks(const AVFormatContext *context, const AVStream *stream)
{
    const AVCodecParameters *codec = stream->codecpar;
    // FFmpeg's demuxer name is a list ("matroska,webm"), hence the search within it.
    const bool keptApart =
        context->iformat && context->iformat->name && std::strstr(context->iformat->name, "matroska");
    if (!keptApart || codec->initial_padding <= 0 || codec->sample_rate <= 0)
        return 0;
    // Going through the stream's units keeps the rounding: 312 samples at 48 kHz are 6.5 ms, which
    // a millisecond time base makes 7 ms, so 70,000 ticks and not 65,000.
    const std::int64_t inStreamUnits =
        av_rescale_q(codec->initial_padding, AVRational{1, codec->sample_rate}, stream->time_base);
    return av_rescale_q(inStreamUnits, stream->time_base, TickBase);
}

std::int64_t soundFrameTicks(const AVStream *stream)
{
    const AVCodecParameters *codec = stream->codecpar;
    if (codec->sample_rate <= 0)
        return 0;
    // 1024 samples at 48 kHz give 213,333 ticks.
    const int samples = codec->frame_size > 0 ? codec->frame_size : TypicalFrameSamples;
    return av_rescale(samples, TickBase.den, codec->sample_rate);
}

struct Starts
{
    std::int64_t picture = NoTicks;
    std::int64_t sound = NoTicks; // the first sample heard
    // Stays 0 when the sample rate is unknown; no gap is then short enough to count as encoder
    // delay, and the earlier start wins.
    std::int64_t soundFrame = 0;  // of the sound that starts first
    std::int64_t other = NoTicks; // streams that are neither (subtitles, data)
};

Starts startsOf(const AVFormatContext *context)
{
    Starts starts;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        const std::int64_t start = startTicks(stream);
        if (start == NoTicks)
            continue;
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO) {
            const std::int64_t heard = streamPlayStart(context, stream);
            if (starts.sound == NoTicks || heard < starts.sound) {
                starts.sound = heard;
                starts.soundFrame = soundFrameTicks(stream);
            }
        } else if (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            starts.picture = starts.picture == NoTicks ? start : std::min(starts.picture, start);
        } else {
            starts.other = starts.other == NoTicks ? start : std::min(starts.other, start);
        }
    }
    return starts;
}

} // namespace

std::int64_t mediaTimeOrigin(const AVFormatContext *context)
{
    if (!context)
        return 0;
    const Starts starts = startsOf(context);
    if (starts.picture != NoTicks && starts.sound != NoTicks) {
        // With a frame of 213,333 ticks, a picture 100,000 ticks after the sound becomes the
        // origin; one starting a second later leaves the origin at the sound.
        if (starts.sound < starts.picture && starts.picture - starts.sound < starts.soundFrame)
            return starts.picture; // the sound before it is its encoder's delay
        return std::min(starts.picture, starts.sound);
    }
    if (context->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(context->start_time, AV_TIME_BASE_Q, TickBase);
    // Taken in order of kind, not of time: a picture's start is used even if subtitles begin
    // earlier.
    for (const std::int64_t start : {starts.picture, starts.sound, starts.other}) {
        if (start != NoTicks)
            return start;
    }
    return 0;
}

std::int64_t streamPlayStart(const AVFormatContext *context, const AVStream *stream)
{
    // The missing start is returned before the delay is added, since the sum would no longer equal
    // NoTicks and would pass for a real time.
    const std::int64_t start = context && stream ? startTicks(stream) : NoTicks;
    return start == NoTicks ? NoTicks : saturatedSum(start, codecDelayTicks(context, stream));
}

std::int64_t streamTicksToMediaTime(const AVStream *stream, std::int64_t timeStamp, std::int64_t originTicks)
{
    // In a 1/90000 time base, stamp 180000 is 20,000,000 ticks; from an origin of 14,000,000 that
    // is media time 6,000,000. Stamps before the origin come out negative.
    return saturatedDifference(av_rescale_q(timeStamp, stream->time_base, TickBase), originTicks);
}

std::int64_t saturatedSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // A sum overflows only when both numbers have the same sign, so the sign of b tells which end
    // was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturatedDifference(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    // Subtracting a negative b can only overflow upwards, a positive one only downwards.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
