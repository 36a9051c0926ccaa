// A whole document composed frame by frame at 1920x1080: every pool target comes back after each
// frame, and frames at chosen times match pictures the test computes from the same media with the
// formulas of each layer (zoom about the centre, the mean of the channels, a linear dissolve, a
// box of one colour faded in over 0.15 s). Only pixels away from the pictures' edges are compared,
// where resampling cannot matter.

#include "engine/compose/videoprocessor.h"

#include "engine/compose/rendercontext.h"
#include "engine/playbackscene.h"
#include "engine/winevent.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "tests/support/composedocument.h"
#include "tests/support/glcontext.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using kvtest::ComposeDocument;

const QSize documentFrameSize(1920, 1080);
constexpr int Tolerance = 6;
// Pixels closer than this to an edge of the expected picture are not compared.
constexpr double EdgeMarginPixels = 10.0;

// An expected colour, or nothing where the picture has an edge nearby.
using Expected = std::function<bool(double u, double v, QRgb &color)>;

int documentChannelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QRgb mix(QRgb a, QRgb b, double t)
{
    const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

QRgb greyOf(QRgb color)
{
    const int grey = int(std::lround((qRed(color) + qGreen(color) + qBlue(color)) / 3.0));
    return qRgb(grey, grey, grey);
}

bool awayFrom(double value, double edge, double margin)
{
    return std::abs(value - edge) > margin;
}

// The photo zoomed about the centre (motion "zoom in", 1 to 1.1 over the clip) and made grey.
Expected photoAt(double progress)
{
    const double zoom = 1.0 + 0.1 * progress;
    return [zoom](double u, double v, QRgb &color) {
        const double x = (u - 0.5) / zoom + 0.5;
        const double y = (v - 0.5) / zoom + 0.5;
        if (!awayFrom(x, 0.5, EdgeMarginPixels / documentFrameSize.width()) ||
            !awayFrom(y, 0.5, EdgeMarginPixels / documentFrameSize.height()))
            return false;
        color = greyOf(ComposeDocument::quadrant((y < 0.5 ? 0 : 2) + (x < 0.5 ? 0 : 1)));
        return true;
    };
}

Expected videoAt()
{
    return [](double u, double, QRgb &color) {
        for (int edge = 1; edge < 4; ++edge) {
            if (!awayFrom(u, edge / 4.0, EdgeMarginPixels / documentFrameSize.width()))
                return false;
        }
        color = ComposeDocument::band(std::min(3, int(u * 4.0)));
        return true;
    };
}

Expected dissolve(const Expected &from, const Expected &to, double progress)
{
    return [=](double u, double v, QRgb &color) {
        QRgb a = 0;
        QRgb b = 0;
        if (!from(u, v, a) || !to(u, v, b))
            return false;
        color = mix(a, b, progress);
        return true;
    };
}

Expected colorWithPip(double opacity)
{
    return [opacity](double u, double v, QRgb &color) {
        // The box: a square of 0.3 of the frame's height, centred on (0.7, 0.3) of the upright frame.
        const double halfWidth =
            ComposeDocument::PipSide * documentFrameSize.height() / 2.0 / documentFrameSize.width();
        const double halfHeight = ComposeDocument::PipSide / 2.0;
        const double left = ComposeDocument::PipX - halfWidth;
        const double right = ComposeDocument::PipX + halfWidth;
        const double top = ComposeDocument::PipY - halfHeight;
        const double bottom = ComposeDocument::PipY + halfHeight;
        const double mx = EdgeMarginPixels / documentFrameSize.width();
        const double my = EdgeMarginPixels / documentFrameSize.height();
        if (!awayFrom(u, left, mx) || !awayFrom(u, right, mx) || !awayFrom(v, top, my) || !awayFrom(v, bottom, my))
            return false;
        const bool inside = u > left && u < right && v > top && v < bottom;
        color = inside ? mix(ComposeDocument::colorClipColor(), ComposeDocument::pipColor(), opacity)
                       : ComposeDocument::colorClipColor();
        return true;
    };
}

// How many pixels were compared, and the largest difference among them.
struct Comparison
{
    int compared = 0;
    int worst = 0;
};

Comparison compare(const QImage &upright, const Expected &expected, const QRect &skip = QRect())
{
    Comparison result;
    for (int y = 0; y < upright.height(); y += 3) {
        for (int x = 0; x < upright.width(); x += 3) {
            if (skip.contains(x, y))
                continue;
            QRgb color = 0;
            if (!expected((x + 0.5) / upright.width(), (y + 0.5) / upright.height(), color))
                continue;
            ++result.compared;
            result.worst = std::max(result.worst, documentChannelDistance(upright.pixel(x, y), color));
        }
    }
    return result;
}

class ComposeDocumentTest : public testing::Test
{
protected:
    ComposeDocumentTest()
        : gl(documentFrameSize)
        , media(folder.path())
        , context(gl.device(), documentFrameSize, rendercontext::Encoding)
    {
        context.setWakeEvent(wake);
        scene.setDocument(&media.document());
    }

    int targetsInUse() const
    {
        const rendertargetpool *pool = context.engine()->targetPool();
        return pool->liveCount() - pool->freeCount();
    }

    // What the clip states keep between frames (cached still layers, title pictures).
    int targetsKeptByClips() const
    {
        int kept = 0;
        for (auto it = scene.activeClips().cbegin(); it != scene.activeClips().cend(); ++it) {
            if (const ClipRenderState *state = context.findClipState(it.key()))
                kept += state->textures.size();
        }
        return kept;
    }

    // The frame at the time, upright as the media processor reads it back; the decoders are
    // waited for through the wake event, as the frame-cache thread does.
    QImage frameAt(qint64 atMs, HRESULT *result = nullptr, bool crop = false)
    {
        scene.setPosition(Time::fromMsecs(atMs));
        scene.rebuild();
        context.setRenderNow(true);
        videoprocessor::prepare(scene, context);
        for (int pass = 0; pass < 100 && !videoprocessor::framesReady(scene, context, false); ++pass) {
            if (!wake->wait(5000))
                break;
        }
        rendertarget *frame = nullptr;
        const HRESULT hr =
            crop ? videoprocessor::renderCrop(scene, context, &frame) : videoprocessor::render(scene, context, &frame);
        context.setRenderNow(false);
        if (result)
            *result = hr;
        if (!frame)
            return QImage();
        const QImage upright = gl.readBack(frame->texture()).mirrored(false, true);
        frame->release();
        return upright;
    }

    QTemporaryDir folder;
    kvtest::GlContext gl;
    ComposeDocument media;
    std::shared_ptr<WinEvent> wake = WinEvent::create();
    rendercontext context;
    playbackscene scene;
};

TEST_F(ComposeDocumentTest, EveryFrameGivesEveryTargetBack)
{
    ASSERT_TRUE(media.isValid());
    ASSERT_TRUE(context.isValid());
    for (qint64 atMs = 0; atMs < ComposeDocument::DurationMs; atMs += 100) {
        HRESULT hr = E_FAIL;
        ASSERT_FALSE(frameAt(atMs, &hr).isNull()) << atMs;
        EXPECT_EQ(hr, S_OK) << atMs;
        EXPECT_EQ(targetsInUse(), targetsKeptByClips()) << atMs;
    }
    context.dropClipStates({});
    EXPECT_EQ(targetsInUse(), 0);
}

TEST_F(ComposeDocumentTest, FramesMatchTheLayersFormulas)
{
    ASSERT_TRUE(media.isValid());
    struct TimeCase
    {
        qint64 atMs;
        Expected expected;
    };
    const TimeCase cases[] = {
        {500, photoAt(0.5)},
        // The first frame of the dissolve (progress 0) is the earlier clip's.
        {750, photoAt(0.75)},
        {875, dissolve(photoAt(0.875), videoAt(), 0.5)},
        {1250, videoAt()},
        {1800, colorWithPip(50.0 / 150.0)},
        {2200, colorWithPip(1.0)},
        {2950, colorWithPip(50.0 / 150.0)},
    };
    for (const TimeCase &c : cases) {
        const QImage upright = frameAt(c.atMs);
        ASSERT_FALSE(upright.isNull()) << c.atMs;
        const Comparison comparison = compare(upright, c.expected);
        EXPECT_GT(comparison.compared, upright.width() * upright.height() / 9 * 8 / 10) << c.atMs;
        EXPECT_LE(comparison.worst, Tolerance) << c.atMs;
    }
}

TEST_F(ComposeDocumentTest, TheTitleDrawsOverTheFilteredPhoto)
{
    ASSERT_TRUE(media.isValid());
    const QImage upright = frameAt(200);
    ASSERT_FALSE(upright.isNull());
    // The title's look (its text and the layers behind it) changes the grey zoomed photo.
    EXPECT_GT(compare(upright, photoAt(0.2)).worst, 40);
}

TEST_F(ComposeDocumentTest, CropModeLeavesTheTransitionOut)
{
    ASSERT_TRUE(media.isValid());
    // Half-way through the dissolve both clips are listed; without the blend the later one shows.
    HRESULT hr = E_FAIL;
    const QImage upright = frameAt(875, &hr, true);
    ASSERT_FALSE(upright.isNull());
    EXPECT_EQ(hr, S_OK);
    EXPECT_LE(compare(upright, videoAt()).worst, Tolerance);
    EXPECT_EQ(context.mode(), rendercontext::Encoding);
    EXPECT_FALSE(context.cropRender());
}

TEST_F(ComposeDocumentTest, AnUnreadableWatermarkFailsTheExportFrame)
{
    ASSERT_TRUE(media.isValid());
    context.setWatermarkPath(folder.path() + QStringLiteral("/no-such-mark.png"));
    HRESULT hr = S_OK;
    EXPECT_TRUE(frameAt(500, &hr).isNull());
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(targetsInUse(), targetsKeptByClips());
}

} // namespace
