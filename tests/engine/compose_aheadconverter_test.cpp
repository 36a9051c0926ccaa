// The reader's ahead converter as its decode jobs drive it: conversions queued behind the running
// one, the oldest dropped beyond the queue's depth, frames left behind by a take or a seek dropped,
// and every conversion handed out the same pixels as converting the frame directly.

#include "engine/compose/aheadconverter.h"
#include "engine/compose/frameconverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

aheadconverter::Frame shared(AVFrame *frame)
{
    return aheadconverter::Frame(frame, [](AVFrame *owned) { av_frame_free(&owned); });
}

// A 4:2:0 frame of its own pattern (seeded by salt), so that conversions of different frames differ.
aheadconverter::Frame patternFrame(int salt)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 96;
    frame->height = 64;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return aheadconverter::Frame();
    }
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane ? frame->width / 2 : frame->width;
        const int height = plane ? frame->height / 2 : frame->height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] =
                    uint8_t((x * 5 + y * 3 + salt * 71 + plane * 40) & 0xff);
        }
    }
    return shared(frame);
}

bool samePixels(const AVFrame *a, const AVFrame *b)
{
    if (a->width != b->width || a->height != b->height)
        return false;
    for (int y = 0; y < a->height; ++y) {
        if (std::memcmp(a->data[0] + y * a->linesize[0], b->data[0] + y * b->linesize[0], size_t(a->width) * 4) != 0)
            return false;
    }
    return true;
}

// One step of a decode job's use: s (start), t (take, expecting a conversion or nothing) or c
// (clear), on frame A, B or C at the small or large size.
struct AheadStep
{
    char action;
    char frame = ' ';
    bool large = false;
    bool converted = false;
};

struct AheadCase
{
    const char *name;
    std::vector<AheadStep> steps;
};

} // namespace

TEST(AheadConverter, QueuesDropsAndHandsOutTheFramesAskedFor)
{
    const aheadconverter::Frame frames[] = {patternFrame(1), patternFrame(2), patternFrame(3)};
    for (const auto &frame : frames)
        ASSERT_TRUE(frame);
    const QSize sizes[] = {QSize(48, 32), QSize(96, 64)};
    const AheadCase cases[] = {
        {"a second waits behind the first",
         {{'s', 'A', false}, {'s', 'B', false}, {'t', 'A', false, true}, {'t', 'B', false, true}}},
        {"a third drops the oldest",
         {{'s', 'A', false},
          {'s', 'B', false},
          {'s', 'C', false},
          {'t', 'A', false, false},
          {'t', 'B', false, true},
          {'t', 'C', false, true}}},
        {"taking drops the frames before",
         {{'s', 'A', false}, {'s', 'B', false}, {'t', 'B', false, true}, {'t', 'A', false, false}}},
        {"a frame queued again is not queued twice",
         {{'s', 'A', false}, {'s', 'B', false}, {'s', 'A', false}, {'t', 'A', false, true}, {'t', 'B', false, true}}},
        {"a seek drops everything, and the queue works on",
         {{'s', 'A', false},
          {'s', 'B', false},
          {'c'},
          {'t', 'A', false, false},
          {'t', 'B', false, false},
          {'s', 'C', false},
          {'t', 'C', false, true}}},
        {"another size is another conversion",
         {{'s', 'A', false}, {'t', 'A', true, false}, {'s', 'A', true}, {'t', 'A', true, true}}},
        {"a frame never queued is not waited for",
         {{'t', 'C', false, false}, {'s', 'C', true}, {'t', 'C', true, true}}},
    };
    frameconverter direct;
    for (const AheadCase &c : cases) {
        aheadconverter ahead;
        int index = 0;
        for (const AheadStep &step : c.steps) {
            const std::string where = std::string(c.name) + ", step " + std::to_string(index++);
            if (step.action == 'c') {
                ahead.clear();
                continue;
            }
            const aheadconverter::Frame &frame = frames[step.frame - 'A'];
            const QSize size = sizes[step.large ? 1 : 0];
            if (step.action == 's') {
                ahead.start(frame, size);
                continue;
            }
            const aheadconverter::Frame made = ahead.take(frame, size);
            ASSERT_EQ(bool(made), step.converted) << where;
            if (!made)
                continue;
            EXPECT_TRUE(frameconverter::isConverted(made.get())) << where;
            const aheadconverter::Frame expected = shared(direct.convert(frame.get(), size));
            ASSERT_TRUE(expected) << where;
            EXPECT_TRUE(samePixels(made.get(), expected.get())) << where;
        }
    }
}
