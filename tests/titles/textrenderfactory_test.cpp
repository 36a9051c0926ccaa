/*
 * Checks what a title's preset, position, size factor and font family turn into on the TextRender
 * that the factory returns. Most tests stop there and compare fields such as brushes, pen, glow,
 * alignment and textScale; the last one also renders and reads a pixel. The make helper supplies
 * the frame and defaults, so that a test names just the arguments it is about. Where fonts matter,
 * QFont tells which family was asked for and QFontInfo which one is really used.
 */
#include "titles/textrenderfactory.h"

#include "titles/textpresetids.h"

#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

const QSize kFrame(1920, 1080);

// Position 5 is the centre and size 1 leaves the preset's own scale as it is; without a family the
// preset's font stays.
std::unique_ptr<TextRender> make(const TextRenderFactory &factory, const char *preset, const QString &family = {},
                                 int position = 5, float size = 1.0f, const QString &text = QStringLiteral("Title"))
{
    return factory.create(text, QString::fromLatin1(preset), kFrame, position, size, family);
}

} // namespace

// "No preset" and the animated presets have no entries: every default applies.
TEST(TextRenderFactory, PresetsWithoutEntriesGetTheDefaults)
{
    TextRenderFactory factory;
    for (const char *preset : {TextPresetIds::NoPreset, "{931E575B-2E2E-44B1-B64B-450C7E1CFD7E}", "unknown"}) {
        auto render = make(factory, preset);
        EXPECT_EQ(render->font.family(), QStringLiteral("Segoe UI")) << preset;
        EXPECT_EQ(render->textBrush, QBrush(Qt::white));
        EXPECT_EQ(render->outlinePen.style(), Qt::NoPen);
        EXPECT_EQ(render->backgroundBrush.color(), QColor(Qt::transparent));
        EXPECT_FALSE(render->glow.isEnabled());
        EXPECT_FALSE(render->glow.color.isValid());
        EXPECT_DOUBLE_EQ(render->textScale, 1.0);
        EXPECT_DOUBLE_EQ(render->fontSize, 64.0);
        EXPECT_EQ(int(render->alignment), 132);
        EXPECT_EQ(render->lines, QStringList{"Title"});
        EXPECT_EQ(render->outputSize, kFrame);
    }
    // Segoe UI is drawn with its free stand-in.
    EXPECT_EQ(QFontInfo(make(factory, TextPresetIds::NoPreset)->font).family(), QStringLiteral("Open Sans"));
}

TEST(TextRenderFactory, PositionsGiveAlignments)
{
    TextRenderFactory factory;
    // The index is the position: 1 to 3 run along the top from left to right, 4 to 6 along the
    // middle, 7 to 9 along the bottom. Position 2, for example, is 0x24, top (0x20) with
    // horizontal centre (0x04). The values 0 and 10 lie outside that grid and fall back to the
    // centre, 132 or 0x84.
    const int expected[] = {132, 0x21, 0x24, 0x22, 0x81, 0x84, 0x82, 0x41, 0x44, 0x42, 132};
    for (int position = 0; position <= 10; ++position)
        EXPECT_EQ(int(make(factory, TextPresetIds::Classic, {}, position)->alignment), expected[position]) << position;
}

TEST(TextRenderFactory, PresetTablesReachTheRender)
{
    TextRenderFactory factory;
    auto cowboy = make(factory, TextPresetIds::Cowboy);
    EXPECT_EQ(cowboy->font.family(), QStringLiteral("Times New Roman"));
    EXPECT_TRUE(cowboy->font.bold());
    EXPECT_EQ(QFontInfo(cowboy->font).family(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(cowboy->textBrush.color(), QColor(QStringLiteral("#A9795E")));
    EXPECT_EQ(cowboy->backgroundBrush.color(), QColor(Qt::white));

    auto wild = make(factory, TextPresetIds::Wild);
    ASSERT_NE(wild->textBrush.gradient(), nullptr);
    const auto *gradient = static_cast<const QLinearGradient *>(wild->textBrush.gradient());
    // The factory leaves the gradient in unit coordinates from 0 to 1; it is stretched onto real
    // rectangles when TextRender draws.
    EXPECT_EQ(gradient->start(), QPointF(0, 0));
    EXPECT_EQ(gradient->finalStop(), QPointF(0, 1));
    EXPECT_EQ(gradient->stops().first().second, QColor(QStringLiteral("#0085FF")));
    EXPECT_EQ(gradient->stops().last().second, QColor(QStringLiteral("#FF008A")));
    EXPECT_EQ(wild->outlinePen.color(), QColor(Qt::black));
    EXPECT_EQ(wild->outlinePen.capStyle(), Qt::SquareCap);
    EXPECT_EQ(wild->outlinePen.joinStyle(), Qt::BevelJoin);
    EXPECT_EQ(wild->glow.radius, 50);
    // Alpha needs its own check because rgb() in the next comparison leaves it out.
    EXPECT_EQ(wild->glow.color.alpha(), 0x80);
    EXPECT_EQ(wild->glow.color.rgb(), QColor(0, 0x85, 0xFF).rgb());

    auto bloom = make(factory, TextPresetIds::Bloom);
    EXPECT_EQ(bloom->glow.offsetY, 4);
    EXPECT_EQ(bloom->glow.color.alpha(), 0x64);

    auto nightKing = make(factory, TextPresetIds::NightKing);
    EXPECT_EQ(nightKing->outlinePen.color(), QColor(QStringLiteral("#003E51")));
    EXPECT_EQ(nightKing->outlinePen.width(), 2);

    auto glass = make(factory, TextPresetIds::Glass);
    // Only the first ten letters are compared, so a resolved name with a weight after Montserrat
    // passes too.
    EXPECT_EQ(QFontInfo(glass->font).family().left(10), QStringLiteral("Montserrat"));
    EXPECT_EQ(glass->textBrush, QBrush(Qt::white)); // no colour, no gradient
}

// A user's font family replaces the preset's font with its bold and its spacing.
TEST(TextRenderFactory, UserFamilyReplacesThePresetFont)
{
    TextRenderFactory factory;
    auto stone = make(factory, TextPresetIds::Stone);
    EXPECT_TRUE(stone->font.bold());
    EXPECT_EQ(stone->font.letterSpacingType(), QFont::PercentageSpacing);
    EXPECT_DOUBLE_EQ(stone->font.letterSpacing(), 90.0);
    EXPECT_EQ(QFontInfo(stone->font).family().left(10), QStringLiteral("Montserrat"));

    auto chosen = make(factory, TextPresetIds::Stone, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(chosen->font.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_FALSE(chosen->font.bold());
    // A QFont whose letter spacing was never set reports 0, not 100.
    EXPECT_DOUBLE_EQ(chosen->font.letterSpacing(), 0.0);
}

TEST(TextRenderFactory, CapitalsAndScales)
{
    TextRenderFactory factory;
    const QString text = QStringLiteral("Привет, world\nsecond");
    auto mist = make(factory, TextPresetIds::Mist, {}, 5, 1.5f, text);
    EXPECT_EQ(mist->lines, (QStringList{"ПРИВЕТ, WORLD", "SECOND"}));
    // textScale is the caller's size times the preset's factor: 1.5 * 0.4 here, 1 * 0.5 for
    // Blockbuster and 2 * 0.8 for Archive. These sizes are exact as floats, so the products can be
    // compared as doubles.
    EXPECT_DOUBLE_EQ(mist->textScale, 1.5 * 0.4);
    EXPECT_EQ(mist->textBrush.color(), QColor(Qt::black));

    auto blockbuster = make(factory, TextPresetIds::Blockbuster, {}, 5, 1.0f, text);
    EXPECT_EQ(blockbuster->lines.first(), QStringLiteral("ПРИВЕТ, WORLD"));
    EXPECT_DOUBLE_EQ(blockbuster->textScale, 0.5);
    EXPECT_DOUBLE_EQ(blockbuster->font.letterSpacing(), 150.0);

    auto archive = make(factory, TextPresetIds::Archive, {}, 5, 2.0f, text);
    EXPECT_EQ(archive->lines.first(), QStringLiteral("Привет, world")); // scaled, not capitals
    EXPECT_DOUBLE_EQ(archive->textScale, 1.6);
}

// A configured render draws: the factory's output is usable as it stands.
TEST(TextRenderFactory, CreatedRenderDrawsTheTitle)
{
    TextRenderFactory factory;
    auto render =
        factory.create(QStringLiteral("Hi"), QString::fromLatin1(TextPresetIds::Verda), QSize(640, 360), 5, 1.0f, {});
    QImage out;
    render->render(out);
    const QImage canvas = out.mirrored(false, true);
    // The probe lies two pixels in from the top-left corner of the box, in the margin around the
    // text, so it meets the background colour and no glyph. textRect refers to the canvas, hence
    // the flip before reading.
    const QPoint centre = render->textRect.toRect().topLeft() + QPoint(2, 2);
    EXPECT_EQ(canvas.pixel(centre), QColor(QStringLiteral("#C82424")).rgba()); // Verda's box
}
