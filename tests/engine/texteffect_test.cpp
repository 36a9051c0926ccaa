/*
 * Checks the animated title presets at three levels: creation by preset id, the timelines and
 * shake values they work out without a renderer, and the pixels they draw on an OpenGL context.
 * The numeric tests call static functions or buildTimeline() directly. The drawing tests share a
 * fixture that prepares a text device context, draws an effect into a fresh 320 x 180 target and
 * reads the picture back so that pixels can be counted. An effect is given its text, and for the
 * shake also its seed and animation time, before it is drawn. One test goes through a whole render
 * context instead and compares frames composed forwards and backwards.
 */
#include "titles/adventure.h"
#include "titles/barcode.h"
#include "titles/blurtext.h"
#include "titles/earthquake.h"
#include "titles/strobe.h"
#include "titles/summer.h"
#include "titles/textdevicecontext.h"
#include "titles/texteffect.h"
#include "titles/textformat.h"
#include "titles/textlayout.h"
#include "titles/textpresetids.h"
#include "titles/vacation.h"

#include "document/docclip.h"
#include "engine/compose/rendercontext.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What a freshly created effect must report, before any frame or text scale is applied to it.
struct PresetCase
{
    const char *id;
    const char *family;
    float fontSize;
    // One value stands for both axes: the test compares it with the X and the Y offset, so a
    // preset with unequal offsets would need a second field.
    float shadow;
};

const PresetCase presets[] = {
    {adventure::PresetId, "Amatic SC", 96.0f, 0.0f},    {barcode::PresetId, "Six Caps", 128.0f, 0.0f},
    {blurtext::PresetId, "Comic Sans MS", 64.0f, 0.0f}, {earthquake::PresetId, "Patrick Hand", 128.0f, 0.0f},
    {strobe::PresetId, "Patrick Hand", 128.0f, 0.0f},   {summer::PresetId, "Permanent Marker", 84.0f, 5.0f},
    {vacation::PresetId, "Gidugu", 128.0f, 5.0f},
};

// The strongest alpha anywhere in the picture, 0 for an empty image. A result of 0 therefore means
// that nothing at all was drawn.
int effectMaxAlpha(const QImage &image)
{
    int result = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Reading the row as QRgb needs an image with 32 bits per pixel; another format would give
        // wrong values or run past the end of the row.
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            result = std::max(result, qAlpha(row[x]));
    }
    return result;
}

// Counts pixels more than about a quarter opaque (alpha above 64 of 255), so faint glyph edges and
// blur tails do not count as text.
int inkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(row[x]) > 64;
    }
    return count;
}

class TextEffectDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test draws without a
        // context.
        ASSERT_TRUE(m_gl.isValid()) << "no OpenGL context";
        ASSERT_EQ(m_context.init(m_gl.engine(), 1.0f), S_OK) << m_context.lastError().toStdString();
        // A 540-line frame is the reference; this one has 180 lines.
        m_context.setTextScale(180.0f / 540.0f);
        // The context's own target is 80 x 200, while draw() passes one of 320 x 180. An effect
        // that took its size from the context's target instead of the one it is given would fail
        // the layout checks, which expect a width of 280.
        m_scratch = m_gl.createTarget(QSize(80, 200));
        m_context.setTarget(m_scratch.get());
    }

    QImage draw(texteffect &effect, float progress)
    {
        // Each call gets a new target, so an earlier picture cannot show through. The result is
        // checked with EXPECT because gtest's ASSERT macros need a function that returns void.
        auto target = m_gl.createTarget(QSize(320, 180));
        EXPECT_EQ(effect.draw(&m_context, target.get(), progress, true), S_OK);
        return m_gl.readBack(target.get());
    }

    // Declared first and so destroyed last: the text context and the scratch texture go while the
    // GL context still exists.
    kvtest::GlContext m_gl{QSize(320, 180)};
    textdevicecontext m_context;
    std::shared_ptr<gpu::Texture> m_scratch;
};

} // namespace

TEST(TextEffectCreate, EachAnimatedPresetHasItsClassAndFont)
{
    for (const PresetCase &preset : presets) {
        std::unique_ptr<texteffect> effect = texteffect::create(QString::fromLatin1(preset.id));
        // Fatal, because the lines below dereference the pointer.
        ASSERT_TRUE(effect) << preset.id;
        EXPECT_EQ(effect->fontFamily(), QString::fromLatin1(preset.family));
        EXPECT_EQ(effect->fontSize(), preset.fontSize);
        EXPECT_EQ(effect->shadowOffsetX(), preset.shadow);
        EXPECT_EQ(effect->shadowOffsetY(), preset.shadow);
        EXPECT_EQ(effect->marginX(), 20.0f);
        EXPECT_EQ(effect->marginY(), 20.0f);
        EXPECT_EQ(effect->color(), QColor(Qt::white));
        EXPECT_EQ(effect->textAlignment(), 2);
        EXPECT_EQ(effect->paragraphAlignment(), 2);
        EXPECT_TRUE(effect->name().isEmpty());
        EXPECT_TRUE(effect->id().isEmpty());
    }
    // The temporary effect lives until the end of the whole expression, so the raw pointer is
    // still valid when dynamic_cast looks at it.
    EXPECT_TRUE(dynamic_cast<adventure *>(texteffect::create(adventure::PresetId).get()));
    EXPECT_TRUE(dynamic_cast<earthquake *>(texteffect::create(earthquake::PresetId).get()));
    EXPECT_TRUE(dynamic_cast<vacation *>(texteffect::create(vacation::PresetId).get()));
}

TEST(TextEffectCreate, OtherPresetsAreLeftToTheQtTextPath)
{
    // A null result is how create() says that an id has no class here; a caller has to test for it
    // before using the effect.
    EXPECT_FALSE(texteffect::create(QString::fromLatin1(TextPresetIds::NoPreset)));
    EXPECT_FALSE(texteffect::create(QString::fromLatin1(TextPresetIds::Classic)));
    EXPECT_FALSE(texteffect::create(QString::fromLatin1(TextPresetIds::Glass)));
    EXPECT_FALSE(texteffect::create(QString()));
    // Ids are compared exactly.
    EXPECT_FALSE(texteffect::create(QString::fromLatin1(barcode::PresetId).toLower()));
}

TEST(TextEffectTimeline, BlurCutsTheTextIntoFiveSegmentsStartingInShuffledOrder)
{
    // Each of the first four segments gets length / 5, rounded down, and the last takes the rest.
    // For 7 that is 1, 1, 1, 1 and 3; for 3 the first four are empty and the last holds the whole
    // text.
    EXPECT_EQ(blurtext::segmentBoundaries(7), QVector<int>({0, 1, 2, 3, 4, 7}));
    EXPECT_EQ(blurtext::segmentBoundaries(30), QVector<int>({0, 6, 12, 18, 24, 30}));
    EXPECT_EQ(blurtext::segmentBoundaries(3), QVector<int>({0, 0, 0, 0, 0, 3}));

    blurtext effect;
    // The text has to be set before buildTimeline(), since the ranges of the records are cut from
    // its length, here 7.
    effect.setText(QStringLiteral("Seven!!"));
    effect.buildTimeline();
    const auto &records = effect.animations();
    // Five segment records, followed by one that covers the whole text.
    ASSERT_EQ(records.size(), 6);
    // Start order of the segments in steps of 20 on the key scale. Segment 0 has delay 2, so its
    // blur holds 1 at key 240 and reaches 0 at key 890; segment 1 starts first, at 200.
    const int delays[5] = {2, 0, 1, 5, 3};
    for (int i = 0; i < 5; ++i) {
        const TextAnimationRecord &record = records.at(i);
        EXPECT_EQ(record.rangeStart, i);
        EXPECT_EQ(record.rangeLength, i < 4 ? 1 : 3);
        EXPECT_EQ(record.animation.seed, 15 + i);
        EXPECT_EQ(record.animation.unitCount, record.rangeLength);
        EXPECT_EQ(record.animation.tracks.value(AnimBlur).defaultValue, 1.0f);
        const QMap<int, float> &keys = record.animation.start.keys;
        // The fallback of -1 tells a missing key from a stored 0, which is a valid value in the
        // two checks below.
        EXPECT_EQ(keys.value(200 + 20 * delays[i], -1.0f), 1.0f) << i;
        EXPECT_EQ(keys.value(850 + 20 * delays[i], -1.0f), 0.0f) << i;
        EXPECT_EQ(keys.value(900, -1.0f), 0.0f) << i;
    }
    EXPECT_EQ(records.at(5).rangeLength, 7);
    EXPECT_EQ(records.at(5).animation.unitType, TextAnimation::UnitWholeText);
}

TEST(TextEffectTimeline, EveryRecordCoversTheWholeTextUnlessItIsABlurSegment)
{
    const struct
    {
        const char *id;
        int records;
    } counts[] = {{adventure::PresetId, 3}, {barcode::PresetId, 3}, {earthquake::PresetId, 1},
                  {strobe::PresetId, 2},    {summer::PresetId, 1},  {vacation::PresetId, 1}};
    for (const auto &count : counts) {
        auto effect = texteffect::create(QString::fromLatin1(count.id));
        effect->setText(QStringLiteral("two words"));
        effect->buildTimeline();
        ASSERT_EQ(effect->animations().size(), count.records) << count.id;
        for (const TextAnimationRecord &record : effect->animations()) {
            EXPECT_EQ(record.rangeStart, 0);
            // "two words" has 9 characters, and the space counts as one of them.
            EXPECT_EQ(record.rangeLength, 9);
            EXPECT_EQ(record.animation.unitCount, 9);
        }
    }
}

TEST(EarthquakeTest, OneRandomValueHoldsForFiveFramesOfTheClock)
{
    const qint64 frame = earthquake::ShakeFrameTicks;
    EXPECT_EQ(frame, 333333);
    const struct
    {
        qint64 sinceStart;
        int group;
        int k;
    } cases[] = {
        {-frame, 0, 0},
        {0, 0, 0},
        {frame - 1, 0, 0},
        {frame, 0, 1},
        {4 * frame, 0, 4},
        {5 * frame - 1, 0, 4},
        {5 * frame, 1, 0},
        {7 * frame + 1, 1, 2},
        {Time::TicksPerSecond, 6, 0},
        {Time::TicksPerMinute, 360, 0},
    };
    for (const auto &c : cases) {
        // The time is divided into whole frames, then frames / 5 is the group and the remainder is
        // k. For 7 * frame + 1 that is frame 7, so group 1 and k 2. One second holds 30 frames
        // (9999990 ticks) and a small rest, which gives group 6 and k 0. A negative time counts as
        // frame 0.
        const earthquake::ShakeFrame shake = earthquake::shakeFrameAt(Time(c.sinceStart));
        EXPECT_EQ(shake.group, c.group) << c.sinceStart;
        EXPECT_EQ(shake.k, c.k) << c.sinceStart;
    }
    // A time before any frame (an effect not yet told the time) is the first frame.
    EXPECT_EQ(earthquake::shakeFrameAt(Time::invalid()).group, 0);
    EXPECT_EQ(earthquake::shakeFrameAt(Time::invalid()).k, 0);

    // Starts outside the range 0 to 1, so the first comparison with the previous value cannot fail
    // by chance.
    double previous = -1.0;
    for (int group = 0; group < 4; ++group) {
        const double value = earthquake::groupValue(1u, group);
        EXPECT_GE(value, 0.0);
        EXPECT_LT(value, 1.0);
        EXPECT_NE(value, previous);
        previous = value;
    }
}

TEST(EarthquakeTest, TheRandomValuesFollowTheSeedAlone)
{
    const auto values = [](quint32 seed) {
        QVector<double> drawn;
        for (int group = 0; group < 4; ++group)
            drawn.append(earthquake::groupValue(seed, group));
        return drawn;
    };
    const quint32 clip = texteffect::seedOf(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
    EXPECT_EQ(values(clip), values(clip));
    EXPECT_NE(values(clip), values(clip + 1));
    // Fixed for every machine and release: the clip's seed, and the standard generator's first
    // output for the seeds 5489 and 0.
    EXPECT_EQ(clip, 128485292u);
    // Dividing a 32-bit output by 2 to the power 32 keeps the value below 1 and is exact in a
    // double, so equality can be tested without a tolerance.
    EXPECT_EQ(earthquake::groupValue(5489u, 0), 3499211612.0 / 4294967296.0);
    EXPECT_EQ(earthquake::groupValue(0u, 0), 2357136044.0 / 4294967296.0);
}

// Two renders of one title draw the same pixels.
TEST_F(TextEffectDrawing, EarthquakeDrawsTheSameFramesEveryTime)
{
    // Builds a new effect on each call, so the second run cannot lean on state left by the first.
    // The 12 frames reach into three random groups: 0 to 4, 5 to 9, and 10 and 11.
    const auto frames = [this] {
        earthquake effect;
        effect.setRandomSeed(texteffect::seedOf(QStringLiteral("{00000000-0000-0000-0000-00000000000a}")));
        effect.setText(QStringLiteral("Hello world"));
        QVector<QImage> drawn;
        for (int frame = 0; frame < 12; ++frame) {
            effect.setAnimationTime(Time(frame * earthquake::ShakeFrameTicks));
            drawn.append(draw(effect, 0.3f + frame * 0.01f));
        }
        return drawn;
    };
    EXPECT_EQ(frames(), frames());
}

// A renderer that plays the title from its start and one that seeks backwards through the same
// moments (a preview scrubbed by hand, an export that starts later) compose the same picture at
// each moment: the shake follows the time into the clip, not how many frames a renderer drew.
TEST(EarthquakeComposed, EachMomentLooksTheSameInEveryRenderer)
{
    kvtest::GlContext gl{QSize(320, 180)};
    ASSERT_TRUE(gl.isValid()) << "no OpenGL context";
    MediaLibraryItem preset;
    preset.clipType = Enums::TextClip;
    preset.uuid = QString::fromLatin1(earthquake::PresetId);
    DocClip::PropertyHash properties;
    properties.insert(PropertyKeys::Html, QStringLiteral("Hello world"));
    properties.insert(PropertyKeys::TextPreset, preset.uuid);
    properties.insert(PropertyKeys::ClipDuration, QVariant::fromValue(Time::fromMsecs(4000)));
    const DocClipPtr clip =
        DocClipPtr::create(Enums::TextClip, QString(), preset, Time::fromMsecs(1000), Time::fromMsecs(4000),
                           QStringLiteral("{0e0e0e0e-0000-4000-8000-00000000000a}"), properties);

    // One second of frames at 30 fps, from half a second into the clip.
    QVector<Time> moments;
    // The clip starts at 1000 ms, so the moments run from 1500 ms to just under 2500 ms.
    for (int frame = 0; frame < 30; ++frame)
        moments.append(clip->clipPos() + Time::fromMsecs(500) + Time(frame * (Time::TicksPerSecond / 30)));
    const auto compose = [&](const QVector<Time> &order) {
        // A render context of its own for each order, so pictures or layouts cached while playing
        // forwards cannot help the backwards run.
        rendercontext context(gl.device(), QSize(320, 180));
        QMap<qint64, QImage> pictures;
        for (const Time &moment : order) {
            rendertarget *frame = nullptr;
            EXPECT_EQ(context.engine()->targetPool()->acquire(&frame), S_OK);
            // Leaving early makes the map too small, which the size checks after both runs report.
            if (!frame)
                break;
            gl.device()->clear(frame->texture(), 0, 0, 0, 0);
            EXPECT_EQ(context.drawTextLayer(clip, moment, &frame), S_OK);
            // drawTextLayer() receives the address of the pointer, so ownership is taken only
            // afterwards, of whichever target it leaves there.
            rendertargetptr drawn(frame);
            // Keyed by time, the pictures of both runs line up whatever order they were drawn in,
            // and first() is the earliest moment.
            pictures.insert(moment.ticks(), gl.readBack(drawn->texture()));
        }
        return pictures;
    };
    QVector<Time> backwards = moments;
    std::reverse(backwards.begin(), backwards.end());
    const QMap<qint64, QImage> played = compose(moments);
    const QMap<qint64, QImage> sought = compose(backwards);
    ASSERT_EQ(played.size(), moments.size());
    ASSERT_EQ(sought.size(), moments.size());
    for (int frame = 0; frame < moments.size(); ++frame)
        EXPECT_TRUE(played.value(moments.at(frame).ticks()) == sought.value(moments.at(frame).ticks()))
            << "frame " << frame;
    // And the title does shake over that second, so both did not merely draw one frame throughout.
    const auto differsFromTheFirst = [&](const QImage &picture) { return picture != played.first(); };
    EXPECT_TRUE(std::any_of(played.cbegin(), played.cend(), differsFromTheFirst));
}

TEST(EarthquakeTest, TheRandomValueChoosesDirectionAndStrength)
{
    EXPECT_TRUE(earthquake::blurPasses(0.0, 0).isEmpty());
    EXPECT_TRUE(earthquake::blurPasses(0.4, 0).isEmpty());

    const float factors[5] = {0.8f, 1.0f, 0.8f, 0.8f, 0.5f};
    for (int k = 0; k < 5; ++k) {
        auto horizontal = earthquake::blurPasses(0.5, k);
        ASSERT_EQ(horizontal.size(), 1);
        EXPECT_EQ(horizontal.at(0).angle, 0.0f);
        // Above 0.4 the amount grows by 18 per unit, times the factor for k: 0.5 gives 0.1 * 18 =
        // 1.8, and 0.41 further down gives 0.18. From 0.6 the same slope applies to the vertical
        // direction.
        EXPECT_FLOAT_EQ(horizontal.at(0).amount, factors[k] * 1.8f);
        EXPECT_TRUE(horizontal.at(0).intoView);

        auto vertical = earthquake::blurPasses(0.7, k);
        ASSERT_EQ(vertical.size(), 1);
        EXPECT_EQ(vertical.at(0).angle, 90.0f);
        EXPECT_NEAR(vertical.at(0).amount, factors[k] * 1.8f, 1e-5);
    }
    // Just above 0.4 and at 0.6 the strength starts again from nothing.
    EXPECT_NEAR(earthquake::blurPasses(0.41, 1).at(0).amount, 0.18f, 1e-5);
    EXPECT_EQ(earthquake::blurPasses(0.6, 1).at(0).angle, 90.0f);
    EXPECT_NEAR(earthquake::blurPasses(0.6, 1).at(0).amount, 0.0f, 1e-5);

    const auto strong = earthquake::blurPasses(0.9, 3);
    ASSERT_EQ(strong.size(), 4);
    const float angles[4] = {90.0f, 0.0f, 90.0f, 90.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(strong.at(i).angle, angles[i]);
        // Of the four passes only the last has intoView set; a single weaker pass has it set
        // itself.
        EXPECT_EQ(strong.at(i).intoView, i == 3);
    }
    EXPECT_NEAR(strong.at(0).amount, 0.9f, 1e-5);
    EXPECT_EQ(strong.at(3).amount, 1.0f);
}

// At the start and the end of its animation each preset shows what its timeline says: the
// fading presets nothing at 1, the growing ones nothing at 0 and 1; all of them text halfway.
TEST_F(TextEffectDrawing, EachPresetShowsItsTimelineAtTheStartMiddleAndEnd)
{
    struct Expectation
    {
        const char *id;
        bool atStart;
        bool atEnd;
    };
    const Expectation expectations[] = {
        {adventure::PresetId, false, false}, {barcode::PresetId, false, false}, {blurtext::PresetId, false, false},
        {earthquake::PresetId, true, false}, {strobe::PresetId, true, false},   {summer::PresetId, false, false},
        {vacation::PresetId, false, false},
    };
    for (const Expectation &expected : expectations) {
        auto effect = texteffect::create(QString::fromLatin1(expected.id));
        effect->setText(QStringLiteral("Hello world"));
        // At the start a faint trace of up to 16 of 255 still counts as nothing, while at the end
        // the picture must be completely empty.
        EXPECT_EQ(effectMaxAlpha(draw(*effect, 0.0f)) > 16, expected.atStart) << expected.id;
        const QImage middle = draw(*effect, 0.5f);
        EXPECT_GT(effectMaxAlpha(middle), 16) << expected.id;
        EXPECT_GT(inkPixels(middle), 100) << expected.id;
        EXPECT_EQ(effectMaxAlpha(draw(*effect, 1.0f)), 0) << expected.id;
    }
}

TEST_F(TextEffectDrawing, StrobeStartsAtSixTenthsAndFlickersOut)
{
    strobe effect;
    effect.setText(QStringLiteral("Hello world"));
    // Six tenths of full alpha: 0.6 * 255 = 153.
    EXPECT_NEAR(effectMaxAlpha(draw(effect, 0.0f)), 153, 3);
    // The whole title is out for a moment at 275 thousandths.
    EXPECT_EQ(effectMaxAlpha(draw(effect, 0.275f)), 0);
    EXPECT_EQ(effectMaxAlpha(draw(effect, 0.3f)), 255);
}

TEST_F(TextEffectDrawing, TheLayoutIsKeptWhileTheColourFollowsEachDraw)
{
    barcode effect;
    effect.setText(QStringLiteral("Hello"));
    effect.setColor(QColor(255, 0, 0));
    const QImage red = draw(effect, 0.6f);
    const TextLayout *layout = effect.textLayout();
    ASSERT_TRUE(layout);
    // The frame less a margin of 20 on both sides: 320 - 40 = 280 wide and 180 - 40 = 140 high.
    EXPECT_EQ(layout->maxWidth(), 280.0f);
    EXPECT_EQ(layout->maxHeight(), 140.0f);

    effect.setText(QStringLiteral("Other"));
    effect.setColor(QColor(0, 0, 255));
    const QImage blue = draw(effect, 0.6f);
    // The first draw builds the layout and later draws reuse it, so a setText() after that does
    // not change the picture. The colour is read again at each draw.
    EXPECT_EQ(effect.textLayout(), layout);
    EXPECT_EQ(layout->text(), QStringLiteral("Hello"));
    int redInk = 0;
    int blueInk = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            redInk += qRed(red.pixel(x, y)) > 200 && qBlue(red.pixel(x, y)) == 0;
            blueInk += qBlue(blue.pixel(x, y)) > 200 && qRed(blue.pixel(x, y)) == 0;
        }
    }
    EXPECT_GT(redInk, 50);
    // The same glyphs in another colour cover the same number of strongly coloured pixels.
    EXPECT_EQ(redInk, blueInk);
}

TEST_F(TextEffectDrawing, MarginsStayFixedWhileTheFontFollowsTheFrameScale)
{
    m_context.setScale(0.5f);
    summer effect;
    effect.setText(QStringLiteral("Hi"));
    draw(effect, 0.5f);
    ASSERT_TRUE(effect.textFormat());
    // The 84 of the preset times the frame scale 0.5 times the text scale 180 / 540 makes 14
    // pixels. The margins take no part in this scaling, so the width below is still 280.
    EXPECT_FLOAT_EQ(effect.textFormat()->sizePixels(), 84.0f * 0.5f / 3.0f);
    EXPECT_EQ(effect.textLayout()->maxWidth(), 280.0f);
    EXPECT_EQ(effect.textFormat()->lineSpacingMethod(), TextFormat::LineSpacingDefault);
}

TEST_F(TextEffectDrawing, GiduguLinesAreSetUniformlyByTheFrameScale)
{
    m_context.setScale(0.5f);
    vacation effect;
    effect.setText(QStringLiteral("one\ntwo"));
    draw(effect, 0.5f);
    const TextFormat *format = effect.textFormat();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->family(), QStringLiteral("Gidugu"));
    EXPECT_EQ(format->lineSpacingMethod(), TextFormat::LineSpacingUniform);
    EXPECT_FLOAT_EQ(format->lineSpacing(), 65.0f);
    EXPECT_FLOAT_EQ(format->baseline(), 50.0f);
    const QTextLayout &lines = effect.textLayout()->lines();
    ASSERT_EQ(lines.lineCount(), 2);
    // The distance between the two lines equals the spacing of the format, so the layout really
    // uses the uniform value and not the font's own line height.
    EXPECT_NEAR(lines.lineAt(1).y() - lines.lineAt(0).y(), 65.0, 0.01);
}

TEST_F(TextEffectDrawing, SummerCastsAShadowDownAndRight)
{
    summer effect;
    effect.setText(QStringLiteral("I"));
    effect.setColor(QColor(255, 255, 255));
    const QImage image = draw(effect, 0.5f);
    // A grey (black at half alpha under nothing) fringe appears right of and below the white ink.
    int shadow = 0;
    for (int y = 0; y < 180; ++y) {
        for (int x = 0; x < 320; ++x) {
            const QRgb p = image.pixel(x, y);
            // Half of 255 is about 128, hence the window from 100 to 140. The test for low red
            // leaves out the soft edges of the white letter, which can have the same alpha.
            shadow += qAlpha(p) > 100 && qAlpha(p) < 140 && qRed(p) < 10;
        }
    }
    EXPECT_GT(shadow, 10);
}
