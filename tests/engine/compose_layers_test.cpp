// The layer loop of the frame composition driver, on colour clips of a 320x180 frame: what a list
// of clips composes to, and that every pool target is given back.

#include "engine/compose/videoprocessor.h"

#include "document/clipproperties.h"
#include "engine/compose/rendercontext.h"
#include "engine/playbackscene.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/motion.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/tiltshift.h"
#include "render/transformation.h"
#include "tests/engine/composetestclips.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

namespace PK = PropertyKeys;
using namespace composetest;

namespace {

// GoogleTest builds a new fixture object for each test, so clip states and pool targets never
// carry over from one test to the next.
class ComposeLayers : public testing::Test
{
protected:
    ComposeLayers()
        : gl(frameSize)
        , context(gl.device(), frameSize, rendercontext::Encoding)
    {
        // Halfway through the 0 to 1000 ms clips most tests use; tests that depend on time set
        // their own position.
        scene.setPosition(Time::fromMsecs(500));
    }

    int targetsInUse() const
    {
        // Live targets less the free ones are those handed out and not yet given back, including
        // those that cached clip states still hold.
        const rendertargetpool *pool = context.engine()->targetPool();
        return pool->liveCount() - pool->freeCount();
    }

    // Composes the list and reads the frame back; null when nothing was composed.
    QImage compose(const QVector<DocClipPtr> &layers, HRESULT *result = nullptr)
    {
        // The result and the frame are reported separately, since a failing call may still hand
        // out a frame. Starting from null tells the two outcomes apart.
        rendertarget *frame = nullptr;
        const HRESULT hr = videoprocessor::composeLayers(scene, context, layers, &frame);
        if (result)
            *result = hr;
        if (!frame)
            return QImage();
        // The pixels are copied out before the release, because a released target can be handed
        // out again by the pool.
        const QImage picture = gl.readBack(frame->texture());
        frame->release();
        return picture;
    }

    // Declaration order matters: the size initialises both contexts, and the render context is
    // destroyed before the GL context whose device it was given.
    const QSize frameSize{320, 180};
    kvtest::GlContext gl;
    rendercontext context;
    playbackscene scene;
};

TEST_F(ComposeLayers, NothingToBaseAnOverlayOnFailsAndLeaksNothing)
{
    ASSERT_TRUE(context.isValid());
    // The count is compared with this starting value, not with zero, so targets the context itself
    // may hold do not matter.
    const int before = targetsInUse();
    HRESULT hr = S_OK;
    EXPECT_TRUE(compose({}, &hr).isNull());
    EXPECT_EQ(hr, E_FAIL);
    // A picture-in-picture clip does not count as a base, so alone it fails just like the empty
    // list.
    EXPECT_TRUE(compose({colorClip(Qt::red, 0, 1000, Overlay::Pip)}, &hr).isNull());
    EXPECT_EQ(hr, E_FAIL);
    // The overlay's still layer stays cached in its clip's state until the state goes.
    context.dropClipStates({});
    EXPECT_EQ(targetsInUse(), before);
}

TEST_F(ComposeLayers, EffectsBeforeAnyBaseAreSkippedAndTheLaterFullFrameClipShows)
{
    const DocClipPtr greyscale = effectClip(blackAndWhite(), 0, 1000);
    // The effect has nothing below it yet, and the null clip in the middle must be passed over.
    // The second full-frame clip then hides the first: a surviving red layer or a late greyscale
    // would both miss the expected blue.
    const QImage picture = compose(
        {greyscale, colorClip(QColor(200, 40, 40), 0, 1000), DocClipPtr(), colorClip(QColor(30, 90, 220), 0, 1000)});
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(isUniform(picture, qRgb(30, 90, 220), 1));
}

TEST_F(ComposeLayers, AnEffectOverAPendingOverlayChangesOnlyTheOverlay)
{
    const DocClipPtr base = colorClip(QColor(200, 40, 40), 0, 1000);
    const DocClipPtr pip = colorClip(QColor(30, 90, 220), 0, 1000, Overlay::Pip);
    setPipGeometry(pip, 0.5, 0.5, 0.5, 0.5, Enums::Rect);
    pip->setProperty(PK::ClipDuration, QVariant::fromValue(Time::fromMsecs(1000)));
    // The effect follows the overlay directly in the list, so it acts on the overlay while that is
    // still waiting to be drawn. The null entry at the end must not disturb the closing of that
    // overlay.
    const QImage picture = compose({base, pip, effectClip(blackAndWhite(), 0, 1000), DocClipPtr()});
    ASSERT_FALSE(picture.isNull());
    // The base keeps its colour; the box in the middle is the grey of the overlay's colour.
    EXPECT_LE(channelDistance(picture.pixel(5, 5), qRgb(200, 40, 40)), 1);
    // The grey is the plain mean, 340 / 3 = 113 in integers. A luma weighting would give about 87,
    // well outside the tolerance of 2.
    const int grey = (30 + 90 + 220) / 3;
    EXPECT_LE(channelDistance(picture.pixel(160, 90), qRgb(grey, grey, grey)), 2);
}

TEST_F(ComposeLayers, TheEffectKindFollowsThePreset)
{
    // One set of clip properties and a check on the runtime type of the effect object that
    // composing creates for it.
    struct KindCase
    {
        QVariantHash properties;
        std::function<bool(dxeffect *)> isKind;
    };
    const QVariantHash motionPreset{{shaderIdKey(), QStringLiteral("{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}")},
                                    {parentIdKey(), QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}")},
                                    {EffectKeys::motionType(), 32},
                                    {EffectKeys::motionDirection(), 4}};
    // The first three presets must reach their own effect classes; the black and white one has to
    // end up as the general effectBuilder.
    const KindCase cases[] = {
        {motionPreset, [](dxeffect *e) { return dynamic_cast<motion *>(e) != nullptr; }},
        {{{shaderIdKey(), QStringLiteral("PowerWave.hlsl")}},
         [](dxeffect *e) { return dynamic_cast<transformation *>(e) != nullptr; }},
        {{{shaderIdKey(), QStringLiteral("{1bc1f04f-8494-4804-af65-c76978bacd40}")},
          {EffectKeys::parameter1(), 102},
          {EffectKeys::parameter2(), 153}},
         [](dxeffect *e) { return dynamic_cast<tiltshift *>(e) != nullptr; }},
        {blackAndWhite(), [](dxeffect *e) { return dynamic_cast<effectBuilder *>(e) != nullptr; }},
    };
    for (const KindCase &c : cases) {
        const DocClipPtr effect = effectClip(c.properties, 0, 1000);
        // Composing is what creates the effect and keeps it in the clip's state, so the lookup by
        // uuid has to come after it.
        ASSERT_FALSE(compose({colorClip(Qt::red, 0, 1000), effect}).isNull());
        const ClipRenderState *state = context.findClipState(effect->uuid());
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(c.isKind(state->effect.get())) << c.properties.value(shaderIdKey()).toString().toStdString();
    }
}

TEST_F(ComposeLayers, ATiltShiftWithoutOneBandLimitLeavesTheFrame)
{
    // Only the first limit is set, while the tilt shift case of the previous test gives both 102
    // and 153.
    const QVariantHash halfTilt{{shaderIdKey(), QStringLiteral("{1BC1F04F-8494-4804-AF65-C76978BACD40}")},
                                {EffectKeys::parameter1(), 102}};
    // Stripes are needed here: a blur over a single flat colour would change nothing and the
    // comparison would pass regardless.
    const QImage picture = compose({stripesClip(0, 1000), effectClip(halfTilt, 0, 1000)});
    const QImage plain = compose({stripesClip(0, 1000)});
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(kvtest::maxChannelDifference(picture, plain), 0);
}

TEST_F(ComposeLayers, TheElapsedTimeKeyCountsFromTheClipsStartAndSnowflakesFromTheDocuments)
{
    QVariantHash timed = blackAndWhite();
    timed.insert(EffectKeys::timeMs(), 1);
    const DocClipPtr filter = effectClip(timed, 2000, 3000);
    const DocClipPtr snow =
        effectClip({{shaderIdKey(), QStringLiteral("{daeb6609-222e-400e-aafa-6b6bae56151a}")}}, 2000, 3000);
    // Dereferences the clip's state unchecked, so it may be called only after a compose that
    // included the clip. The -1 for another kind of effect matches none of the expected times.
    const auto timeOf = [&](const DocClipPtr &clip) {
        auto *builder = dynamic_cast<effectBuilder *>(context.findClipState(clip->uuid())->effect.get());
        return builder ? int(builder->block().dummy3) : -1;
    };
    // Both clips start at 2000 ms. At the position 3000 the filter must read 1000, counted from
    // its start, and the snow the full 3000.
    for (const int ms : {2000, 3000}) {
        scene.setPosition(Time::fromMsecs(ms));
        ASSERT_FALSE(compose({colorClip(Qt::red, 0, 5000), filter, snow}).isNull());
        EXPECT_EQ(timeOf(filter), ms - 2000);
        EXPECT_EQ(timeOf(snow), ms);
    }
}

TEST_F(ComposeLayers, AMotionProgressOutsideTheClipKeepsTheLastOne)
{
    const QVariantHash zoom{{shaderIdKey(), QStringLiteral("{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}")},
                            {parentIdKey(), QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}")},
                            {EffectKeys::motionType(), 32},
                            {EffectKeys::motionDirection(), 4}};
    const DocClipPtr effect = effectClip(zoom, 0, 1000);
    // 250 ms into a 1000 ms clip is a progress of 0.25. At 1500 ms it would be 1.5, which is out
    // of range and not stored, so the effect still reports 0.25. The base runs to 5000 ms and
    // covers both positions.
    scene.setPosition(Time::fromMsecs(250));
    ASSERT_FALSE(compose({stripesClip(0, 5000), effect}).isNull());
    scene.setPosition(Time::fromMsecs(1500));
    ASSERT_FALSE(compose({stripesClip(0, 5000), effect}).isNull());
    EXPECT_FLOAT_EQ(context.findClipState(effect->uuid())->effect->progress(), 0.25f);
}

} // namespace
