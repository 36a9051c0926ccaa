#include "engine/import/mediatimeorigin.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr AVRational TickBase{1, 10000000};

} // namespace

std::int64_t mediaTimeOrigin(const AVFormatContext *context)
{
    if (!context)
        return 0;
    if (context->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(context->start_time, AV_TIME_BASE_Q, TickBase);
    std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->start_time != AV_NOPTS_VALUE)
            earliest = std::min(earliest, av_rescale_q(stream->start_time, stream->time_base, TickBase));
    }
    return earliest == std::numeric_limits<std::int64_t>::max() ? 0 : earliest;
}

std::int64_t streamTicksToMediaTime(const AVStream *stream, std::int64_t timeStamp, std::int64_t originTicks)
{
    return saturatedDifference(av_rescale_q(timeStamp, stream->time_base, TickBase), originTicks);
}

std::int64_t saturatedSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturatedDifference(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
