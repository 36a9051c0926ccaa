/*
 * Builds configured TextRender objects from the preset looks. The constructor prepares the shared
 * state once: the font substitutes go in first, then the position table is filled and one font is
 * made per look. create() only reads that state and copies the look's values into a new object
 * that the caller owns. Unknown positions are centred, and a preset id without a font of its own
 * gets the plain one.
 */
#include "titles/textrenderfactory.h"

#include "document/clipproperties.h"
#include "titles/fontsubstitutes.h"
#include "titles/textpresetlook.h"
#include "uilib/capplicaiton.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPen>

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter; // 132
// In units of 1/1024 of the longer output side: 120 pixels on a 1920 pixel wide output at text
// scale 1.
constexpr double kDesignFontSize = 64.0;

QFont fontOf(const TextPresetLook &look)
{
    // A font file takes precedence over the family name.
    QFont font = look.fontFile.isEmpty()
                     ? QFont(look.fontFamily)
                     : CApplicaiton::applicationFont(QStringLiteral(":/customFonts/fonts/") + look.fontFile, 0);
    // Only the looks that ask for them: a value set on the font, even Qt's own default, would be
    // part of the font's request.
    if (look.bold)
        font.setBold(true);
    if (look.letterSpacing != 0)
        font.setLetterSpacing(QFont::PercentageSpacing, look.letterSpacing);
    return font;
}

QBrush textBrushOf(const TextPresetLook &look)
{
    if (look.textColor.isValid())
        return QBrush(look.textColor);
    // A gradient needs both ends; with one missing the text turns white.
    if (look.gradientTop.isValid() && look.gradientBottom.isValid()) {
        // The coordinates are fractions: TextRender maps them onto each text line when it fills
        // the glyphs.
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setColorAt(0, look.gradientTop);
        gradient.setColorAt(1, look.gradientBottom);
        return QBrush(gradient);
    }
    return QBrush(Qt::white);
}

QPen outlineOf(const TextPresetLook &look)
{
    // Returned explicitly because TextRender compares against NoPen, and a Qt pen of width 0 would
    // still draw a hairline.
    if (look.outlineWidth == 0)
        return QPen(Qt::NoPen);
    return QPen(QBrush(look.outlineColor), look.outlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

TextRenderFactory::TextRenderFactory()
{
    // The proprietary families the looks name (Arial, Segoe UI, ...) must resolve to the free families we chose.
    FontSubstitutes::install();
    fillAlignments();
    loadFonts();
}

void TextRenderFactory::fillAlignments()
{
    m_alignments = {
        {ClipProperties::Position_LeftTop, Qt::AlignTop | Qt::AlignLeft},
        {ClipProperties::Position_CenterTop, Qt::AlignTop | Qt::AlignHCenter},
        {ClipProperties::Position_RightTop, Qt::AlignTop | Qt::AlignRight},
        {ClipProperties::Position_LeftCenter, Qt::AlignVCenter | Qt::AlignLeft},
        {ClipProperties::Position_Center, Qt::AlignVCenter | Qt::AlignHCenter},
        {ClipProperties::Position_RigthCenter, Qt::AlignVCenter | Qt::AlignRight},
        {ClipProperties::Position_LeftBottom, Qt::AlignBottom | Qt::AlignLeft},
        {ClipProperties::Position_CenterBottom, Qt::AlignBottom | Qt::AlignHCenter},
        {ClipProperties::Position_RightBottom, Qt::AlignBottom | Qt::AlignRight},
    };
}

void TextRenderFactory::loadFonts()
{
    // In the table's order, which is the order the resource fonts are registered in.
    for (const TextPresetLook &look : TextPresetLook::all())
        m_fonts.insert(look.id, fontOf(look));
    m_plainFont = fontOf(TextPresetLook());
}

QFont TextRenderFactory::presetFont(const QString &presetId) const
{
    return m_fonts.value(presetId, m_plainFont);
}

int TextRenderFactory::alignmentOf(int position) const
{
    return m_alignments.value(position, kCentred);
}

std::unique_ptr<TextRender> TextRenderFactory::create(const QString &text, const QString &presetId,
                                                      const QSize &outputSize, int position, float textSize,
                                                      const QString &fontFamily) const
{
    const TextPresetLook &look = TextPresetLook::of(presetId);
    // Capitals are made before TextRender splits and lays out the text, as upper-casing can change
    // its length.
    const QString shown = look.capitals ? text.toUpper() : text;
    auto render = std::make_unique<TextRender>(shown, outputSize);
    render->backgroundBrush = QBrush(look.boxColor);
    render->alignment = Qt::Alignment(alignmentOf(position));
    render->setFontSize(kDesignFontSize);
    render->font = fontFamily.isEmpty() ? presetFont(presetId) : QFont(fontFamily);
    render->textBrush = textBrushOf(look);
    render->outlinePen = outlineOf(look);
    render->glow = look.glow;
    // The clip's size and the look's scale multiply: 1.5 and 0.5 give 0.75, which is 90 pixels on
    // a 1920 pixel wide output.
    render->textScale = double(textSize) * look.textScale;
    return render;
}
