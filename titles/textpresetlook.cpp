/*
 * Holds the table of built-in text presets and looks up rows by id. Row collects the values of one
 * preset in a chained expression, and rows() lists them all. table() builds the rows, an index
 * from id to row and a plain fallback look on first use, then keeps them unchanged. find(), of()
 * and all() read this one table, so the pointers and references they return stay valid while the
 * program runs.
 */
#include "titles/textpresetlook.h"

#include "titles/colorsettingsrange.h"
#include "titles/presetlayerbuilder.h"
#include "titles/textpresetids.h"
#include "titles/textpresetlayers.h"
#include "titles/transformranges.h"

#include <QHash>
#include <QPointF>
#include <QRectF>

#include <initializer_list>

namespace {

using namespace TextLayerEffects;
using Layer = PresetLayerBuilder;

QColor rgba(int r, int g, int b, int a)
{
    return QColor(r, g, b, a);
}

// Accepts what QColor parses: "#RRGGBB" is opaque, while eight digits put alpha first, so
// "#8000C2FF" has alpha 0x80 = 128. An unreadable name gives an invalid QColor without any error.
QColor named(const char *name)
{
    return QColor(QLatin1String(name));
}

// Builds one row of the table in a single expression; unset values keep the plain look's.
class Row
{
public:
    // The id is stored exactly as spelled and becomes the key in the table's index, so a change of
    // case makes the preset unreachable under its former spelling.
    explicit Row(const char *presetId) { m_look.id = QString::fromLatin1(presetId); }

    // Names a family that the font system has to find. The rows use either this or fontFile(), not
    // both, and the two write separate fields.
    Row &font(const char *family)
    {
        m_look.fontFamily = QString::fromLatin1(family);
        return *this;
    }
    // Stores only the file name; nothing is opened or checked here.
    Row &fontFile(const char *fileName)
    {
        m_look.fontFile = QString::fromLatin1(fileName);
        return *this;
    }
    Row &bold()
    {
        m_look.bold = true;
        return *this;
    }
    // Stored unchecked; the rows use values from 90 to 150.
    Row &spacing(int percent)
    {
        m_look.letterSpacing = percent;
        return *this;
    }
    Row &colour(const QColor &colour)
    {
        m_look.textColor = colour;
        return *this;
    }
    // Leaves textColor alone: the rows with a gradient do not call colour(), and calling both
    // would fill both sets of fields.
    Row &gradient(const char *top, const char *bottom)
    {
        m_look.gradientTop = named(top);
        m_look.gradientBottom = named(bottom);
        return *this;
    }
    // Colour and width are set together, so that a row cannot give one and forget the other.
    Row &outline(const QColor &colour, int width)
    {
        m_look.outlineColor = colour;
        m_look.outlineWidth = width;
        return *this;
    }
    Row &box(const QColor &colour)
    {
        m_look.boxColor = colour;
        return *this;
    }
    // The colour carries its own alpha (#AARRGGBB), which scales the glow's opacity.
    Row &glow(int offsetX, int offsetY, int radius, const char *argb)
    {
        // Replaces the whole glow, so a second call would not add to the first. "#64AD00FF" means
        // alpha 0x64, 100 of 255, over the colour AD00FF.
        m_look.glow = TextGlow{offsetX, offsetY, radius, named(argb)};
        return *this;
    }
    // A factor, not a percentage, unlike spacing(): the rows pass 0.4 to 0.8.
    Row &scale(double factor)
    {
        m_look.textScale = factor;
        return *this;
    }
    Row &capitals()
    {
        m_look.capitals = true;
        return *this;
    }
    // Can be combined with colour(): the Classic row sets white and this flag, while NoPreset sets
    // the flag alone.
    Row &clipTextColor()
    {
        m_look.takesClipTextColor = true;
        return *this;
    }
    // Assigns the complete list in the order written, so all layers of a row must go into one
    // call; a second call would replace the first. The elements may be builders or finished
    // PresetLayers, because a builder converts to a layer. The same holds for text() and
    // overlay().
    Row &background(std::initializer_list<PresetLayer> layers)
    {
        m_look.backgroundLayers = layers;
        return *this;
    }
    Row &text(std::initializer_list<PresetLayer> layers)
    {
        m_look.textLayers = layers;
        return *this;
    }
    Row &overlay(std::initializer_list<PresetLayer> layers)
    {
        m_look.overlayLayers = layers;
        return *this;
    }

    // Deliberately not explicit: rows() returns a braced list of Row expressions, and this
    // conversion turns each of them into an element of the vector.
    operator TextPresetLook() const { return m_look; }

private:
    // Starts as a default TextPresetLook, the same state as Table::plain, so a row differs from
    // the fallback only in what it sets.
    TextPresetLook m_look;
};

// The rows, one per preset. Resource fonts are registered in this order (TextRenderFactory walks
// the rows), so files sharing a family always meet the font database in the same order.
QVector<TextPresetLook> rows()
{
    using namespace TextPresetIds;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // White with alpha 0, the far end of the fading gradients. Qt::transparent is no substitute,
    // as its colour channels are black.
    const QColor clearWhite(255, 255, 255, 0);
    // Fixes the blend mode, the d2 value and the clear second colour that the Bloom gradients
    // share, leaving angle, colour and the two percentages. Capturing by reference is fine because
    // the lambda is used only inside this function.
    const auto bloomGradient = [&](float x, const char *c, float y, float z) {
        return gradientFillLayer(x, named(c), y, clearWhite, z, 6, 178);
    };
    // Ids must be unique: with a duplicate the index would keep the later row, while all() would
    // still list both. Mist shows how to extend a ready-made layer: it wraps the result of
    // gradientFillLayer() in a builder again to add progress.
    return {
        Row(NoPreset).clipTextColor(),
        Row(Classic)
            .font("Arial")
            .colour(white)
            .clipTextColor()
            .background({colorFillLayer(rgba(0, 0, 0, 128), 10, 255), Layer(BlurEdge),
                         Layer(InnerShadowBox).color(rgba(0, 0, 0, 255)).dummy1(12)})
            .text({Layer(Transform).scale(0.2f, 1)}),
        Row(Cowboy)
            .font("Times New Roman")
            .bold()
            .colour(named("#A9795E"))
            .box(white)
            .background({colorFillLayer(rgba(158, 90, 10, 76), 10, 255), Layer(BlurEdge),
                         Layer(InnerShadowBox).color(rgba(170, 82, 0, 255))})
            .text({Layer(Reveal).direction(1)}),
        Row(Book).font("Georgia").colour(white).background(
            {Layer(BlurEdge), Layer(Blender).blendMode(7).color(rgba(217, 204, 188, 255))}),
        Row(Wild)
            .font("Impact")
            .gradient("#0085FF", "#FF008A")
            .outline(black, 1)
            .glow(0, 0, 50, "#800085FF")
            .background({Layer(Blender).blendMode(2).color(rgba(255, 0, 0, 255))}),
        Row(Berry)
            .font("Calibri")
            .bold()
            .gradient("#FF003D", "#3300FF")
            .outline(white, 1)
            .background({colorFillLayer(rgba(20, 20, 20, 20), 9, 255), colorFillLayer(named("#F30505"), 9, 255),
                         gradientFillLayer(180, named("#8025F4"), 0, clearWhite, 100, 9, 255)})
            .text({Layer(Fade)}),
        Row(Magic)
            .font("Constantia")
            .colour(named("#FFF500"))
            .glow(0, 0, 50, "#8000C2FF")
            .background({Layer(Blender).blendMode(3).color(rgba(141, 71, 212, 255))}),
        Row(NightKing)
            .font("Trebuchet MS")
            .colour(named("#00FFF0"))
            .outline(named("#003E51"), 2)
            .background({Layer(Blender).blendMode(4).color(rgba(56, 119, 241, 255))}),
        Row(Verda)
            .font("Verdana")
            .colour(white)
            .box(named("#C82424"))
            .background({Layer(BlurEdge), Layer(Blender).blendMode(5).color(rgba(178, 242, 114, 255))})
            .text({Layer(Cards)}),
        // Not shipped and not free: Qt's font matching picks a stand-in.
        Row(Bloom)
            .font("Kaviva")
            .colour(white)
            .glow(0, 4, 50, "#64AD00FF")
            .background(
                {Layer(BlurEdge), bloomGradient(85.27f, "#00C2FF", 45.03f, 100.17f),
                 bloomGradient(57.34f, "#00FF75", -1.72f, 89.28f), bloomGradient(312.72f, "#80FF00", 16.89f, 62.07f),
                 bloomGradient(212.58f, "#FFB800", 13.64f, 73.41f), bloomGradient(133.77f, "#FF0000", 9.09f, 53.87f)}),
        Row(Glass).fontFile("Montserrat-Thin.ttf").overlay({Layer(Fashion).dummy3(1)}),
        // Styled and layered, but carried by no built-in preset file.
        Row(Unnamed3D944359).fontFile("Montserrat-Thin.ttf").spacing(120).overlay({Layer(LightPoints)}),
        Row(Massacre)
            .fontFile("BigNoodleTitling.ttf")
            .text({Layer(TextureFill).texture(":/textures/survivor-background.jpg").color(rgba(255, 0, 0, 255)),
                   Layer(Fade), Layer(Transform).scale(0.95f, 1)}),
        Row(Blockbuster)
            .fontFile("BigNoodleTitling.ttf")
            .spacing(150)
            .gradient("#E9E4E5", "#3F3D3C")
            .scale(0.5)
            .capitals()
            .background({Layer(Blender).blendMode(10).color(rgba(0, 0, 0, 128)).progress(0.8, 1)})
            .text({Layer(Fade), Layer(Transform).scale(0.8f, 1)}),
        Row(Mist)
            .fontFile("Montserrat-Medium.ttf")
            .colour(black)
            .scale(0.4)
            .capitals()
            .background(
                {Layer(Blender).blendMode(10).color(rgba(125, 187, 244, 65)).progress(0.7, 1),
                 Layer(gradientFillLayer(180, named("#50535F"), 0, named("#AAC3BD"), 100, 9, 229)).progress(0.7, 1)})
            .text({Layer(TextureFill)
                       .texture(":/textures/incredible-title-background.jpg")
                       .color(rgba(0, 0, 0, 255))
                       .progress(0.9, 1)
                       .children({Layer(Transform).angle(350, 20).scale(2, 2)}),
                   Layer(GradientMap).color2(named("#580B47")).color(named("#4BAAA7")), Layer(Fade).progress(0.9, 1),
                   Layer(Transform).scale(0.95f, 1)})
            .overlay(
                {Layer(TextureBlend).blendMode(11).texture(":/textures/incredible-background.jpg").progress(0.7, 1)}),
        Row(Stone)
            .fontFile("Montserrat-Bold.ttf")
            .bold()
            .spacing(90)
            .background({Layer(TextureBlend)
                             .texture(":/textures/rango-dirty.jpg")
                             .blendMode(8)
                             .dummy2(204)
                             .progress(0.8, 1)
                             .children({Layer(Invert).progress(0.8, 1), Layer(ColorAdjust).pair(0, 0.2f, 0.2f)})})
            .text({Layer(TextureFill).texture(":/textures/dirtyglass-backgroud.jpg").color(rgba(0, 0, 0, 255)),
                   Layer(GradientMap).color(named("#000000")).color2(named("#FFFFFF")), Layer(Reveal).direction(1)})
            .overlay({Layer(Vignette)}),
        Row(Archive)
            .fontFile("BigNoodleTitling.ttf")
            .spacing(120)
            .colour(black)
            .scale(0.8)
            .background({Layer(TextureBlend)
                             .texture(":/textures/bluetexture.jpg")
                             .blendMode(8)
                             .dummy2(204)
                             .progress(0.9, 1)
                             .children({Layer(GradientMap).color(named("#000000")).color2(named("#FFFFFF")),
                                        Layer(Transform).scale(1.15f, 1)}),
                         Layer(ColorAdjust).pair(1, 0.1f, 0.5f).progress(0.9, 1)})
            .text({Layer(Transform).scale(0.85f, 1)}),
        Row(WildWest)
            .font("Sitka Display")
            .bold()
            .background(
                {Layer(TextureBlend)
                     .texture(":/textures/hateful-background.jpg")
                     .blendMode(8)
                     .dummy2(204)
                     .progress(0.9, 1)
                     .children({Layer(ColorAdjust).pair(0, 0.8f, 0.8f).pair(1, -0.125f, -0.125f),
                                Layer(Transform).scale(1, 1.2f)}),
                 Layer(TextureBlend)
                     .texture(":/textures/top-dirt-background.jpg")
                     .blendMode(4)
                     .progress(0.9, 1)
                     .dummy2(66)
                     .children({Layer(GradientMap).color2(named("#FFFFFF")).color(named("#000000")),
                                Layer(Transform).angle(183, 183).offset(QPointF(-0.08, 0.1), QPointF(0.1, 0.1))}),
                 Layer(TextureBlend)
                     .texture(":/textures/top-dirt-background.jpg")
                     .blendMode(4)
                     .progress(0.9, 1)
                     .dummy2(66)
                     .children({Layer(GradientMap).color2(named("#FFFFFF")).color(named("#000000")),
                                Layer(Transform).offset(QPointF(-0.02, -0.1), QPointF(0.08, -0.1)).scale(1.2f, 1.4f)})})
            .text({Layer(TextureFill).texture(":/textures/survivor-background.jpg").color(rgba(0, 0, 0, 255)),
                   Layer(Fade), Layer(Transform).scale(0.95f, 1)}),
        Row(Vertigo)
            .font("Garamond")
            .background({Layer(Transform).angle(-90, 0).scale(3, 1).area(QRectF(0, 0, 1, 1))})
            .text({Layer(Transform).scale(2, 1).angle(90, 0), Layer(Fade)}),
    };
}

// indexById stores positions in rows, so the two must be filled together and rows must not be
// reordered or shortened afterwards.
struct Table
{
    QVector<TextPresetLook> rows;
    QHash<QString, int> indexById;
    // Returned by of() for unknown ids. It is not the NoPreset row, which has an id and takes the
    // clip's text colour.
    TextPresetLook plain;
};

const Table &table()
{
    // Built once and kept for the program's life: the layers hold QVariants of our own metatypes,
    // which must not be destroyed after Qt's type registry when the program exits.
    static const Table *const built = [] {
        // Both types are registered before rows() runs, so they are known to Qt by the time the
        // layers store them in QVariants.
        TransformRanges::registerMetaType();
        ColorSettingsRange::registerMetaType();
        auto *t = new Table;
        t->rows = rows();
        // Runs after rows has its final content, so an index stays correct for the life of the
        // table.
        for (int i = 0; i < t->rows.size(); ++i)
            t->indexById.insert(t->rows.at(i).id, i);
        return t;
    }();
    return *built;
}

} // namespace

// Returns null for an unknown id, including one that differs only in case. The pointer refers to
// the table's own element and must not be deleted.
const TextPresetLook *TextPresetLook::find(const QString &presetId)
{
    const Table &t = table();
    const auto found = t.indexById.constFind(presetId);
    return found == t.indexById.constEnd() ? nullptr : &t.rows.at(found.value());
}

// Gives a usable look for any id, but the result does not tell whether the preset exists; callers
// that need to know must use find().
const TextPresetLook &TextPresetLook::of(const QString &presetId)
{
    const TextPresetLook *found = find(presetId);
    return found ? *found : table().plain;
}

// The rows in table order, which font registration depends on; the plain fallback is not among
// them.
const QVector<TextPresetLook> &TextPresetLook::all()
{
    return table().rows;
}
