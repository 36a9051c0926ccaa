// The export dialog's size lists and the bit rates the writers derive from size, rate and quality.

#include "engine/export/exportpresets.h"
#include "engine/export/ffmpegencoder.h"
#include "engine/export/mfencoder.h"

#include <gtest/gtest.h>

namespace {

struct BitRateCase
{
    QSize size;
    int frameRate;
    // A plain multiplier on the rate, not a level index: the 1080p rows at 30 frames double from 1
    // to 2, to 4 and to 8.
    int factor;
    int bitsPerSecond;
};

TEST(ExportPresets, H264BitRateFollowsSizeRateAndQuality)
{
    // The expected numbers are width x height x frames x factor x a share of a bit per pixel.
    // 1920x1080 at 30 with factor 1 gives 2073600 x 30 x 0.07 = 4354560. At 60 frames the rate
    // counts only 43: 2073600 x 43 x 4 x 0.07 = 24966144. The rows 1920 and 2160 pixels high work
    // out to 0.06 instead of 0.07, so swapping the sides of a size changes its rate.
    const BitRateCase cases[] = {
        {{1920, 1080}, 30, 1, 4354560},   {{1920, 1080}, 30, 2, 8709120},  {{1920, 1080}, 30, 4, 17418240},
        {{1920, 1080}, 30, 8, 34836480},  {{1920, 1080}, 60, 4, 24966144}, {{1080, 1920}, 30, 4, 14929920},
        {{3840, 2160}, 60, 8, 171196416},
    };
    for (const BitRateCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << "@" << c.frameRate << " x"
                                        << c.factor);
        EXPECT_EQ(h264BitRate(c.size, c.frameRate, c.factor), c.bitsPerSecond);
    }
}

TEST(ExportPresets, Vp8BitRateUses43AboveThirtyFrames)
{
    // The last argument here is a level counted from 0, unlike the H.264 factor. Level 1 comes to
    // 0.1 bit per pixel: 2073600 x 43 x 0.1 = 8916480.
    EXPECT_EQ(vp8BitRate({1920, 1080}, 60, 1), 8916480);
    // Level 0 is half of that per pixel, and 30 frames count in full: 2073600 x 30 x 0.05 =
    // 3110400.
    EXPECT_EQ(vp8BitRate({1920, 1080}, 30, 0), 3110400);
    // The highest level doubles the high one, as the MP4 route does.
    EXPECT_EQ(vp8BitRate({1920, 1080}, 30, 3), 2 * vp8BitRate({1920, 1080}, 30, 2));
}

// Keeps the order of the rows, so comparing the result with a list also checks where each row
// stands.
QList<QSize> sizesOf(const QList<ExportResolution> &list)
{
    QList<QSize> sizes;
    for (const ExportResolution &row : list)
        sizes.append(row.size);
    return sizes;
}

// Collects every preselected row rather than the first, so a second default shows up in a
// comparison.
QList<QSize> defaultsOf(const QList<ExportResolution> &list)
{
    QList<QSize> sizes;
    for (const ExportResolution &row : list) {
        if (row.isDefault)
            sizes.append(row.size);
    }
    return sizes;
}

// A default QSize is -1 x -1, which is invalid; the tests pass it to get the lists without a
// screen row.
const QSize NoScreen;

TEST(ExportPresets, LargeSizesNeedTheNewerSystemOrWebm)
{
    EXPECT_EQ(exportResolutions(16.0 / 9.0, "mp4", NoScreen, false).size(), 5);
    EXPECT_EQ(exportResolutions(16.0 / 9.0, "mp4", NoScreen, true).size(), 7);
    // The mixed case matters: other tests pass "webm", and both spellings must bring the large
    // sizes even with the flag off.
    EXPECT_EQ(exportResolutions(16.0 / 9.0, "WebM", NoScreen, false).size(), 7);
    EXPECT_EQ(sizesOf(exportResolutions(16.0 / 9.0, "mp4", NoScreen, false)).last(), QSize(1920, 1080));
    // This platform offers the large sizes for every target.
    EXPECT_TRUE(isWindows10());
    EXPECT_TRUE(sizesOf(exportResolutions(16.0 / 9.0, "mp4", NoScreen, isWindows10())).contains(QSize(3840, 2160)));
    EXPECT_EQ(exportResolutions(4.0 / 3.0, "mp4", NoScreen, true).size(), 4);
    EXPECT_EQ(exportResolutions(3.0 / 4.0, "mp4", NoScreen, false).size(), 3);
    EXPECT_EQ(defaultsOf(exportResolutions(1.0, "mp4", NoScreen, true)), QList<QSize>{QSize(1080, 1080)});
}

TEST(ExportPresets, PortraitDefaultsDependOnTheSystem)
{
    const QList<ExportResolution> older = exportResolutions(9.0 / 16.0, "webm", NoScreen, false);
    EXPECT_EQ(older.size(), 7);
    // The extra parentheses keep the comma between the two sizes from splitting the macro's
    // arguments.
    EXPECT_EQ(defaultsOf(older), (QList<QSize>{QSize(576, 1024), QSize(1080, 1920)}));
    const QList<ExportResolution> newer = exportResolutions(9.0 / 16.0, "webm", NoScreen, true);
    EXPECT_EQ(defaultsOf(newer), QList<QSize>{QSize(1080, 1920)});
    EXPECT_EQ(newer.first().name, QString::fromUtf8("WSVGA (вертикальная)"));
    // Without the large sizes a portrait project keeps only its smallest row.
    EXPECT_EQ(sizesOf(exportResolutions(9.0 / 16.0, "mp4", NoScreen, false)), QList<QSize>{QSize(576, 1024)});
}

struct ScreenCase
{
    const char *what;
    double aspect;
    QString target;
    bool windows10;
    QSize screen;
    QList<QSize> expected;
};

TEST(ExportPresets, ScreenRowOnlyWhenTheScreenHasTheProjectsRatio)
{
    const QList<QSize> wide = sizesOf(exportResolutions(16.0 / 9.0, "mp4", NoScreen, true));
    // The expected list is `wide` where the screen adds nothing: its size is listed already,
    // upright or turned, or its ratio differs (2560 / 1600 = 1.6 against 1.78). The 1.6 projects
    // have no rows of their own, so they get the screen row alone, always landscape, or an empty
    // list when the size is too large for the target.
    const ScreenCase cases[] = {
        {"16:9 on a 1920x1080 screen", 16.0 / 9.0, "mp4", true, {1920, 1080}, wide},
        {"16:9 on a portrait 1080x1920 screen", 16.0 / 9.0, "mp4", true, {1080, 1920}, wide},
        {"16:10 on 1680x1050", 1.6, "mp4", true, {1680, 1050}, {QSize(1680, 1050)}},
        {"16:10 on a portrait 1050x1680", 1.6, "mp4", true, {1050, 1680}, {QSize(1680, 1050)}},
        {"16:9 on 2560x1600", 16.0 / 9.0, "mp4", true, {2560, 1600}, wide},
        {"16:10 on 2560x1600 without large sizes", 1.6, "mp4", false, {2560, 1600}, {}},
        {"16:10 on 2560x1600 for webm", 1.6, "webm", false, {2560, 1600}, {QSize(2560, 1600)}},
        {"unknown ratio 1.7", 1.7, "mp4", true, {1920, 1080}, {}},
        {"unknown ratio 1.7, no screen", 1.7, "webm", true, NoScreen, {}},
    };
    for (const ScreenCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<ExportResolution> list = exportResolutions(c.aspect, c.target, c.screen, c.windows10);
        EXPECT_EQ(sizesOf(list), c.expected);
        // The emptiness check must come first, because some cases expect no rows and first() needs
        // one.
        if (!list.isEmpty() && list.first().name == QString::fromUtf8("Как экран")) {
            EXPECT_FALSE(list.first().isDefault);
        }
    }
    // A screen row goes first.
    const QList<ExportResolution> withScreen = exportResolutions(16.0 / 9.0, "mp4", {1280, 720}, true);
    EXPECT_EQ(withScreen.size(), 7); // 1280x720 is listed already
    const QList<ExportResolution> odd = exportResolutions(4.0 / 3.0, "mp4", {800, 600}, false);
    // Three rows of the 4:3 list plus the screen's; a wrong count ends the test before first() is
    // called.
    ASSERT_EQ(odd.size(), 4);
    EXPECT_EQ(odd.first().size, QSize(800, 600));
    EXPECT_EQ(odd.first().name, QString::fromUtf8("Как экран"));
}

// The encoders take 4:2:0 pictures: a screen row never has an odd side. An odd screen loses the last
// pixel of that side, and is then not offered again when a row already has the evened size.
TEST(ExportPresets, TheScreenRowHasEvenSides)
{
    const QList<QSize> wide = sizesOf(exportResolutions(16.0 / 9.0, "mp4", NoScreen, true));
    // 1365x768 becomes 1364x768, about 1.776, and still counts as 16:9, so the ratio is matched
    // with some tolerance. 1281x721 becomes 1280x720, which is listed already, so no row is added.
    const ScreenCase cases[] = {
        {"1365x768", 16.0 / 9.0, "mp4", true, {1365, 768}, QList<QSize>{QSize(1364, 768)} + wide},
        {"1367x769", 16.0 / 9.0, "webm", true, {1367, 769}, wide},
        {"1281x721", 16.0 / 9.0, "mp4", true, {1281, 721}, wide},
        {"801x601",
         4.0 / 3.0,
         "mp4",
         false,
         {801, 601},
         {QSize(800, 600), QSize(640, 480), QSize(768, 576), QSize(1024, 768)}},
        {"1051x1681 portrait 16:10", 1.6, "mp4", true, {1051, 1681}, {QSize(1680, 1050)}},
    };
    for (const ScreenCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QSize> sizes = sizesOf(exportResolutions(c.aspect, c.target, c.screen, c.windows10));
        EXPECT_EQ(sizes, c.expected);
        // The sides are joined with a bitwise OR, so the lowest bit is set when either one is odd,
        // and one check covers both.
        for (const QSize &size : sizes)
            EXPECT_EQ((size.width() | size.height()) & 1, 0) << size.width() << "x" << size.height();
    }
}

TEST(ExportPresets, QualityLevelsPreselectHigh)
{
    const QList<ExportQuality> levels = exportQualityPresets();
    // Stops the test on a wrong count, since the fixed positions 2 and 3 are read below.
    ASSERT_EQ(levels.size(), 4);
    for (int i = 0; i < levels.size(); ++i)
        EXPECT_EQ(levels[i].index, i);
    EXPECT_TRUE(levels[2].isDefault);
    EXPECT_EQ(levels[3].name, QString::fromUtf8("Максимальное"));
}

} // namespace
