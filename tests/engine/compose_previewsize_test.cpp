/*
 * Checks the picture size that a preview gets from a pixel area and an aspect ratio, with a table
 * of cases and the areas that allow no size.
 */
#include "engine/compose/videoprocessor.h"

#include <gtest/gtest.h>

namespace {

struct PreviewSizeCase
{
    int area;
    double aspect;
    QSize expected;
};

class PreviewSizeForArea : public testing::TestWithParam<PreviewSizeCase>
{
};

TEST_P(PreviewSizeForArea, GivesEvenSidesFromTheTruncatedHeight)
{
    const PreviewSizeCase &c = GetParam();
    EXPECT_EQ(previewSizeForArea(c.area, c.aspect), c.expected);
}

// For 4:3 the height, the root of 518400 * 3 / 4, is truncated to 623. The width 623 * 4 / 3 gives
// 830, and 623 is raised to 624.
INSTANTIATE_TEST_SUITE_P(Areas, PreviewSizeForArea,
                         testing::Values(PreviewSizeCase{518400, 16.0 / 9.0, QSize(960, 540)},
                                         PreviewSizeCase{518400, 4.0 / 3.0, QSize(830, 624)},
                                         PreviewSizeCase{518400, 9.0 / 16.0, QSize(540, 960)},
                                         PreviewSizeCase{518400, 1.0, QSize(720, 720)},
                                         PreviewSizeCase{518400, 21.0 / 9.0, QSize(1100, 472)}));

TEST(PreviewSizeForAreaEdges, NoAreaGivesAnInvalidSize)
{
    EXPECT_FALSE(previewSizeForArea(0, 16.0 / 9.0).isValid());
    EXPECT_FALSE(previewSizeForArea(-5, 1.0).isValid());
}

} // namespace
