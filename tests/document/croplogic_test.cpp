/*
 * Checks the crop arithmetic at two levels. The first tests call the rectangle helpers (preset
 * crop, shrink, rotate, flip, fuzzy compare) with plain numbers. The later ones build a clip, set
 * its scale strategy, crop, blur and rotation, and expect cropState to name the matching preset.
 * Both levels share one convention: a crop is given in fractions of the picture as stored, while
 * the aspect ratio is judged on the picture as displayed after rotation. The band worked out for a
 * portrait video in a 16:9 frame therefore returns as input to the cropState tests.
 */
#include "document/croplogic.h"
#include "document/docclip.h"
#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"

#include <QRectF>
#include <gtest/gtest.h>

namespace {

// The whole picture in crop fractions. Passed as the starting crop, it leaves the preset
// calculation free to take the largest centred area of the wanted shape.
const QRectF Unit(0, 0, 1, 1);

// Exact comparison: the crop numbers are stored in projects and compared against recomputed ones.
void expectRect(const QRectF &actual, const QRectF &expected)
{
    // EXPECT_DOUBLE_EQ accepts a distance of four units in the last place, so a result such as 1 -
    // 0.1 - 0.3 matches 0.6 even when its last bits differ.
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
    EXPECT_DOUBLE_EQ(actual.width(), expected.width());
    EXPECT_DOUBLE_EQ(actual.height(), expected.height());
}

// The rotation given here is the file's own, stored in the library item; a turn made by the user
// goes into the clip's RotateFlip property instead. The crop state has to take both into account.
DocClipPtr videoClip(const QSize &size, int rotation = 0)
{
    MediaLibraryItem item;
    item.clipType = Enums::VideoClip;
    item.uuid = QStringLiteral("{00000000-0000-0000-0000-0000000000a1}");
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(30 * Time::TicksPerSecond)));
    item.properties.insert(PropertyKeys::ImageSize, size);
    item.properties.insert(PropertyKeys::Rotation, rotation);
    return DocClipPtr::create(Enums::VideoClip, QStringLiteral("{track}"), item, Time(), Time());
}

} // namespace

// The height is 1080 / (16/9) = 607.5 pixels, and 607.5 / 1920 = 0.31640625; half of the remaining
// 0.68359375 is the top offset. These fractions have exact binary forms, which is why plain
// EXPECT_EQ can be used on them.
TEST(CropLogic, PortraitVideoInWideFrameCropsAFullWidthBand)
{
    // 1080 x 1920 in 16:9: a band 1080 x 607.5 centred vertically.
    const QRectF crop = CropLogic::cropRectForPreset(Unit, 16.0 / 9.0, QSize(1080, 1920), 0);
    EXPECT_EQ(crop.x(), 0.0);
    EXPECT_EQ(crop.y(), 0.341796875);
    EXPECT_EQ(crop.width(), 1.0);
    EXPECT_EQ(crop.height(), 0.31640625);
    EXPECT_DOUBLE_EQ(crop.height() * 1920, 607.5);
}

// The starting crop matters as well as the shape: the result stays around its centre unless that
// would leave the picture. In the right edge case the centre is x = 0.95 and the width 0.2, so the
// crop would span 0.85 to 1.05 and is moved to start at 0.8.
TEST(CropLogic, CropRectForPresetCases)
{
    const struct
    {
        const char *what;
        QRectF rect;
        double aspect;
        QSize size;
        int angle;
        QRectF expected;
    } cases[] = {
        {"picture already of the frame's shape", Unit, 16.0 / 9.0, QSize(1920, 1080), 0, Unit},
        {"portrait turned by 90 is displayed wide", Unit, 16.0 / 9.0, QSize(1080, 1920), 90, Unit},
        {"wide picture in a square frame", Unit, 1.0, QSize(1920, 1080), 0, QRectF(0.21875, 0, 0.5625, 1)},
        // Displayed 1080 wide: the band lies across the displayed picture, which in stored
        // orientation (rotated back by -90) is a band across the width of 1920.
        {"wide source rotated by 90 in a wide frame", Unit, 16.0 / 9.0, QSize(1920, 1080), 90,
         QRectF(0.341796875, 0, 0.31640625, 1)},
        {"rotation by 180 maps the crop to the opposite corner", QRectF(0, 0, 0.5, 0.5), 1.0, QSize(100, 100), 180,
         QRectF(0.5, 0.5, 0.5, 0.5)},
        {"crop pushed back inside at the right edge", QRectF(0.9, 0.4, 0.1, 0.2), 1.0, QSize(100, 100), 0,
         QRectF(0.8, 0.4, 0.2, 0.2)},
        {"zero aspect returns the input", QRectF(0.1, 0.2, 0.3, 0.4), 0.0, QSize(100, 100), 0,
         QRectF(0.1, 0.2, 0.3, 0.4)},
        {"negative aspect returns the input", QRectF(0.1, 0.2, 0.3, 0.4), -1.5, QSize(100, 100), 0,
         QRectF(0.1, 0.2, 0.3, 0.4)},
        {"empty source returns the input", QRectF(0.1, 0.2, 0.3, 0.4), 1.0, QSize(), 0, QRectF(0.1, 0.2, 0.3, 0.4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectRect(CropLogic::cropRectForPreset(c.rect, c.aspect, c.size, c.angle), c.expected);
    }
}

// A size that already fits is not enlarged. Otherwise both sides shrink by one factor: 400 x 100
// into 200 x 200 is limited by the width, factor 0.5, giving 200 x 50.
TEST(CropLogic, ShrinkToFitKeepsAspectOnlyWhenTooLarge)
{
    EXPECT_EQ(CropLogic::shrinkToFit(QSizeF(100, 50), QSizeF(200, 200)), QSizeF(100, 50));
    EXPECT_EQ(CropLogic::shrinkToFit(QSizeF(400, 100), QSizeF(200, 200)), QSizeF(200, 50));
    EXPECT_EQ(CropLogic::shrinkToFit(QSizeF(3413.3333, 1920), QSizeF(1080, 1920)).width(), 1080.0);
}

// A turn by 90 swaps width and height and maps x to 1 - y - height and y to x. Turning by 270, by
// -90, or by 90 with negate set are the same turn: (0.1, 0.2, 0.3, 0.4) gets x = 0.2 and y = 1 -
// 0.1 - 0.3 = 0.6. An angle that is no multiple of 90 yields the whole picture.
TEST(CropLogic, RotateRectByRightAngles)
{
    const struct
    {
        int angle;
        bool negate;
        QRectF in;
        QRectF out;
    } cases[] = {
        {90, false, QRectF(0, 0, 0.5, 1), QRectF(0, 0, 1, 0.5)},
        {0, false, QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.1, 0.2, 0.3, 0.4)},
        {360, false, QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.1, 0.2, 0.3, 0.4)},
        {180, false, QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.6, 0.4, 0.3, 0.4)},
        {270, false, QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.2, 0.6, 0.4, 0.3)},
        {90, true, QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.2, 0.6, 0.4, 0.3)},
        {-90, false, QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.2, 0.6, 0.4, 0.3)},
        {45, false, QRectF(0.1, 0.2, 0.3, 0.4), Unit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        QRectF r = c.in;
        CropLogic::rotateRect(r, c.angle, c.negate);
        expectRect(r, c.out);
    }
}

// The negate flag has to undo the plain turn for each right angle. The comparison is fuzzy because
// two rounds of subtraction from 1 can leave rounding errors.
TEST(CropLogic, RotateThereAndBackIsIdentity)
{
    for (int angle : {90, 180, 270}) {
        QRectF r(0.1, 0.2, 0.3, 0.4);
        CropLogic::rotateRect(r, angle, false);
        CropLogic::rotateRect(r, angle, true);
        EXPECT_TRUE(fuzzyCompareRects(r, QRectF(0.1, 0.2, 0.3, 0.4))) << angle;
    }
}

// A horizontal flip maps x to 1 - x - width, here 1 - 0.1 - 0.3 = 0.6; a vertical one maps y to
// 0.4 in the same way. With both flips set, the inverse flag gives the same rectangle.
TEST(CropLogic, FlipRectMirrorsWithinUnitSquare)
{
    const QRectF in(0.1, 0.2, 0.3, 0.4);
    const struct
    {
        bool h, v, inverse;
        QRectF out;
    } cases[] = {
        {false, false, false, in},
        {true, false, false, QRectF(0.6, 0.2, 0.3, 0.4)},
        {false, true, false, QRectF(0.1, 0.4, 0.3, 0.4)},
        {true, true, false, QRectF(0.6, 0.4, 0.3, 0.4)},
        {true, true, true, QRectF(0.6, 0.4, 0.3, 0.4)},
    };
    for (const auto &c : cases) {
        QRectF r = in;
        CropLogic::flipRect(r, c.h, c.v, c.inverse);
        EXPECT_TRUE(fuzzyCompareRects(r, c.out)) << c.h << c.v << c.inverse << " got " << r.x() << ',' << r.y();
    }
}

// The tolerance is relative: 0.1 + 0.2 matches 0.3, but a difference of one millionth does not
// pass.
TEST(CropLogic, FuzzyCompareRects)
{
    EXPECT_TRUE(fuzzyCompareRects(Unit, QRectF(0, 0, 1, 1)));
    EXPECT_TRUE(fuzzyCompareRects(QRectF(0.1 + 0.2, 0, 1, 1), QRectF(0.3, 0, 1, 1)));
    EXPECT_FALSE(fuzzyCompareRects(QRectF(1e-300, 0, 1, 1), Unit)); // 0 equals only 0
    EXPECT_FALSE(fuzzyCompareRects(QRectF(0, 0, 1.000001, 1), Unit));
}

TEST(CropLogic, CroppableTypes)
{
    EXPECT_TRUE(isCroppableClipType(Enums::VideoClip));
    EXPECT_TRUE(isCroppableClipType(Enums::PhotoClip));
    for (auto type : {Enums::AudioClip, Enums::ColorClip, Enums::TextClip, Enums::EffectClip, Enums::TransitionClip,
                      Enums::UndefinedClip})
        EXPECT_FALSE(isCroppableClipType(type)) << type;
}

// The strategy decides first: under Fit the stored crop has no influence, and blur picks between
// the two kinds of bars. Under Crop, an empty or whole-picture rectangle still means bars; other
// rectangles are compared with the band computed for this frame shape.
TEST(CropLogic, CropStateRecognisesThePresets)
{
    const QRectF portraitBand(0, 0.341796875, 1, 0.31640625);
    const struct
    {
        const char *what;
        Enums::FrameScaleStrategy strategy;
        QRectF crop;
        bool blur;
        CropLogic::CropPreset preset;
    } cases[] = {
        {"new clip", Enums::Fit, QRectF(), true, CropLogic::BlurredBars},
        {"fit without blur", Enums::Fit, QRectF(), false, CropLogic::BlackBars},
        {"fit ignores a crop", Enums::Fit, portraitBand, false, CropLogic::BlackBars},
        {"crop of the unit rectangle reads as bars", Enums::Crop, Unit, true, CropLogic::BlurredBars},
        {"empty crop reads as bars", Enums::Crop, QRectF(), false, CropLogic::BlackBars},
        {"the band that removes the bars", Enums::Crop, portraitBand, true, CropLogic::RemoveBlackBars},
        {"anything else", Enums::Crop, QRectF(0.1, 0.1, 0.5, 0.2), true, CropLogic::Custom},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DocClipPtr clip = videoClip(QSize(1080, 1920));
        clip->setProperty(PropertyKeys::FrameScaleStrategy, QVariant::fromValue(c.strategy));
        clip->setProperty(PropertyKeys::CropRect, c.crop);
        clip->setProperty(PropertyKeys::BlurBackground, c.blur);
        const CropLogic::CropState state = CropLogic::cropState(clip, 16.0 / 9.0);
        EXPECT_EQ(state.preset, c.preset);
        EXPECT_EQ(state.frameScaleStrategy, c.strategy);
        EXPECT_EQ(state.blurBackground, c.blur);
        EXPECT_EQ(state.imageSize, QSize(1080, 1920));
        EXPECT_DOUBLE_EQ(state.sourceAspect, 1080.0 / 1920.0);
    }
}

TEST(CropLogic, CropStateUsesTheDisplayedOrientation)
{
    // The same portrait video turned by 90 degrees is displayed 1920 x 1080: the band no longer
    // removes anything, so it reads as a custom crop.
    const DocClipPtr clip = videoClip(QSize(1080, 1920));
    ClipProperties::RotateFlipStruct turn;
    turn.angle = 90;
    clip->setProperty(PropertyKeys::RotateFlip, QVariant::fromValue(turn));
    clip->setProperty(PropertyKeys::FrameScaleStrategy, QVariant::fromValue(Enums::Crop));
    clip->setProperty(PropertyKeys::CropRect, QRectF(0, 0.341796875, 1, 0.31640625));
    CropLogic::CropState state = CropLogic::cropState(clip, 16.0 / 9.0);
    EXPECT_EQ(state.preset, CropLogic::Custom);
    EXPECT_DOUBLE_EQ(state.sourceAspect, 1920.0 / 1080.0);
    EXPECT_EQ(state.rotateFlip.angle, 90);

    // The file's own rotation counts too.
    const DocClipPtr rotatedFile = videoClip(QSize(1920, 1080), 90);
    rotatedFile->setProperty(PropertyKeys::FrameScaleStrategy, QVariant::fromValue(Enums::Crop));
    rotatedFile->setProperty(PropertyKeys::CropRect, QRectF(0.341796875, 0, 0.31640625, 1));
    state = CropLogic::cropState(rotatedFile, 16.0 / 9.0);
    EXPECT_EQ(state.preset, CropLogic::RemoveBlackBars);
    EXPECT_EQ(state.rotation, 90);
}

// 1e-13 is positive but close enough to zero to be refused like the others. A refused aspect
// leaves the remaining fields at their defaults, even though the clip itself has a valid image
// size.
TEST(CropLogic, CropStateDefaultsForUnusableInput)
{
    const DocClipPtr clip = videoClip(QSize(1080, 1920));
    for (double aspect : {0.0, -1.0, 1e-13}) {
        const CropLogic::CropState state = CropLogic::cropState(clip, aspect);
        EXPECT_EQ(state.preset, CropLogic::Invalid) << aspect;
        EXPECT_FALSE(state.imageSize.isValid());
        EXPECT_EQ(state.sourceAspect, 0.0);
    }
    EXPECT_EQ(CropLogic::cropState(DocClipPtr(), 1.0).preset, CropLogic::Invalid);
}
