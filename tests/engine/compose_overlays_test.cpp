// Picture-in-picture, titles and the export watermark over a composed frame.

#include "engine/compose/videoprocessor.h"

#include "engine/compose/rendercontext.h"
#include "engine/playbackscene.h"
#include "engine/zepcore.h"
#include "foundation/propertykeys.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "tests/engine/composetestclips.h"
#include "tests/support/glcontext.h"
#include "titles/blurtext.h"
#include "titles/textpresetids.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace PK = PropertyKeys;
using namespace composetest;

namespace {

// The red channels, 200 and 30, lie 170 apart, which gives pipShare a wide scale to measure the
// mix on.
const QRgb baseColor = qRgb(200, 40, 40);
const QRgb pipColor = qRgb(30, 90, 220);

class ComposeOverlays : public testing::Test
{
protected:
    // The size is a parameter so that a derived fixture can run the same helpers on a larger
    // frame.
    explicit ComposeOverlays(const QSize &size = QSize(320, 180))
        : frameSize(size)
        , gl(frameSize)
        , context(gl.device(), frameSize, rendercontext::Encoding)
    {
    }

    int targetsInUse() const
    {
        // Counts the targets handed out and not given back, cached layers of clip states included.
        const rendertargetpool *pool = context.engine()->targetPool();
        return pool->liveCount() - pool->freeCount();
    }

    // Moves the scene to the given time before composing. Clip states stay in the context between
    // calls, so successive calls behave like successive frames of one playback.
    QImage compose(const QVector<DocClipPtr> &layers, qint64 atMs, HRESULT *result = nullptr)
    {
        scene.setPosition(Time::fromMsecs(atMs));
        rendertarget *frame = nullptr;
        const HRESULT hr = videoprocessor::composeLayers(scene, context, layers, &frame);
        if (result)
            *result = hr;
        if (!frame)
            return QImage();
        const QImage picture = gl.readBack(frame->texture());
        frame->release();
        return picture;
    }

    // Initialised first, since both contexts below take their size from this member.
    QSize frameSize;
    kvtest::GlContext gl;
    rendercontext context;
    playbackscene scene;
};

// The pip's share of the centre pixel, from the red channel of base and overlay.
double pipShare(const QImage &picture)
{
    // Assumes a linear mix of the two colours: a centre red of 115 gives (200 - 115) / 170 = 0.5,
    // and 1.0 means the overlay hides the base completely.
    const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
    return double(qRed(baseColor) - qRed(centre)) / double(qRed(baseColor) - qRed(pipColor));
}

TEST_F(ComposeOverlays, AnOverlayFadesInOverItsFirstTenthsUnlessPipIsBeingEdited)
{
    const DocClipPtr pip = colorClip(QColor(pipColor), 0, 3000, Overlay::Pip);
    setPipGeometry(pip, 0.5, 0.5, 0.5, 0.5, Enums::Rect);
    // This clip lasts 1000 ms and is expected at full strength even at time 0, so a short overlay
    // has no fade.
    const DocClipPtr shortPip = colorClip(QColor(pipColor), 0, 1000, Overlay::Pip);
    setPipGeometry(shortPip, 0.5, 0.5, 0.5, 0.5, Enums::Rect);
    const DocClipPtr base = colorClip(QColor(baseColor), 0, 3000);

    // The expected shares fit a ramp of 150 ms at each end of the 3000 ms clip: 100 / 150 is two
    // thirds on the way in, and with 50 ms left 50 / 150 is one third on the way out.
    EXPECT_NEAR(pipShare(compose({base, pip}, 100)), 2.0 / 3.0, 0.01);
    EXPECT_NEAR(pipShare(compose({base, pip}, 2950)), 1.0 / 3.0, 0.01);
    EXPECT_NEAR(pipShare(compose({base, pip}, 1500)), 1.0, 0.01);
    EXPECT_NEAR(pipShare(compose({base, shortPip}, 0)), 1.0, 0.01);
    // The mode stays set in the context, so this check comes last. The same moment that gave two
    // thirds above now shows the overlay in full.
    context.setPreviewMode(ZEPCore::ModePip);
    EXPECT_NEAR(pipShare(compose({base, pip}, 100)), 1.0, 0.01);
}

TEST_F(ComposeOverlays, ACircleOnAPortraitPictureIsFilledByItsCentre)
{
    // A 9:16 photo on a 16:9 frame: its width spans the frame's height, and the circle (the whole
    // height across) shows the photo without bars.
    const DocClipPtr pip = photoClip(QColor(pipColor), QSize(90, 160), 0, 1000, Overlay::Pip);
    // Scaled to a width of 180, the 90x160 photo becomes 180x320, so it covers the circle of
    // radius 90 and its top and bottom are cut off.
    setPipGeometry(pip, 0.5, 0.5, 1.0, 1.0, Enums::Circle);
    const QImage picture = compose({colorClip(QColor(baseColor), 0, 1000), pip}, 500);
    ASSERT_FALSE(picture.isNull());
    const QPoint centre(160, 90);
    // The points lie 80 or about 78 pixels from the centre, inside the radius of 90 but clear of
    // its edge.
    for (const QPoint offset : {QPoint(0, 0), QPoint(80, 0), QPoint(-80, 0), QPoint(0, 80), QPoint(0, -80),
                                QPoint(55, 55), QPoint(-55, -55)}) {
        EXPECT_LE(channelDistance(picture.pixel(centre + offset), pipColor), 3) << offset.x() << "," << offset.y();
    }
    // The corners of the circle's square and the frame's sides show the base.
    for (const QPoint point : {QPoint(73, 3), QPoint(246, 176), QPoint(10, 90), QPoint(310, 90)})
        EXPECT_LE(channelDistance(picture.pixel(point), baseColor), 3) << point.x() << "," << point.y();
}

TEST_F(ComposeOverlays, QuakeMovesOnlyInOddFortyMillisecondWindows)
{
    const DocClipPtr pip = colorClip(QColor(pipColor), 0, 3000, Overlay::Pip);
    setPipGeometry(pip, 0.5, 0.5, 0.5, 0.5, Enums::Rect, Enums::Quake);
    const DocClipPtr base = colorClip(QColor(baseColor), 0, 3000);
    // Composes one frame and returns the offset it left in the overlay's state. As that offset
    // carries over to the next frame, the calls below must stay in rising order of time.
    const auto offsets = [&](qint64 atMs) {
        compose({base, pip}, atMs);
        const ClipRenderState *state = context.findClipState(pip->uuid());
        return state ? std::array<double, 3>{state->quakeOffset[0], state->quakeOffset[1], state->quakeOffset[2]}
                     : std::array<double, 3>{};
    };
    const std::array<double, 3> still{0.0, 0.0, 0.0};
    // The window number is the time divided by 40: 10 and 30 fall in window 0, 45 and 70 in window
    // 1, 85 and 110 in window 2, and 125 in window 3. Odd windows take a new offset on each frame,
    // even ones keep the last, which is zero before the first odd window.
    EXPECT_EQ(offsets(10), still);
    EXPECT_EQ(offsets(30), still);
    const auto first = offsets(45);
    EXPECT_NE(first, still);
    const auto second = offsets(70);
    EXPECT_NE(second, first);
    EXPECT_EQ(offsets(85), second);
    EXPECT_EQ(offsets(110), second);
    EXPECT_NE(offsets(125), second);
    // Each component of the offset stays within 0.15 either way.
    for (double value : second)
        EXPECT_LE(std::abs(value), 0.15);
}

TEST_F(ComposeOverlays, AnOverlayWithoutGeometryFailsTheFrameWhenItCloses)
{
    // No setPipGeometry call follows, which is the condition under test.
    const DocClipPtr pip = colorClip(QColor(pipColor), 0, 1000, Overlay::Pip);
    HRESULT hr = S_OK;
    rendertarget *frame = nullptr;
    scene.setPosition(Time::fromMsecs(500));
    // Calls the driver directly, because the compose helper would release the frame and hide
    // whether one was handed out.
    hr = videoprocessor::composeLayers(scene, context, {colorClip(QColor(baseColor), 0, 1000), pip}, &frame);
    EXPECT_EQ(hr, E_FAIL);
    ASSERT_NE(frame, nullptr); // the partly composed base, for the caller to give back
    frame->release();
    // Cached layers in the clip states hold targets too, so the states go before the count is
    // taken.
    context.dropClipStates({});
    EXPECT_EQ(targetsInUse(), 0);
}

TEST_F(ComposeOverlays, ASubtitleShowsFromTwoTenthsBeforeItsClipToTwoTenthsAfter)
{
    // The clip runs from 1000 to 2000 ms, so the subtitle is expected from 800 to 2200. The times
    // tested lie 100 ms to either side of those limits.
    const DocClipPtr subtitle = textClip(QStringLiteral("Subtitle"), TextPresetIds::Classic, 1000, 1000);
    subtitle->setProperty(PK::Subtitle, true);
    const DocClipPtr base = colorClip(QColor(20, 20, 20), 0, 3000);
    // The base has one constant colour, so this single frame serves as the comparison for every
    // time below.
    const QImage plain = compose({base}, 500);
    const auto shows = [&](qint64 atMs) {
        return kvtest::maxChannelDifference(compose({base, subtitle}, atMs), plain) > 40;
    };
    EXPECT_FALSE(shows(700));
    EXPECT_TRUE(shows(900));
    EXPECT_TRUE(shows(1500));
    EXPECT_TRUE(shows(2100));
    EXPECT_FALSE(shows(2300));
}

class WatermarkFrame : public ComposeOverlays
{
protected:
    // On this frame the margin is 1920 / 20 = 96 pixels and the mark is 0.3 * 1920 = 576 wide,
    // both whole numbers.
    WatermarkFrame()
        : ComposeOverlays(QSize(1920, 1080))
    {
    }

    // A watermark file of one opaque colour, 400 x 200.
    QString watermarkFile()
    {
        const QString path = folder.path() + QStringLiteral("/mark.png");
        QImage mark(400, 200, QImage::Format_RGB32);
        mark.fill(QColor(250, 250, 250));
        mark.save(path);
        return path;
    }

    // The frame of a whole-document render, upright as the media processor reads it back.
    QImage renderUpright(HRESULT *result)
    {
        scene.setPosition(Time::fromMsecs(500));
        rendertarget *frame = nullptr;
        *result = videoprocessor::composeLayers(scene, context, {colorClip(QColor(0, 0, 0), 0, 1000)}, &frame);
        // The watermark goes straight onto the composed frame, and only if composing succeeded;
        // its result then replaces the composing one.
        if (frame && SUCCEEDED(*result))
            *result = videoprocessor::drawUserWatermark(context, frame);
        if (!frame)
            return QImage();
        // Frames are kept bottom-up, so without the flip the top and bottom positions would appear
        // swapped.
        const QImage picture = gl.readBack(frame->texture()).mirrored(false, true);
        frame->release();
        return picture;
    }

    QTemporaryDir folder;
};

// The bounding box of the pixels brighter than half.
QRect brightBox(const QImage &picture)
{
    // Uniting with a null rectangle gives the other one, so the first bright pixel starts the box.
    // Without bright pixels the box stays null.
    QRect box;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qRed(picture.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST_F(WatermarkFrame, AtTheRightBottomItsVisibleEdgesKeepOneTwentiethOfTheWidth)
{
    context.setWatermarkPath(watermarkFile());
    // Position 0 must land in the same corner as 9.
    for (const int position : {9, 0}) {
        context.setWatermarkPosition(position);
        HRESULT hr = E_FAIL;
        const QImage picture = renderUpright(&hr);
        ASSERT_EQ(hr, S_OK);
        const QRect box = brightBox(picture);
        // QRect::right() is the last column inside the box, hence the extra 1: a right edge at
        // 1823 leaves 96 columns free.
        EXPECT_NEAR(1920 - 1 - box.right(), 96, 1) << position;
        // The lower margin is also taken from the width: a twentieth of the height would be only
        // 54.
        EXPECT_NEAR(1080 - 1 - box.bottom(), 96, 1) << position;
        // 0.3 of the frame wide: the file's 2:1 fits the box by its width.
        EXPECT_NEAR(box.width(), 576, 2);
    }
    context.setWatermarkPosition(1);
    HRESULT hr = E_FAIL;
    const QRect topLeft = brightBox(renderUpright(&hr));
    EXPECT_NEAR(topLeft.left(), 96, 1);
    EXPECT_NEAR(topLeft.top(), 96, 1);
}

TEST_F(WatermarkFrame, AnUnreadableWatermarkFailsTheFrameWithNothingLeft)
{
    context.setWatermarkPath(folder.path() + QStringLiteral("/missing.png"));
    rendertarget *watermark = nullptr;
    // Calls the loader on its own: it must report failure, leave the pointer null and keep no pool
    // target.
    EXPECT_FALSE(videoprocessor::loadUserWatermark(context, context.watermarkPath(), &watermark));
    EXPECT_EQ(watermark, nullptr);
    EXPECT_EQ(targetsInUse(), 0);
}

} // namespace

// Titles are drawn top-down and frames kept bottom-up: an underscore, which sits low in its line,
// must land below the middle of the upright frame, for the Qt-drawn presets and the animated ones.
TEST_F(ComposeOverlays, ATitleIsUprightInTheComposedFrame)
{
    const DocClipPtr base = colorClip(QColor(20, 20, 20), 0, 3000);
    // Read back as the media processor shows them: the last texture row on top.
    const QImage plain = compose({base}, 500).mirrored();
    for (const char *preset : {TextPresetIds::Classic, blurtext::PresetId}) {
        SCOPED_TRACE(preset);
        const DocClipPtr title = textClip(QStringLiteral("_"), QString::fromLatin1(preset), 0, 3000);
        const QImage titled = compose({base, title}, 1500).mirrored();
        // The mean row of all changed pixels tells where the underscore landed. In the 180 row
        // picture it must lie below row 90; an upside-down title would put it above.
        qint64 rowSum = 0;
        qint64 changed = 0;
        for (int y = 0; y < titled.height(); ++y) {
            for (int x = 0; x < titled.width(); ++x) {
                if (channelDistance(titled.pixel(x, y), plain.pixel(x, y)) > 60) {
                    rowSum += y;
                    ++changed;
                }
            }
        }
        // Also guards the division below when the title drew nothing visible.
        ASSERT_GT(changed, 0);
        EXPECT_GT(double(rowSum) / changed, titled.height() / 2.0);
        // Drops the first title's cached state before the next preset is composed.
        context.dropClipStates({});
    }
}
