/*
 * Sets keys on a track built from a minimum, a maximum and a default, then reads values back at
 * times on, between and outside the keys. The keys decide the value as soon as there is one; the
 * default counts only while there are none.
 */
#include "titles/keyframetrack.h"

#include <gtest/gtest.h>

TEST(KeyframeTrack, WithoutKeysGivesItsDefaultAtEveryTime)
{
    KeyframeTrack track(-1.0f, 1.0f, 0.25f);
    for (int t : {-5, 0, 500, 1000, 5000})
        EXPECT_FLOAT_EQ(track.valueAt(t), 0.25f) << t;
}

TEST(KeyframeTrack, OneKeyGivesThatValueAtEveryTime)
{
    KeyframeTrack track(0.0f, 1.0f, 0.0f);
    track.setKey(300, 0.7f);
    for (int t : {0, 299, 300, 301, 1000})
        EXPECT_FLOAT_EQ(track.valueAt(t), 0.7f) << t;
}

TEST(KeyframeTrack, InterpolatesBetweenNeighboursAndHoldsOutside)
{
    KeyframeTrack track(-32768.0f, 32768.0f, 0.0f);
    track.setKey(0, 0.0f);
    track.setKey(200, 1.0f);
    track.setKey(300, 0.5f);
    track.setKey(1000, 1.0f);
    const struct
    {
        int time;
        float value;
    } cases[] = {{-10, 0.0f}, {0, 0.0f},    {100, 0.5f},  {200, 1.0f}, {250, 0.75f},
                 {300, 0.5f}, {650, 0.75f}, {1000, 1.0f}, {1200, 1.0f}};
    // Between keys the value is linear: at 650, halfway from 300 to 1000, it is 0.5 + 0.5 * 0.5 =
    // 0.75.
    for (const auto &c : cases)
        EXPECT_NEAR(track.valueAt(c.time), c.value, 1e-6) << c.time;
}

TEST(KeyframeTrack, SettingAKeyAtAnExistingTimeReplacesItAndValuesAreNotClamped)
{
    KeyframeTrack track(0.0f, 1.0f, 0.0f);
    track.setKey(500, 0.2f);
    track.setKey(500, 3.0f);
    EXPECT_EQ(track.keys.size(), 1);
    EXPECT_FLOAT_EQ(track.valueAt(500), 3.0f);
}
