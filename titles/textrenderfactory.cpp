#include "titles/textrenderfactory.h"

#include "document/clipproperties.h"
#include "titles/fontsubstitutes.h"
#include "titles/textpresetids.h"
#include "uilib/capplicaiton.h"

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter; // 132
constexpr double kDesignFontSize = 64.0;

QString id(const char *presetId)
{
    return QString::fromLatin1(presetId);
}

QFont resourceFont(const char *fileName)
{
    return CApplicaiton::applicationFont(QStringLiteral(":/customFonts/fonts/") + QLatin1String(fileName), 0);
}

QLinearGradient verticalGradient(const char *top, const char *bottom)
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setColorAt(0, QColor(QLatin1String(top)));
    gradient.setColorAt(1, QColor(QLatin1String(bottom)));
    return gradient;
}

QPen outline(const QColor &colour, int width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

TextRenderFactory::TextRenderFactory()
{
    // The proprietary families the tables name (Arial, Segoe UI, ...) must resolve to the free families we chose.
    FontSubstitutes::install();
    fillAlignments();
    fillFonts();
    fillColours();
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

void TextRenderFactory::fillFonts()
{
    using namespace TextPresetIds;
    m_fonts.insert(id(Classic), QFont(QStringLiteral("Arial")));
    m_fonts.insert(id(Cowboy), QFont(QStringLiteral("Times New Roman")));
    m_fonts.insert(id(Book), QFont(QStringLiteral("Georgia")));
    m_fonts.insert(id(Wild), QFont(QStringLiteral("Impact")));
    m_fonts.insert(id(Berry), QFont(QStringLiteral("Calibri")));
    m_fonts.insert(id(Magic), QFont(QStringLiteral("Constantia")));
    m_fonts.insert(id(NightKing), QFont(QStringLiteral("Trebuchet MS")));
    m_fonts.insert(id(Verda), QFont(QStringLiteral("Verdana")));
    // Not shipped and not free: Qt's font matching picks a stand-in.
    m_fonts.insert(id(Bloom), QFont(QStringLiteral("Kaviva")));
    m_fonts.insert(id(Glass), resourceFont("Montserrat-Thin.ttf"));
    m_fonts.insert(id(Unnamed3D944359), resourceFont("Montserrat-Thin.ttf"));
    m_fonts.insert(id(Massacre), resourceFont("BigNoodleTitling.ttf"));
    m_fonts.insert(id(Blockbuster), resourceFont("BigNoodleTitling.ttf"));
    m_fonts.insert(id(Mist), resourceFont("Montserrat-Medium.ttf"));
    m_fonts.insert(id(Stone), resourceFont("Montserrat-Bold.ttf"));
    m_fonts.insert(id(Archive), resourceFont("BigNoodleTitling.ttf"));
    m_fonts.insert(id(WildWest), QFont(QStringLiteral("Sitka Display")));
    m_fonts.insert(id(Vertigo), QFont(QStringLiteral("Garamond")));

    // Modifiers once every font is in the table.
    for (const char *bold : {Cowboy, Berry, Stone, WildWest})
        m_fonts[id(bold)].setBold(true);
    const std::pair<const char *, int> spacing[] = {
        {Unnamed3D944359, 120}, {Blockbuster, 150}, {Stone, 90}, {Archive, 120}};
    for (const auto &[preset, percent] : spacing)
        m_fonts[id(preset)].setLetterSpacing(QFont::PercentageSpacing, percent);
}

void TextRenderFactory::fillColours()
{
    using namespace TextPresetIds;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    m_textColors = {
        {id(Classic), white},
        {id(Cowboy), QColor(QStringLiteral("#A9795E"))},
        {id(Book), white},
        {id(Magic), QColor(QStringLiteral("#FFF500"))},
        {id(NightKing), QColor(QStringLiteral("#00FFF0"))},
        {id(Verda), white},
        {id(Bloom), white},
        {id(Mist), black},
        {id(Archive), black},
    };
    m_gradients = {
        {id(Wild), verticalGradient("#0085FF", "#FF008A")},
        {id(Berry), verticalGradient("#FF003D", "#3300FF")},
        {id(Blockbuster), verticalGradient("#E9E4E5", "#3F3D3C")},
    };
    m_pens = {
        {id(Wild), outline(black, 1)},
        {id(Berry), outline(white, 1)},
        {id(NightKing), outline(QColor(QStringLiteral("#003E51")), 2)},
    };
    m_backgroundColors = {
        {id(Cowboy), white},
        {id(Verda), QColor(QStringLiteral("#C82424"))},
    };
    // The colours carry their own alpha (#AARRGGBB), which scales the glow's opacity.
    m_glows = {
        {id(Wild), TextGlow{0, 0, 50, QColor(QStringLiteral("#800085FF"))}},
        {id(Magic), TextGlow{0, 0, 50, QColor(QStringLiteral("#8000C2FF"))}},
        {id(Bloom), TextGlow{0, 4, 50, QColor(QStringLiteral("#64AD00FF"))}},
    };
    m_textScales = {
        {id(Blockbuster), 0.5},
        {id(Mist), 0.4},
        {id(Archive), 0.8},
    };
    m_upperCasePresets = {id(Blockbuster), id(Mist)};
}

int TextRenderFactory::alignmentOf(int position) const
{
    return m_alignments.value(position, kCentred);
}

std::unique_ptr<TextRender> TextRenderFactory::create(const QString &text, const QString &presetId,
                                                      const QSize &outputSize, int position, float textSize,
                                                      const QString &fontFamily) const
{
    const QString shown = m_upperCasePresets.contains(presetId) ? text.toUpper() : text;
    auto render = std::make_unique<TextRender>(shown, outputSize);
    render->backgroundBrush = QBrush(m_backgroundColors.value(presetId, QColor(Qt::transparent)));
    render->alignment = Qt::Alignment(alignmentOf(position));
    render->setFontSize(kDesignFontSize);

    if (!fontFamily.isEmpty())
        render->font = QFont(fontFamily);
    else
        render->font = m_fonts.value(presetId, QFont(QStringLiteral("Segoe UI")));

    if (m_textColors.contains(presetId))
        render->textBrush = QBrush(m_textColors.value(presetId));
    else if (m_gradients.contains(presetId))
        render->textBrush = QBrush(m_gradients.value(presetId));
    else
        render->textBrush = QBrush(Qt::white);

    render->outlinePen = m_pens.value(presetId, QPen(Qt::NoPen));
    render->glow = m_glows.value(presetId, TextGlow{});
    render->textScale = double(textSize) * m_textScales.value(presetId, 1.0);
    return render;
}
