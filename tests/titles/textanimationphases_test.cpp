/*
 * Splits a clip length into an in-phase, a hold and an out-phase, then follows the progress
 * through them. textAnimationPhases gives the lengths in ticks, and textAnimationProgress turns a
 * time and a start into 0 to 1, or into -1 up to the start and after a window that ends in an
 * out-phase. Its flag argument is set in the in-phase, cleared in the out-phase and after it, and
 * left alone in the hold, so the caller's value carries over between calls.
 */
#include "titles/textanimationphases.h"

#include <gtest/gtest.h>

namespace {

struct PhaseCase
{
    qint64 length;
    float factor;
    qint64 in, out, total;
};

} // namespace

TEST(TextAnimationPhases, SinglePrecisionLengthsToTheTick)
{
    // The rows fit a window of the clip length, capped at 5 s (50000000 ticks) and multiplied by
    // the factor, with 0.3 of it for the in-phase and 0.2 for an out-phase: 20 s at 0.5 gives
    // 25000000, 7500000 and 5000000.
    const PhaseCase cases[] = {
        {100000000, 1.0f, 15000001, 10000000, 50000000}, // 0.3f x 5e7 rounds up in float
        {30000000, 1.0f, 9000000, 0, 30000000},          // 3 s: no out-phase
        {40000000, 2.0f, 24000000, 0, 80000000},         // the window outgrows the clip
        {200000000, 0.5f, 7500000, 5000000, 25000000},   {0, 1.0f, 0, 0, 0},
    };
    for (const PhaseCase &c : cases) {
        const TextAnimationPhases p = textAnimationPhases(Time(c.length), c.factor);
        EXPECT_EQ(p.inLength.ticks(), c.in) << c.length;
        EXPECT_EQ(p.outLength.ticks(), c.out) << c.length;
        EXPECT_EQ(p.total.ticks(), c.total) << c.length;
    }
    EXPECT_GT(textAnimationPhases(Time(30000010), 1.0f).outLength.ticks(), 0); // just over 3 s fades out
}

TEST(TextAnimationPhases, ProgressOfATenSecondClip)
{
    const TextAnimationPhases p = textAnimationPhases(Time(100000000), 1.0f);
    const Time start(1000);
    bool flag = false;
    EXPECT_FLOAT_EQ(textAnimationProgress(p, start, start, flag), -1.0f);
    EXPECT_TRUE(flag);
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(start.ticks() + 7500000), start, flag),
                    float(7500000) / float(15000001));
    EXPECT_TRUE(flag);
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(start.ticks() + 15000001), start, flag), 1.0f);
    flag = true;
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(start.ticks() + 20000000), start, flag), 1.0f);
    EXPECT_TRUE(flag); // the hold leaves the flag alone
    flag = false;
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(start.ticks() + 20000000), start, flag), 1.0f);
    EXPECT_FALSE(flag);
    flag = true;
    // The out-phase covers the last 10000000 of 50000000 ticks, so at 45000000 the progress is
    // 5000000 / 10000000 = 0.5.
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(start.ticks() + 45000000), start, flag), 0.5f);
    EXPECT_FALSE(flag);
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(start.ticks() + 40000000), start, flag), 1.0f);
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(start.ticks() + 50000000), start, flag), 0.0f);
    flag = true;
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(start.ticks() + 50000001), start, flag), -1.0f);
    EXPECT_FALSE(flag);
}

TEST(TextAnimationPhases, ShortClipsStayAtFullStrength)
{
    const TextAnimationPhases p = textAnimationPhases(Time(30000000), 1.0f);
    bool flag = false;
    // The end of the in-phase still belongs to it: progress is 1 and the flag is set.
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(9000000), Time(0), flag), 1.0f);
    EXPECT_TRUE(flag);
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(30000000), Time(0), flag), 1.0f); // end of the window
    EXPECT_FLOAT_EQ(textAnimationProgress(p, Time(90000000), Time(0), flag), 1.0f); // and after it
    EXPECT_FALSE(flag);

    const TextAnimationPhases slow = textAnimationPhases(Time(200000000), 0.5f);
    EXPECT_FLOAT_EQ(textAnimationProgress(slow, Time(25000001), Time(0), flag), -1.0f);

    const TextAnimationPhases empty = textAnimationPhases(Time(0), 1.0f);
    EXPECT_FLOAT_EQ(textAnimationProgress(empty, Time(0), Time(0), flag), -1.0f);
    EXPECT_FLOAT_EQ(textAnimationProgress(empty, Time(-5), Time(0), flag), -1.0f);
    // Without an out-phase nothing brings the progress down again, so even a window of length 0
    // gives 1 from the first tick after the start.
    EXPECT_FLOAT_EQ(textAnimationProgress(empty, Time(1), Time(0), flag), 1.0f);
}
