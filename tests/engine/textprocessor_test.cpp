// The per-frame title of the Qt text path, composed on the headless GL context into small frames of a
// real render context: timing, the text key and its caches, the three layer chains with their
// ranges and pictures, and the pool's targets on every path.
#include "titles/textprocessor.h"

#include "document/clipproperties.h"
#include "document/transitioninfo.h"
#include "engine/compose/rendercontext.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "tests/support/glcontext.h"
#include "titles/colorsettingsrange.h"
#include "titles/presetlayerkeys.h"
#include "titles/simpleimagecache.h"
#include "titles/textpresetids.h"
#include "titles/textpresetlayers.h"
#include "titles/textpresetlook.h"
#include "titles/transformranges.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace PK = PropertyKeys;

namespace {

const Time textSecond = Time::fromMsecs(1000);
const QSize kFrameSize(320, 180);
const QString kClipUuid = QStringLiteral("{00000000-0000-0000-0000-0000000000a1}");
// A preset id no table knows: default look, and layer lists a test fills itself.
const QString kTestPreset = QStringLiteral("{7e570000-0000-4000-8000-000000000001}");

DocClipPtr processorTextClip(const QString &preset, Time position = textSecond * 2, Time duration = textSecond * 10,
                             const DocClip::PropertyHash &extra = {})
{
    MediaLibraryItem item;
    item.clipType = Enums::TextClip;
    item.uuid = preset;
    DocClip::PropertyHash properties;
    properties.insert(PK::Html, QStringLiteral("HI HI"));
    properties.insert(PK::TextPreset, preset);
    properties.insert(PK::TextSize, 2.0);
    properties.insert(PK::ClipDuration, QVariant::fromValue(duration));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        properties.insert(it.key(), it.value());
    return DocClipPtr::create(Enums::TextClip, QStringLiteral("{00000000-0000-0000-0000-0000000000f1}"), item, position,
                              duration, kClipUuid, properties);
}

int maxChannel(const QImage &image, int channel)
{
    int result = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int values[] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
            result = std::max(result, values[channel]);
        }
    return result;
}

// Left half red, right half green, opaque.
QImage halvesPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), QColor(255, 0, 0));
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), QColor(0, 255, 0));
    return image;
}

// Red and blue stripes 8 pixels wide, opaque: any shift of the picture shows.
QImage stripesPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x / 8) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

// A square picture, top half red, bottom half blue: shows placement and orientation.
QString writeTopBottomPicture(const QTemporaryDir &dir)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 100, 50), QColor(255, 0, 0));
    painter.fillRect(QRect(0, 50, 100, 50), QColor(0, 0, 255));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("topbottom.png"));
    image.save(path);
    return path;
}

void expectColour(const QImage &image, int x, int y, QRgb expected, int tolerance = 3)
{
    const QRgb p = image.pixel(x, y);
    EXPECT_NEAR(qRed(p), qRed(expected), tolerance) << "red at " << x << "," << y;
    EXPECT_NEAR(qGreen(p), qGreen(expected), tolerance) << "green at " << x << "," << y;
    EXPECT_NEAR(qBlue(p), qBlue(expected), tolerance) << "blue at " << x << "," << y;
    EXPECT_NEAR(qAlpha(p), qAlpha(expected), tolerance) << "alpha at " << x << "," << y;
}

PresetLayer layer(const char *effectId, const QVariantHash &properties = {}, const QList<PresetLayer> &children = {})
{
    return PresetLayer{QString::fromLatin1(effectId), properties, children};
}

QVariant transformRanges(float angleFrom, float angleTo, float scaleFrom = 1.0f, float scaleTo = 1.0f)
{
    TransformRanges ranges;
    ranges.setAngle(angleFrom, angleTo);
    ranges.setScale(scaleFrom, scaleTo);
    return QVariant::fromValue(ranges);
}

class TextProcessorTest : public ::testing::Test
{
protected:
    struct Composed
    {
        HRESULT result = S_OK;
        // Null when the processor left the frame alone.
        QImage image;
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid()) << "no OpenGL context";
        m_context = std::make_unique<rendercontext>(m_gl.device(), kFrameSize);
        ASSERT_TRUE(m_context->engine());
        m_processor = m_context->textProcessor();
        ASSERT_TRUE(m_processor);
        m_processor->setFrameSize(kFrameSize);
        setFrame(kvtest::solidImage(kFrameSize, 0xff000000));
    }

    void TearDown() override
    {
        if (m_context) {
            EXPECT_EQ(held(), m_baseline + storedTextures()) << "a target of the pool was not given back";
        }
    }

    rendertargetpool *pool() const { return m_context->engine()->targetPool(); }
    int held() const { return pool()->liveCount() - pool()->freeCount(); }
    int storedTextures() const
    {
        return m_context->hasClipData(kClipUuid) ? m_context->clipData(kClipUuid).textures.size() : 0;
    }

    void setFrame(const QImage &picture)
    {
        m_frame.reset();
        rendertarget *target = nullptr;
        ASSERT_EQ(pool()->acquire(&target), S_OK);
        m_frame.reset(target);
        ASSERT_EQ(target->texture()->upload(picture.rect(), picture.constBits(), int(picture.bytesPerLine())), S_OK);
        m_picture = picture;
        m_baseline = held() - storedTextures();
    }

    // One frame of the clip at t, with the times the render context passes for a plain title.
    Composed compose(const DocClipPtr &clip, Time t)
    {
        return compose(clip, t, clip->clipPos(), clip->startAfterLeftTransition(), clip->durationBetweenTransitions());
    }

    Composed compose(const DocClipPtr &clip, Time t, Time clipStart, Time animationStart, Time animationLength,
                     bool bottomUpFrame = false)
    {
        Composed composed;
        rendertarget *out = nullptr;
        composed.result = m_processor->render(clip, m_context.get(), m_frame->shaderResourceView(), &out, t, clipStart,
                                              animationStart, animationLength, bottomUpFrame);
        rendertargetptr output(out);
        if (output)
            composed.image = m_gl.readBack(output->texture());
        output.reset();
        EXPECT_EQ(held(), m_baseline + storedTextures()) << "a target of the pool was not given back";
        return composed;
    }

    // What one effect makes of the frame, drawn directly.
    QImage effectOnFrame(const char *effectId, const QVariantHash &properties, float progress)
    {
        effectBuilder builder{QString::fromLatin1(effectId)};
        builder.setProperties(properties, 0, progress);
        auto target = m_gl.createTarget(kFrameSize);
        gpu::Texture *inputs[] = {m_frame->shaderResourceView()};
        builder.apply(m_context->engine(), inputs, 1, target.get(), true);
        return m_gl.readBack(target.get());
    }

    kvtest::GlContext m_gl{kFrameSize};
    std::unique_ptr<rendercontext> m_context;
    TextProcessor *m_processor = nullptr;
    rendertargetptr m_frame;
    QImage m_picture;
    int m_baseline = 0;
};

} // namespace

TEST(TextProcessorTiming, PhasesOfATitleAndTheFadeOfASubtitle)
{
    const DocClipPtr title = processorTextClip(QString::fromLatin1(TextPresetIds::Classic));
    struct Case
    {
        const char *what;
        qint64 ms;
        bool visible;
        float layerProgress;
        float textProgress;
        bool inPhase;
    };
    // A 10 s title at 2 s: 5 s shown, in-phase 1.5 s, out-phase the last 1 s of the 5.
    const Case titleCases[] = {
        {"before the clip", 1999, false, 0, -1, true},   {"at its start", 2000, true, 0, -1, true},
        {"in-phase", 2750, true, 0.5f, 0.5f, true},      {"hold", 5000, true, 1, 1, true},
        {"out-phase", 6500, true, 0.5f, 0.5f, false},    {"end of the window", 7000, true, 0, 0, false},
        {"after the window", 7001, false, 0, -1, false},
    };
    for (const Case &c : titleCases) {
        const TextProcessor::Timing timing =
            TextProcessor::timingAt(*title, Time::fromMsecs(c.ms), title->clipPos(), title->startAfterLeftTransition(),
                                    title->durationBetweenTransitions());
        EXPECT_EQ(timing.visible, c.visible) << c.what;
        if (!c.visible)
            continue;
        EXPECT_NEAR(timing.layerProgress, c.layerProgress, 1e-6) << c.what;
        EXPECT_NEAR(timing.textProgress, c.textProgress, 1e-6) << c.what;
        EXPECT_EQ(timing.inPhase, c.inPhase) << c.what;
    }

    // Under a left transition the layers run at 0 and the text waits.
    const TextProcessor::Timing underTransition =
        TextProcessor::timingAt(*title, Time::fromMsecs(2500), textSecond * 2, textSecond * 3, textSecond * 9);
    EXPECT_TRUE(underTransition.visible);
    EXPECT_EQ(underTransition.layerProgress, 0.0f);
    EXPECT_FALSE(underTransition.drawsText());

    // Negative starts and a length under one tick fall back to the clip's own values.
    const TextProcessor::Timing fallback =
        TextProcessor::timingAt(*title, Time::fromMsecs(2750), Time(-1), Time::invalid(), Time());
    EXPECT_TRUE(fallback.visible);
    EXPECT_NEAR(fallback.textProgress, 0.5f, 1e-6);

    // A 3 s subtitle at 2 s fades over 0.2 s on each side, whatever its animation speed.
    for (const double speed : {1.0, 4.0}) {
        const DocClipPtr subtitle = processorTextClip(kTestPreset, textSecond * 2, textSecond * 3,
                                                      {{PK::Subtitle, true}, {PK::TextAnimationSpeed, speed}});
        const Case subtitleCases[] = {
            {"before the fade-in", 1700, false, 0, -1, true},
            {"fading in", 1900, true, 0.5f, 0.5f, true},
            {"shown", 3500, true, 1, 1, true},
            {"fading out", 5100, true, 0.5f, 0.5f, false},
            {"gone", 5300, false, 0, -1, false},
        };
        for (const Case &c : subtitleCases) {
            const TextProcessor::Timing timing = TextProcessor::timingAt(
                *subtitle, Time::fromMsecs(c.ms), Time::fromMsecs(1800), Time::fromMsecs(1800), Time::fromMsecs(3400));
            EXPECT_EQ(timing.visible, c.visible) << c.what << " at speed " << speed;
            if (!c.visible)
                continue;
            EXPECT_NEAR(timing.textProgress, c.textProgress, 1e-6) << c.what << " at speed " << speed;
            if (c.textProgress < 1.0f) {
                EXPECT_EQ(timing.inPhase, c.inPhase) << c.what << " at speed " << speed;
            }
        }
    }
}

TEST(TextProcessorKey, TheKeyFollowsTheValuesTheTextDependsOn)
{
    const DocClipPtr clip = processorTextClip(QString::fromLatin1(TextPresetIds::Classic));
    clip->setProperty(PK::TextSize, 1.5);
    clip->setProperty(PK::TextPosition, QVariant::fromValue(ClipProperties::Position_RightTop));
    clip->setProperty(PK::TextColor, QColor(0x11, 0x22, 0x33, 0x44));
    clip->setProperty(PK::BackColor, QColor(0x55, 0x66, 0x77));
    clip->setProperty(PK::FontFamily, QStringLiteral("DejaVu Serif"));
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(QByteArray("HI HI"), QCryptographicHash::Md5).toHex());
    EXPECT_EQ(TextProcessor::textKey(clip->uuid(), TextProcessor::textValuesOf(*clip)),
              kClipUuid + md5 + QLatin1String(TextPresetIds::Classic) + QStringLiteral("3_1.5#44112233#ff556677") +
                  QStringLiteral("DejaVu Serif"));

    // Defaults: position 5 when absent, 0 when it does not convert; size 1 when it is no number.
    const DocClipPtr plain = processorTextClip(kTestPreset);
    plain->setProperty(PK::TextSize, QStringLiteral("big"));
    TextProcessor::TextValues values = TextProcessor::textValuesOf(*plain);
    EXPECT_EQ(values.position, 5);
    EXPECT_EQ(values.size, 1.0f);
    plain->setProperty(PK::TextPosition, QStringLiteral("left"));
    EXPECT_EQ(TextProcessor::textValuesOf(*plain).position, 0);

    struct Change
    {
        const char *preset;
        const char *key;
        QVariant value;
        bool changesKey;
    };
    const Change changes[] = {
        {TextPresetIds::Book, "FontFamily", QStringLiteral("DejaVu Sans"), true},
        {TextPresetIds::Book, "Html", QStringLiteral("other words"), true},
        {TextPresetIds::Book, "TextColor", QColor(Qt::red), false},
        {TextPresetIds::Book, "BackColor", QColor(Qt::red), true},
        {TextPresetIds::Classic, "TextColor", QColor(Qt::red), true},
        {TextPresetIds::NoPreset, "TextColor", QColor(Qt::red), true},
        {TextPresetIds::Book, "TextSize", 1.25, true},
        {TextPresetIds::Book, "TextAnimationSpeed", 2.0, false},
    };
    for (const Change &c : changes) {
        const DocClipPtr before = processorTextClip(QString::fromLatin1(c.preset));
        const DocClipPtr after = processorTextClip(QString::fromLatin1(c.preset));
        after->setProperty(QString::fromLatin1(c.key), c.value);
        const QString a = TextProcessor::textKey(kClipUuid, TextProcessor::textValuesOf(*before));
        const QString b = TextProcessor::textKey(kClipUuid, TextProcessor::textValuesOf(*after));
        EXPECT_EQ(a != b, c.changesKey) << c.key << " of " << c.preset;
    }
}

TEST(TextProcessorPlacement, TextAreaAndBandByPosition)
{
    const QSize size(100, 100);
    // x 50, right 90 (QRect::right is x + width - 1), y 20, bottom 40.
    const QRect text(50, 20, 41, 21);
    EXPECT_EQ(TextProcessor::textArea(text, size), QRectF(0.5, 0.2, 0.4, 0.2));
    struct Case
    {
        int position;
        QRectF band;
    };
    const Case cases[] = {
        {3, QRectF(0.4, 0, 0.6, 1)}, {6, QRectF(0.4, 0, 0.6, 1)}, {9, QRectF(0.4, 0, 0.6, 1)},
        {1, QRectF(0, 0, 1, 1)},     {2, QRectF(0, 0, 1, 0.6)},   {8, QRectF(0, -0.4, 1, 1.4)},
        {5, QRectF(0, 0, 1, 1)},     {0, QRectF(0, 0, 1, 1)},     {10, QRectF(0, 0, 1, 1)},
    };
    for (const Case &c : cases) {
        const QRectF band = TextProcessor::band(c.position, text, size);
        EXPECT_NEAR(band.x(), c.band.x(), 1e-9) << c.position;
        EXPECT_NEAR(band.y(), c.band.y(), 1e-9) << c.position;
        EXPECT_NEAR(band.width(), c.band.width(), 1e-9) << c.position;
        EXPECT_NEAR(band.height(), c.band.height(), 1e-9) << c.position;
    }
    const QRect left(10, 20, 21, 21);
    EXPECT_EQ(TextProcessor::band(4, left, size), QRectF(0, 0, 0.4, 1));
    // No picture (no frame size yet): the whole frame, never a division by zero.
    EXPECT_EQ(TextProcessor::band(3, text, QSize()), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(TextProcessor::textArea(text, QSize()).isNull());
}

TEST_F(TextProcessorTest, ComposedFramesFollowTheTiming)
{
    setFrame(kvtest::solidImage(kFrameSize, 0xff0000ff));
    const DocClipPtr clip = processorTextClip(QString::fromLatin1(TextPresetIds::NoPreset));
    clip->setProperty(PK::TextColor, QColor(Qt::white));
    struct Case
    {
        const char *what;
        qint64 ms;
        bool output;
        int minRed, maxRed;
    };
    const Case cases[] = {
        {"before the clip", 1500, false, 0, 0},      {"at its start", 2000, false, 0, 0},
        {"in-phase", 2500, true, 250, 255},          {"hold", 5000, true, 250, 255},
        {"dissolving at 0.5", 6500, true, 124, 131}, {"after 5 s", 7100, false, 0, 0},
    };
    for (const Case &c : cases) {
        const Composed composed = compose(clip, Time::fromMsecs(c.ms));
        EXPECT_EQ(composed.result, S_OK) << c.what;
        EXPECT_EQ(!composed.image.isNull(), c.output) << c.what;
        if (composed.image.isNull())
            continue;
        const int red = maxChannel(composed.image, 0);
        EXPECT_GE(red, c.minRed) << c.what;
        EXPECT_LE(red, c.maxRed) << c.what;
        // Away from the text the frame is untouched.
        expectColour(composed.image, 2, 2, 0xff0000ff);
    }
}

// A frame kept bottom-up gets, in one pass over it, the title that an upright copy of it would
// get, turned the frame's way: for every Qt-drawn preset (those whose background and overlay
// layers place bands, gradients, textures and directions top-down among them), in each phase.
TEST_F(TextProcessorTest, ABottomUpFrameGetsTheUprightTitleTurned)
{
    QImage picture(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kFrameSize.height(); ++y)
        for (int x = 0; x < kFrameSize.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / kFrameSize.width(), y * 255 / kFrameSize.height(), 60));
    const QImage bottomUp = picture.mirrored(false, true);
    QStringList presets;
    for (const TextPresetLook &look : TextPresetLook::all())
        presets << look.id;
    ASSERT_TRUE(presets.contains(QString::fromLatin1(TextPresetIds::Classic)));
    for (const QString &preset : qAsConst(presets)) {
        const DocClipPtr clip = processorTextClip(preset);
        clip->setProperty(PK::TextColor, QColor(Qt::white));
        for (const qint64 ms : {2500, 5000, 6500}) {
            const Time t = Time::fromMsecs(ms);
            setFrame(picture);
            const Composed upright = compose(clip, t);
            setFrame(bottomUp);
            const Composed turned = compose(clip, t, clip->clipPos(), clip->startAfterLeftTransition(),
                                            clip->durationBetweenTransitions(), true);
            ASSERT_EQ(turned.result, upright.result) << preset.toStdString() << " at " << ms;
            ASSERT_FALSE(upright.image.isNull()) << preset.toStdString() << " at " << ms;
            ASSERT_FALSE(turned.image.isNull()) << preset.toStdString() << " at " << ms;
            // The title is there at all.
            EXPECT_GT(kvtest::maxChannelDifference(upright.image, picture), 20) << preset.toStdString() << " at " << ms;
            // Two levels: a layer picture turned by a free angle (Wild West's) is resampled, where the
            // last bit of a turned coordinate can move a bilinear weight by a level.
            EXPECT_LE(kvtest::maxChannelDifference(turned.image.mirrored(false, true), upright.image), 2)
                << preset.toStdString() << " at " << ms;
        }
    }
}

TEST_F(TextProcessorTest, UnderALeftTransitionOnlyTheBackgroundRuns)
{
    setFrame(halvesPicture(kFrameSize));
    const DocClipPtr clip = processorTextClip(QString::fromLatin1(TextPresetIds::Vertigo));
    clip->setProperty(PK::LeftTransition,
                      QVariant::fromValue(TransitionInfo{
                          textSecond, QStringLiteral("{00000000-0000-0000-0000-0000000000b1}"), QString()}));
    ASSERT_EQ(clip->startAfterLeftTransition(), textSecond * 3);

    // Vertigo turns the frame by -90 degrees at three times the size at progress 0.
    TransformRanges ranges;
    ranges.setAngle(-90, 0);
    ranges.setScale(3, 1);
    const QImage background = effectOnFrame("{944897F5-8A47-4D91-B14D-544AEA47E9BA}",
                                            {{EffectKeys::area(), QRectF(0, 0, 1, 1)},
                                             {EffectKeys::transform(), QVariant::fromValue(lerpTransform(ranges, 0))}},
                                            0.0f);
    const Composed underTransition = compose(clip, Time::fromMsecs(2500));
    ASSERT_FALSE(underTransition.image.isNull());
    EXPECT_LE(kvtest::maxChannelDifference(underTransition.image, background), 1);

    // Once the transition is over the text comes in.
    const Composed withText = compose(clip, Time::fromMsecs(4000));
    ASSERT_FALSE(withText.image.isNull());
    EXPECT_GT(kvtest::maxChannelDifference(withText.image, underTransition.image), 100);
}

TEST_F(TextProcessorTest, ATextIsRenderedOnlyWhenItsKeyChanges)
{
    const DocClipPtr clip = processorTextClip(QString::fromLatin1(TextPresetIds::Book));
    const Composed first = compose(clip, textSecond * 4);
    ASSERT_FALSE(first.image.isNull());
    ASSERT_EQ(m_processor->textImages()->count(), 1);
    rendertarget *storedText = m_context->clipData(kClipUuid).texture(QStringLiteral("text"));
    ASSERT_TRUE(storedText);

    // The same text again: no new picture, and the stored upload is reused.
    const Composed again = compose(clip, textSecond * 4);
    EXPECT_EQ(kvtest::maxChannelDifference(again.image, first.image), 0);
    EXPECT_EQ(m_processor->textImages()->count(), 1);
    EXPECT_EQ(m_context->clipData(kClipUuid).texture(QStringLiteral("text")), storedText);

    // Book draws its own colour: a text colour changes nothing.
    clip->setProperty(PK::TextColor, QColor(Qt::red));
    const Composed recoloured = compose(clip, textSecond * 4);
    EXPECT_EQ(m_processor->textImages()->count(), 1);
    EXPECT_EQ(kvtest::maxChannelDifference(recoloured.image, first.image), 0);

    // Another font is another picture, shown at once even before the context prunes the clip.
    clip->setProperty(PK::FontFamily, QStringLiteral("DejaVu Serif"));
    const Composed refonted = compose(clip, textSecond * 4);
    EXPECT_EQ(m_processor->textImages()->count(), 2);
    EXPECT_GT(kvtest::maxChannelDifference(refonted.image, first.image), 100);

    // The picture comes from the cache: a changed cached picture shows once the stored upload is
    // dropped by a prune (as after every edit and seek).
    const QString key = TextProcessor::textKey(kClipUuid, TextProcessor::textValuesOf(*clip));
    ASSERT_TRUE(m_processor->textImages()->contains(key));
    m_processor->textImages()->remove(key);
    m_processor->textImages()->insert(key, kvtest::solidImage(kFrameSize, 0xffff0000));
    m_context->pruneClipData({});
    EXPECT_FALSE(m_context->hasClipData(kClipUuid));
    const Composed marked = compose(clip, textSecond * 4);
    ASSERT_FALSE(marked.image.isNull());
    expectColour(marked.image, 1, 1, 0xffff0000, 0);

    // A new frame size forgets the pictures.
    m_processor->setFrameSize(kFrameSize);
    EXPECT_EQ(m_processor->textImages()->count(), 0);
    EXPECT_TRUE(m_processor->textRects().isEmpty());
}

TEST_F(TextProcessorTest, TheThreeChainsComposeWithTheirRangesAndPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = writeTopBottomPicture(dir);
    const QString progressRange = QLatin1String(ProgressRangeKey);
    const QString texture = QLatin1String(TextureKey);
    const QImage grey = kvtest::solidImage(kFrameSize, 0xff808080);
    const QImage black = kvtest::solidImage(kFrameSize, 0xff000000);

    ColorSettingsRange brighter;
    brighter.p0From = brighter.p0To = 1.0f; // saturation unchanged
    brighter.p1To = 0.8f;                   // brightness from 0 to 0.8

    struct Probe
    {
        QPoint at;
        QRgb colour;
    };
    struct Case
    {
        const char *what;
        QImage frame;
        int position;
        PresetLayerSet layers;
        int maxRedOfText; // -1: not checked
        QVector<Probe> probes;
    };
    const QVector<Case> cases = {
        // At progress 0.5 the fade runs at 0.75: the white text is drawn at 3/4 strength.
        {"text chain progress range",
         black,
         5,
         {{}, {layer(TextLayerEffects::Fade, {{progressRange, QPointF(0.5, 1)}})}, {}},
         191,
         {{QPoint(2, 2), 0xff000000}}},
        // The angle runs 0 to 720 but the layer is held at a quarter of it: half a turn.
        {"background transform range",
         halvesPicture(kFrameSize),
         5,
         {{layer(TextLayerEffects::Transform, {{EffectKeys::area(), QRectF(0, 0, 1, 1)},
                                               {QLatin1String(TransformRangesKey), transformRanges(0, 720)},
                                               {progressRange, QPointF(0.25, 0.25)}})},
          {},
          {}},
         -1,
         {{QPoint(4, 4), 0xff00ff00}, {QPoint(4, 175), 0xff00ff00}, {QPoint(315, 4), 0xffff0000}}},
        // Brightness +0.2 inside the band of a title on the left, nothing right of it.
        {"overlay colour range inside the band",
         grey,
         4,
         {{},
          {},
          {layer(TextLayerEffects::ColorAdjust, {{QLatin1String(ColorSettingsRangeKey), QVariant::fromValue(brighter)},
                                                 {progressRange, QPointF(0.25, 0.25)}})}},
         -1,
         {{QPoint(2, 2), 0xffb3b3b3}, {QPoint(316, 90), 0xff808080}}},
        // Cards at 0 show their second input: behind the text the picture covers the frame, upright.
        {"background picture",
         grey,
         5,
         {{layer(TextLayerEffects::Cards, {{texture, picture}, {progressRange, QPointF(0, 0)}})}, {}, {}},
         -1,
         {{QPoint(2, 2), 0xffff0000}, {QPoint(160, 2), 0xffff0000}, {QPoint(2, 177), 0xff0000ff}}},
        // On the text the picture keeps its shape: a 180 x 180 square in the middle of the frame.
        {"text picture",
         grey,
         5,
         {{}, {layer(TextLayerEffects::Cards, {{texture, picture}, {progressRange, QPointF(0, 0)}})}, {}},
         -1,
         {{QPoint(160, 2), 0xffff0000}, {QPoint(160, 177), 0xff0000ff}, {QPoint(30, 90), 0xff808080}}},
        // A child of the picture's layer fades the picture to half before the layer draws it.
        {"children of a picture",
         grey,
         5,
         {{layer(TextLayerEffects::Cards, {{texture, picture}, {progressRange, QPointF(0, 0)}},
                 {layer(TextLayerEffects::Fade, {{progressRange, QPointF(0.5, 0.5)}})})},
          {},
          {}},
         -1,
         {{QPoint(2, 2), qRgba(128, 0, 0, 128)}, {QPoint(2, 177), qRgba(0, 0, 128, 128)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setFrame(c.frame);
        *m_processor->presetLayers(kTestPreset) = c.layers;
        const DocClipPtr clip = processorTextClip(kTestPreset);
        clip->setProperty(PK::TextPosition, c.position);
        clip->setProperty(PK::Html, QStringLiteral("HI"));
        // 0.75 s into the 1.5 s in-phase: progress 0.5.
        const Composed composed = compose(clip, Time::fromMsecs(2750));
        ASSERT_EQ(composed.result, S_OK);
        ASSERT_FALSE(composed.image.isNull());
        if (c.maxRedOfText >= 0) {
            EXPECT_NEAR(maxChannel(composed.image, 0), c.maxRedOfText, 3);
        }
        for (const Probe &probe : c.probes)
            expectColour(composed.image, probe.at.x(), probe.at.y(), probe.colour);
        m_context->pruneClipData({});
    }
}

TEST_F(TextProcessorTest, LayerPicturesAreScaledOnceAndTheirUploadsReused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString square = writeTopBottomPicture(dir);
    *m_processor->presetLayers(kTestPreset) = {
        {layer(TextLayerEffects::Cards, {{QLatin1String(TextureKey), square}})}, {}, {}};
    struct Case
    {
        QString preset;
        QString picture;
        QSize scaled;
    };
    // A picture of the frame's shape (Stone's background) and a square one.
    const Case cases[] = {
        {QString::fromLatin1(TextPresetIds::Stone), QStringLiteral(":/textures/rango-dirty.jpg"), kFrameSize},
        {kTestPreset, square, QSize(180, 180)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture.toStdString());
        const DocClipPtr clip = processorTextClip(c.preset);
        const Composed first = compose(clip, textSecond * 4);
        ASSERT_FALSE(first.image.isNull());
        ASSERT_TRUE(m_processor->textures()->contains(c.picture));
        const QImage scaled = m_processor->textures()->get(c.picture);
        EXPECT_EQ(scaled.size(), c.scaled);
        rendertarget *stored = m_context->clipData(kClipUuid).texture(c.picture);
        ASSERT_TRUE(stored);

        // Later frames neither load nor scale again, and copy the stored upload.
        const Composed repeated = compose(clip, textSecond * 4);
        EXPECT_EQ(m_processor->textures()->get(c.picture).cacheKey(), scaled.cacheKey());
        EXPECT_EQ(m_context->clipData(kClipUuid).texture(c.picture), stored);
        EXPECT_EQ(kvtest::maxChannelDifference(first.image, repeated.image), 0);
        m_context->pruneClipData({});
    }
}

// A layer that asks for the time gets the frame's time in milliseconds, so it moves while the title
// stands still; without the request the same layer draws the same picture at both times.
TEST_F(TextProcessorTest, TimeDrivenLayersSeeTheClock)
{
    setFrame(stripesPicture(kFrameSize));
    const DocClipPtr clip = processorTextClip(kTestPreset);
    for (const bool asksForTime : {true, false}) {
        QVariantHash properties;
        if (asksForTime)
            properties.insert(EffectKeys::timeMs(), 1);
        *m_processor->presetLayers(kTestPreset) = {{}, {}, {layer(TextLayerEffects::Fashion, properties)}};
        const Composed earlier = compose(clip, Time::fromMsecs(4000));
        const Composed later = compose(clip, Time::fromMsecs(4480));
        ASSERT_FALSE(earlier.image.isNull());
        ASSERT_FALSE(later.image.isNull());
        if (asksForTime)
            EXPECT_GT(kvtest::maxChannelDifference(earlier.image, later.image), 200);
        else
            EXPECT_EQ(kvtest::maxChannelDifference(earlier.image, later.image), 0);
    }
}

// Every preset of the Qt path at every stage of its animation, and every failure a layer can meet:
// the pool holds as many targets afterwards as before (checked after each frame by compose()).
TEST_F(TextProcessorTest, NoTargetIsLeftBehindOnAnyPath)
{
    setFrame(halvesPicture(kFrameSize));
    using namespace TextPresetIds;
    const char *presets[] = {
        NoPreset, Classic,         Cowboy,   Book,        Wild, Berry, Magic,   NightKing, Verda,  Bloom,
        Glass,    Unnamed3D944359, Massacre, Blockbuster, Mist, Stone, Archive, WildWest,  Vertigo};
    for (const char *preset : presets) {
        const DocClipPtr clip = processorTextClip(QString::fromLatin1(preset));
        clip->setProperty(PK::LeftTransition,
                          QVariant::fromValue(TransitionInfo{
                              textSecond / 2, QStringLiteral("{00000000-0000-0000-0000-0000000000b1}"), QString()}));
        for (const qint64 ms : {2200, 3000, 5000, 6800, 7600}) {
            const Composed composed = compose(clip, Time::fromMsecs(ms));
            EXPECT_EQ(composed.result, S_OK) << preset << " at " << ms;
        }
        m_context->pruneClipData({});
    }

    const QString missingShader = QStringLiteral("{00000000-0000-0000-0000-00000000dead}");
    const QString texture = QLatin1String(TextureKey);
    const QString missingPicture = QStringLiteral(":/textures/no-such-picture.png");
    struct Case
    {
        const char *what;
        PresetLayerSet layers;
        bool output;
        bool fails;
    };
    const QVector<Case> cases = {
        {"a text layer fails", {{}, {layer(TextLayerEffects::Fade), {missingShader, {}, {}}}, {}}, true, false},
        {"a background picture is missing",
         {{layer(TextLayerEffects::Cards, {{texture, missingPicture}})}, {}, {}},
         true,
         false},
        {"a child of a background picture fails",
         {{layer(TextLayerEffects::Cards, {{texture, QStringLiteral(":/textures/bluetexture.jpg")}},
                 {{missingShader, {}, {}}})},
          {},
          {}},
         true,
         false},
        {"a background layer fails", {{layer(TextLayerEffects::Fade), {missingShader, {}, {}}}, {}, {}}, true, false},
        {"an overlay layer fails",
         {{layer(TextLayerEffects::Fade)},
          {layer(TextLayerEffects::Fade)},
          {layer(TextLayerEffects::Fade), {missingShader, {}, {}}}},
         false,
         true},
    };
    for (const Case &c : cases) {
        *m_processor->presetLayers(kTestPreset) = c.layers;
        const DocClipPtr clip = processorTextClip(kTestPreset);
        for (const qint64 ms : {2750, 6500}) {
            const Composed composed = compose(clip, Time::fromMsecs(ms));
            EXPECT_EQ(FAILED(composed.result), c.fails) << c.what << " at " << ms;
            EXPECT_EQ(!composed.image.isNull(), c.output) << c.what << " at " << ms;
        }
        m_context->pruneClipData({});
    }
}
