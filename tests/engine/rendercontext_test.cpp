/*
 * Checks how rendercontext puts title text onto a frame, on a real GL device with targets from its
 * engine's pool. A clip goes to drawTextLayer together with a pointer to the frame; the layer
 * either draws into that frame or leaves another one in the pointer, so the tests watch both the
 * pixels and who holds the target. Between calls the context keeps a record per clip uuid, holding
 * the effect and stored textures, until pruneClipData drops it. Progress, text reduction and the
 * reading of a document clip are static functions, and the first two are tested without a device.
 */
#include "engine/compose/rendercontext.h"

#include "document/clipproperties.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "storage/textpresetsrepository.h"
#include "titles/adventure.h"
#include "titles/barcode.h"
#include "titles/blurtext.h"
#include "titles/earthquake.h"
#include "titles/strobe.h"
#include "titles/summer.h"
#include "titles/textdevicecontext.h"
#include "titles/texteffect.h"
#include "titles/textpresetids.h"
#include "titles/vacation.h"

#include "platform/gpu/gputexture.h"
#include "tests/support/glcontext.h"

#include <QColor>
#include <gtest/gtest.h>

namespace PK = PropertyKeys;

namespace {

const Time contextSecond = Time::fromMsecs(1000);

// The clip has no transitions: it starts at 2 s, which is also where its left transition ends, and
// the span between transitions is the full 10 s. That span is longer than the 4 s and 6 s
// animations, so it does not cut them short unless a test lowers it.
rendercontext::TextClip contextTextClip(const QString &preset, const QString &text = QStringLiteral("Hello world"))
{
    rendercontext::TextClip clip;
    clip.uuid = QStringLiteral("{00000000-0000-0000-0000-00000000000a}");
    clip.properties.insert(PK::Html, text);
    clip.properties.insert(PK::TextPreset, preset);
    clip.duration = Time::fromMsecs(10000);
    clip.clipPos = Time::fromMsecs(2000);
    clip.startAfterLeftTransition = Time::fromMsecs(2000);
    clip.durationBetweenTransitions = Time::fromMsecs(10000);
    return clip;
}

// The same clip as a clip of the document.
DocClipPtr docTextClip(const QString &preset, const QString &text = QStringLiteral("Hello world"))
{
    const rendercontext::TextClip values = contextTextClip(preset, text);
    MediaLibraryItem item;
    item.clipType = Enums::TextClip;
    item.uuid = preset;
    DocClip::PropertyHash properties = values.properties;
    // clipDuration() follows this property, as the invalid-duration test relies on, so the
    // duration is given here as well as in the constructor.
    properties.insert(PK::ClipDuration, QVariant::fromValue(values.duration));
    return DocClipPtr::create(Enums::TextClip, QStringLiteral("{00000000-0000-0000-0000-0000000000f1}"), item,
                              values.clipPos, values.duration, values.uuid, properties);
}

// The highest alpha in the image, 0 for an empty one. On a frame cleared to transparent, any value
// above 0 means that something was drawn.
int contextMaxAlpha(const QImage &image)
{
    int result = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result = std::max(result, qAlpha(image.pixel(x, y)));
    return result;
}

// Each test gets a GL context and a rendercontext of its own, so clip records and pool counts
// start fresh.
class RenderContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so the tests can use the
        // device and the engine without checking them again.
        ASSERT_TRUE(m_gl.isValid()) << "no OpenGL context";
        m_context = std::make_unique<rendercontext>(m_gl.device(), QSize(320, 180));
        ASSERT_TRUE(m_context->engine());
    }

    // A cleared frame of the pool, drawn into by the title layer.
    rendertargetptr frame()
    {
        rendertarget *target = nullptr;
        EXPECT_EQ(m_context->engine()->targetPool()->acquire(&target), S_OK);
        // The clear sets alpha to 0 as well, so that what contextMaxAlpha later finds comes from
        // the title layer and not from earlier contents of the target.
        m_gl.device()->clear(target->texture(), 0, 0, 0, 0);
        // The pointer takes over the reference that acquire handed out and gives it back when it
        // goes; no extra one is added.
        return rendertargetptr(target);
    }

    // Declared before the context because members are destroyed in reverse order: the
    // rendercontext must go while its GL device still exists.
    kvtest::GlContext m_gl{QSize(320, 180)};
    std::unique_ptr<rendercontext> m_context;
};

} // namespace

TEST(RenderContextProgress, TheAnimationRunsOverItsDurationWithinTheClip)
{
    rendercontext::TextClip clip = contextTextClip(QString::fromLatin1(barcode::PresetId));
    const Time start = clip.startAfterLeftTransition;
    // Four seconds for most presets, six for Blur and Adventure.
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start), 0.0f);
    // One second of the four gives 1/4; five seconds lie past the end and are held at 1.
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start + contextSecond), 0.25f);
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start + contextSecond * 5), 1.0f);
    clip.properties.insert(PK::TextPreset, QString::fromLatin1(adventure::PresetId));
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start + contextSecond * 3), 0.5f);
    clip.properties.insert(PK::TextPreset, QString::fromLatin1(blurtext::PresetId));
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start + contextSecond * 3), 0.5f);

    // The speed shortens it, the clip's span limits it, a stored duration replaces it.
    clip.properties.insert(PK::TextAnimationSpeed, 2.0);
    // The preset is still Blur, so six seconds at double speed become three: three seconds in is
    // the end, and one second in is 1/3.
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start + contextSecond * 3), 1.0f);
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start + contextSecond), 1.0f / 3.0f);
    // The span of two seconds is now shorter than the three-second animation and takes its place,
    // so one second in is 1/2.
    clip.durationBetweenTransitions = contextSecond * 2;
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start + contextSecond), 0.5f);
    // The span is raised out of the way first; left at two seconds it would cut the stored
    // duration short as well. Ten seconds at double speed make five, so one second in is 1/5.
    clip.durationBetweenTransitions = contextSecond * 100;
    clip.properties.insert(PK::TextDuration, QVariant::fromValue(contextSecond * 10));
    // Ten seconds at twice the speed.
    EXPECT_FLOAT_EQ(rendercontext::textAnimationProgress(clip, start + contextSecond), 0.2f);
}

TEST(RenderContextText, RichTextIsReducedToItsWords)
{
    // Plain text keeps its line break, while markup loses its tags but not the space between the
    // words.
    EXPECT_EQ(rendercontext::titleText(QStringLiteral("plain\ntext")), QStringLiteral("plain\ntext"));
    EXPECT_EQ(rendercontext::titleText(QStringLiteral("<html><body><p>Big <b>day</b></p></body></html>")),
              QStringLiteral("Big day"));
}

TEST_F(RenderContextTest, TheTextDeviceContextIsMadeOnceAndFollowsTheScale)
{
    // The scale is set before the text device context is first asked for, so this value has to be
    // picked up when it is made. The later setScale has to reach the same, already existing
    // object.
    m_context->setScale(0.5f);
    textdevicecontext *context = m_context->textDeviceContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->scale(), 0.5f);
    EXPECT_EQ(context->engine(), m_context->engine());
    EXPECT_EQ(m_context->textDeviceContext(), context);
    m_context->setScale(2.0f);
    EXPECT_EQ(context->scale(), 2.0f);
    EXPECT_EQ(m_context->flags(), 0x31);
    EXPECT_TRUE(m_context->keepTextTextures());
    EXPECT_TRUE(m_context->keepLayerTextures());
}

TEST_F(RenderContextTest, AnimatedPresetsAreDrawnByTheirEffectOthersAreNot)
{
    const char *animated[] = {adventure::PresetId, barcode::PresetId, blurtext::PresetId, earthquake::PresetId,
                              strobe::PresetId,    summer::PresetId,  vacation::PresetId};
    for (const char *preset : animated) {
        DocClipPtr clip = docTextClip(QString::fromLatin1(preset));
        clip->setProperty(PK::TextColor, QColor(Qt::yellow));
        rendertargetptr target = frame();
        rendertarget *drawn = target.get();
        EXPECT_EQ(m_context->drawTextLayer(clip, clip->startAfterLeftTransition() + contextSecond * 2, &drawn), S_OK)
            << preset;
        // An effect draws into the frame it was given, so the pointer is unchanged and target can
        // stay the owner throughout the call.
        EXPECT_EQ(drawn, target.get());
        ASSERT_TRUE(m_context->clipData(clip->uuid()).textEffect) << preset;
        EXPECT_EQ(m_context->clipData(clip->uuid()).textEffect->color(), QColor(Qt::yellow));
        const QImage image = m_gl.readBack(target->texture());
        EXPECT_GT(contextMaxAlpha(image), 100) << preset;
        // The clips of these loops share one uuid. Dropping the record makes the next preset look
        // up its own effect instead of meeting the one kept for the last.
        m_context->pruneClipData({});
    }

    for (const char *preset : {TextPresetIds::NoPreset, TextPresetIds::Classic, TextPresetIds::Bloom}) {
        DocClipPtr clip = docTextClip(QString::fromLatin1(preset));
        // Without an effect the call may swap the frame, so ownership is released into the raw
        // pointer and whichever target comes back is wrapped afterwards.
        rendertarget *drawn = frame().release();
        m_context->drawTextLayer(clip, clip->startAfterLeftTransition() + contextSecond, &drawn);
        rendertargetptr target(drawn);
        // A missing effect alone could also mean that nobody looked for one; the flag shows that
        // the lookup took place and found none.
        EXPECT_TRUE(m_context->clipData(clip->uuid()).textEffectLookedUp);
        EXPECT_FALSE(m_context->clipData(clip->uuid()).textEffect) << preset;
        m_context->pruneClipData({});
    }
}

TEST_F(RenderContextTest, AnEffectIsKeptPerClipUntilPruned)
{
    DocClipPtr clip = docTextClip(QString::fromLatin1(summer::PresetId));
    rendertargetptr target = frame();
    rendertarget *drawn = target.get();
    ASSERT_EQ(m_context->drawTextLayer(clip, clip->startAfterLeftTransition(), &drawn), S_OK);
    // Kept as a bare pointer for its identity only: the second draw, one second later, must find
    // this same object and not a new one.
    texteffect *effect = m_context->clipData(clip->uuid()).textEffect.get();
    ASSERT_TRUE(effect);
    ASSERT_EQ(m_context->drawTextLayer(clip, clip->startAfterLeftTransition() + contextSecond, &drawn), S_OK);
    EXPECT_EQ(m_context->clipData(clip->uuid()).textEffect.get(), effect);

    // Pruning drops the record with the textures it holds.
    rendertarget *stored = nullptr;
    ASSERT_EQ(m_context->engine()->targetPool()->acquire(&stored), S_OK);
    // The record takes over the reference from acquire; nothing here releases it, so pruning has
    // to return the target to the pool.
    m_context->clipData(clip->uuid()).setTexture(QStringLiteral("text"), stored);
    const QString other = QStringLiteral("{00000000-0000-0000-0000-00000000000b}");
    // Asking for the data of an unknown uuid creates its record, which is all this call is for.
    m_context->clipData(other);
    // This is the number of free targets, despite the name. Pruning the first clip must raise it
    // by exactly one, for the stored texture.
    const int live = m_context->engine()->targetPool()->freeCount();
    m_context->pruneClipData({other});
    EXPECT_FALSE(m_context->hasClipData(clip->uuid()));
    EXPECT_TRUE(m_context->hasClipData(other));
    EXPECT_EQ(m_context->engine()->targetPool()->freeCount(), live + 1);
    m_context->pruneClipData({});
    EXPECT_EQ(m_context->clipDataCount(), 0);
}

TEST_F(RenderContextTest, EmptyTextOrAnInvalidDurationDrawsNothing)
{
    DocClipPtr clip = docTextClip(QString::fromLatin1(barcode::PresetId), QString());
    rendertargetptr target = frame();
    rendertarget *drawn = target.get();
    EXPECT_EQ(m_context->drawTextLayer(clip, clip->startAfterLeftTransition() + contextSecond, &drawn), S_OK);
    clip = docTextClip(QString::fromLatin1(barcode::PresetId));
    clip->setProperty(PK::ClipDuration, QVariant::fromValue(Time::invalid()));
    ASSERT_FALSE(clip->clipDuration().isValid());
    EXPECT_EQ(m_context->drawTextLayer(clip, clip->startAfterLeftTransition() + contextSecond, &drawn), S_OK);
    // Both calls succeed but return before a clip record is created, and the frame stays fully
    // transparent.
    EXPECT_EQ(m_context->clipDataCount(), 0);
    EXPECT_EQ(contextMaxAlpha(m_gl.readBack(target->texture())), 0);
}

TEST_F(RenderContextTest, ATextClipOfTheDocumentIsDrawnWithItsOwnValues)
{
    MediaLibraryItem item;
    item.clipType = Enums::TextClip;
    item.uuid = QStringLiteral("{00000000-0000-0000-0000-0000000000c1}");
    DocClip::PropertyHash properties;
    properties.insert(PK::Html, QStringLiteral("Hello"));
    properties.insert(PK::TextPreset, QString::fromLatin1(strobe::PresetId));
    properties.insert(PK::ClipDuration, QVariant::fromValue(contextSecond * 5));
    properties.insert(PK::TextPosition, QVariant::fromValue(ClipProperties::Position_RightBottom));
    DocClipPtr clip = DocClipPtr::create(Enums::TextClip, QStringLiteral("{00000000-0000-0000-0000-0000000000c2}"),
                                         item, contextSecond * 3, contextSecond * 5, QString(), properties);
    const rendercontext::TextClip values = rendercontext::textClipOf(*clip);
    EXPECT_EQ(values.uuid, clip->uuid());
    EXPECT_EQ(values.clipPos, contextSecond * 3);
    EXPECT_EQ(values.duration, clip->clipDuration());
    EXPECT_EQ(values.startAfterLeftTransition, clip->startAfterLeftTransition());
    EXPECT_EQ(values.durationBetweenTransitions, clip->durationBetweenTransitions());

    rendertargetptr target = frame();
    rendertarget *drawn = target.get();
    // Times are on the document's timeline, not relative to the clip: four seconds is one second
    // into a clip that starts at three.
    ASSERT_EQ(m_context->drawTextLayer(clip, contextSecond * 4, &drawn), S_OK);
    ASSERT_TRUE(m_context->clipData(clip->uuid()).textEffect);
    EXPECT_EQ(m_context->clipData(clip->uuid()).textEffect->textAlignment(), 1);
    EXPECT_EQ(m_context->clipData(clip->uuid()).textEffect->paragraphAlignment(), 1);
    EXPECT_GT(contextMaxAlpha(m_gl.readBack(target->texture())), 100);
    EXPECT_EQ(m_context->drawTextLayer(DocClipPtr(), contextSecond, &drawn), E_INVALIDARG);
}

// Every title preset of the library reaches the frame: the animated ones through their effect, the
// others through the text processor, which puts its finished frame in place of the caller's.
TEST_F(RenderContextTest, EveryTextPresetOfTheLibraryDraws)
{
    TextPresetsRepository repository(false);
    QVector<MediaLibraryItem> items;
    repository.loadItems(items);
    // With an empty list the loop below would pass without testing a single preset.
    ASSERT_FALSE(items.isEmpty());
    rendertargetpool *pool = m_context->engine()->targetPool();
    // The frame is filled with opaque grey, so alpha can no longer tell whether text was drawn;
    // the test compares colours with the grey instead.
    const QImage grey = kvtest::solidImage(QSize(320, 180), 0xff404040);
    for (const MediaLibraryItem &item : qAsConst(items)) {
        DocClipPtr clip = docTextClip(item.uuid);
        rendertarget *drawn = frame().release();
        ASSERT_EQ(drawn->texture()->upload(grey.rect(), grey.constBits(), int(grey.bytesPerLine())), S_OK);
        // Targets in use, the frame just acquired among them. Once the result is released and the
        // record pruned, one fewer must be in use, whether the layer kept the caller's frame or
        // replaced it.
        const int held = pool->liveCount() - pool->freeCount();
        EXPECT_EQ(m_context->drawTextLayer(clip, clip->startAfterLeftTransition() + contextSecond * 5 / 2, &drawn),
                  S_OK)
            << item.untranslatedTitle.toStdString();
        rendertargetptr result(drawn);
        EXPECT_GT(kvtest::maxChannelDifference(m_gl.readBack(result->texture()), grey), 60)
            << item.untranslatedTitle.toStdString();
        // Beyond what the clip's record keeps until it is pruned, the frame holds nothing of the pool.
        result.reset();
        m_context->pruneClipData({});
        EXPECT_EQ(pool->liveCount() - pool->freeCount(), held - 1) << item.untranslatedTitle.toStdString();
    }
}

// A subtitle is widened by 0.2 s on each side of its own span before it reaches the text processor.
TEST_F(RenderContextTest, ASubtitleShowsJustBeforeItsPosition)
{
    DocClipPtr clip = docTextClip(QString::fromLatin1(TextPresetIds::NoPreset));
    const Time position = clip->clipPos();
    struct Case
    {
        bool subtitle;
        qint64 offsetMs;
        bool drawn;
    };
    // With 0.2 s of widening, a subtitle is visible 100 ms before its position but not 300 ms
    // before; an ordinary text clip is not visible even 100 ms early.
    for (const Case &c : {Case{true, -100, true}, Case{true, -300, false}, Case{false, -100, false}}) {
        clip->setProperty(PK::Subtitle, c.subtitle);
        rendertargetptr original = frame();
        rendertarget *drawn = original.get();
        // The frame needs two references: one for the raw pointer, which the call may give up when
        // it swaps the frame, and one for original. That keeps the first target out of the pool,
        // so comparing the addresses afterwards means something. If no swap happens, original and
        // result each release one reference to the same target.
        original->addRef();
        EXPECT_EQ(m_context->drawTextLayer(clip, position + Time::fromMsecs(c.offsetMs), &drawn), S_OK);
        rendertargetptr result(drawn);
        EXPECT_EQ(drawn != original.get(), c.drawn) << c.subtitle << " " << c.offsetMs;
        m_context->pruneClipData({});
    }
}
