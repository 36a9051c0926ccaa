#include "titles/textpresetlayers.h"

#include "titles/colorsettingsrange.h"
#include "render/effectkeys.h"
#include "titles/presetlayerkeys.h"
#include "titles/textpresetids.h"
#include "titles/transformranges.h"

#include <QPointF>
#include <QRectF>

namespace {

using namespace TextLayerEffects;

QString key(const char *k)
{
    return QString::fromLatin1(k);
}

QColor rgba(int r, int g, int b, int a)
{
    return QColor(r, g, b, a);
}

QColor named(const char *name)
{
    return QColor(QLatin1String(name));
}

const QColor clearWhite(255, 255, 255, 0);

// Builds one layer; the ranges are written when the layer is taken, so several pairs of one
// TransformRanges or ColorSettingsRange can be set one after the other.
class Layer
{
public:
    explicit Layer(const char *effect) { m_layer.effectId = QString::fromLatin1(effect); }
    explicit Layer(PresetLayer layer)
        : m_layer(std::move(layer))
    {
    }

    Layer &set(const QString &name, const QVariant &value)
    {
        m_layer.properties.insert(name, value);
        return *this;
    }
    Layer &color(const QColor &c) { return set(EffectKeys::color(), c); }
    Layer &color2(const QColor &c) { return set(EffectKeys::color2(), c); }
    Layer &blendMode(uint mode) { return set(EffectKeys::blendMode(), mode); }
    Layer &dummy1(uint value) { return set(EffectKeys::parameter1(), value); }
    Layer &dummy2(uint value) { return set(EffectKeys::parameter2(), value); }
    Layer &dummy3(uint value) { return set(EffectKeys::timeMs(), value); }
    Layer &direction(int value) { return set(EffectKeys::direction(), value); }
    Layer &area(const QRectF &rect) { return set(EffectKeys::area(), rect); }
    Layer &progress(double from, double to) { return set(key(ProgressRangeKey), QPointF(from, to)); }
    Layer &texture(const char *path) { return set(key(TextureKey), QString::fromLatin1(path)); }
    Layer &scale(float from, float to)
    {
        transform().setScale(from, to);
        return *this;
    }
    Layer &angle(float from, float to)
    {
        transform().setAngle(from, to);
        return *this;
    }
    Layer &offset(const QPointF &from, const QPointF &to)
    {
        transform().setOffset(from, to);
        return *this;
    }
    Layer &pair(int index, float from, float to)
    {
        ColorSettingsRange &r = colorRange();
        float *pairs[4][2] = {{&r.p0From, &r.p0To}, {&r.p1From, &r.p1To}, {&r.p2From, &r.p2To}, {&r.p3From, &r.p3To}};
        *pairs[index][0] = from;
        *pairs[index][1] = to;
        return *this;
    }
    Layer &children(std::initializer_list<PresetLayer> layers)
    {
        for (const PresetLayer &child : layers)
            m_layer.children.append(child);
        return *this;
    }

    operator PresetLayer() const
    {
        PresetLayer result = m_layer;
        if (m_transform)
            result.properties.insert(key(TransformRangesKey), QVariant::fromValue(*m_transform));
        if (m_colorRange)
            result.properties.insert(key(ColorSettingsRangeKey), QVariant::fromValue(*m_colorRange));
        return result;
    }

private:
    TransformRanges &transform()
    {
        if (!m_transform)
            m_transform = std::make_shared<TransformRanges>();
        return *m_transform;
    }
    ColorSettingsRange &colorRange()
    {
        if (!m_colorRange)
            m_colorRange = std::make_shared<ColorSettingsRange>();
        return *m_colorRange;
    }

    PresetLayer m_layer;
    std::shared_ptr<TransformRanges> m_transform;
    std::shared_ptr<ColorSettingsRange> m_colorRange;
};

using Table = QHash<QString, QList<PresetLayer>>;

Table backgroundTable()
{
    using namespace TextPresetIds;
    const auto gradient = [](float x, const char *c, float y, float z) {
        return gradientFillLayer(x, named(c), y, clearWhite, z, 6, 178);
    };
    return {
        {Classic,
         {colorFillLayer(rgba(0, 0, 0, 128), 10, 255), Layer(BlurEdge),
          Layer(InnerShadowBox).color(rgba(0, 0, 0, 255)).dummy1(12)}},
        {Cowboy,
         {colorFillLayer(rgba(158, 90, 10, 76), 10, 255), Layer(BlurEdge),
          Layer(InnerShadowBox).color(rgba(170, 82, 0, 255))}},
        {Berry,
         {colorFillLayer(rgba(20, 20, 20, 20), 9, 255), colorFillLayer(named("#F30505"), 9, 255),
          gradientFillLayer(180, named("#8025F4"), 0, clearWhite, 100, 9, 255)}},
        {Book, {Layer(BlurEdge), Layer(Blender).blendMode(7).color(rgba(217, 204, 188, 255))}},
        {Wild, {Layer(Blender).blendMode(2).color(rgba(255, 0, 0, 255))}},
        {Magic, {Layer(Blender).blendMode(3).color(rgba(141, 71, 212, 255))}},
        {NightKing, {Layer(Blender).blendMode(4).color(rgba(56, 119, 241, 255))}},
        {Verda, {Layer(BlurEdge), Layer(Blender).blendMode(5).color(rgba(178, 242, 114, 255))}},
        {Blockbuster, {Layer(Blender).blendMode(10).color(rgba(0, 0, 0, 128)).progress(0.8, 1)}},
        {Bloom,
         {Layer(BlurEdge), gradient(85.27f, "#00C2FF", 45.03f, 100.17f), gradient(57.34f, "#00FF75", -1.72f, 89.28f),
          gradient(312.72f, "#80FF00", 16.89f, 62.07f), gradient(212.58f, "#FFB800", 13.64f, 73.41f),
          gradient(133.77f, "#FF0000", 9.09f, 53.87f)}},
        {Mist,
         {Layer(Blender).blendMode(10).color(rgba(125, 187, 244, 65)).progress(0.7, 1),
          Layer(gradientFillLayer(180, named("#50535F"), 0, named("#AAC3BD"), 100, 9, 229)).progress(0.7, 1)}},
        {Stone,
         {Layer(TextureBlend)
              .texture(":/textures/rango-dirty.jpg")
              .blendMode(8)
              .dummy2(204)
              .progress(0.8, 1)
              .children({Layer(Invert).progress(0.8, 1), Layer(ColorAdjust).pair(0, 0.2f, 0.2f)})}},
        {Archive,
         {Layer(TextureBlend)
              .texture(":/textures/bluetexture.jpg")
              .blendMode(8)
              .dummy2(204)
              .progress(0.9, 1)
              .children({Layer(GradientMap).color(named("#000000")).color2(named("#FFFFFF")),
                         Layer(Transform).scale(1.15f, 1)}),
          Layer(ColorAdjust).pair(1, 0.1f, 0.5f).progress(0.9, 1)}},
        {WildWest,
         {Layer(TextureBlend)
              .texture(":/textures/hateful-background.jpg")
              .blendMode(8)
              .dummy2(204)
              .progress(0.9, 1)
              .children(
                  {Layer(ColorAdjust).pair(0, 0.8f, 0.8f).pair(1, -0.125f, -0.125f), Layer(Transform).scale(1, 1.2f)}),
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
                         Layer(Transform).offset(QPointF(-0.02, -0.1), QPointF(0.08, -0.1)).scale(1.2f, 1.4f)})}},
        {Vertigo, {Layer(Transform).angle(-90, 0).scale(3, 1).area(QRectF(0, 0, 1, 1))}},
    };
}

Table textTable()
{
    using namespace TextPresetIds;
    return {
        {Classic, {Layer(Transform).scale(0.2f, 1)}},
        {Cowboy, {Layer(Reveal).direction(1)}},
        {Verda, {Layer(Cards)}},
        {Berry, {Layer(Fade)}},
        {Massacre,
         {Layer(TextureFill).texture(":/textures/survivor-background.jpg").color(rgba(255, 0, 0, 255)), Layer(Fade),
          Layer(Transform).scale(0.95f, 1)}},
        {Blockbuster, {Layer(Fade), Layer(Transform).scale(0.8f, 1)}},
        {Mist,
         {Layer(TextureFill)
              .texture(":/textures/incredible-title-background.jpg")
              .color(rgba(0, 0, 0, 255))
              .progress(0.9, 1)
              .children({Layer(Transform).angle(350, 20).scale(2, 2)}),
          Layer(GradientMap).color2(named("#580B47")).color(named("#4BAAA7")), Layer(Fade).progress(0.9, 1),
          Layer(Transform).scale(0.95f, 1)}},
        {Stone,
         {Layer(TextureFill).texture(":/textures/dirtyglass-backgroud.jpg").color(rgba(0, 0, 0, 255)),
          Layer(GradientMap).color(named("#000000")).color2(named("#FFFFFF")), Layer(Reveal).direction(1)}},
        {Archive, {Layer(Transform).scale(0.85f, 1)}},
        {WildWest,
         {Layer(TextureFill).texture(":/textures/survivor-background.jpg").color(rgba(0, 0, 0, 255)), Layer(Fade),
          Layer(Transform).scale(0.95f, 1)}},
        {Vertigo, {Layer(Transform).scale(2, 1).angle(90, 0), Layer(Fade)}},
    };
}

Table overlayTable()
{
    using namespace TextPresetIds;
    return {
        // The time key asks the processor for the time in milliseconds when the layer is drawn.
        {Glass, {Layer(Fashion).dummy3(1)}},
        {Unnamed3D944359, {Layer(LightPoints)}},
        {Mist, {Layer(TextureBlend).blendMode(11).texture(":/textures/incredible-background.jpg").progress(0.7, 1)}},
        {Stone, {Layer(Vignette)}},
    };
}

} // namespace

PresetLayer colorFillLayer(const QColor &colour, uint blendMode, uint d2)
{
    return Layer(Blender).color(colour).blendMode(blendMode).dummy2(d2);
}

PresetLayer gradientFillLayer(float x, const QColor &colour, float y, const QColor &colour2, float z, uint blendMode,
                              uint d2)
{
    return Layer(Blender)
        .blendMode(blendMode)
        .dummy1(1)
        .dummy2(d2)
        .color(colour)
        .color2(colour2)
        .set(EffectKeys::gradientAngle(), x)
        .set(EffectKeys::gradientFrom(), y / 100.0f)
        .set(EffectKeys::gradientTo(), z / 100.0f);
}

QList<PresetLayer> backgroundLayersOf(const QString &presetId)
{
    return backgroundTable().value(presetId);
}

QList<PresetLayer> textLayersOf(const QString &presetId)
{
    return textTable().value(presetId);
}

QList<PresetLayer> overlayLayersOf(const QString &presetId)
{
    return overlayTable().value(presetId);
}

QSharedPointer<PresetLayerSet> textPresetLayers(const QString &presetId)
{
    TransformRanges::registerMetaType();
    ColorSettingsRange::registerMetaType();
    auto set = QSharedPointer<PresetLayerSet>::create();
    set->backgroundLayers = backgroundLayersOf(presetId);
    set->textLayers = textLayersOf(presetId);
    set->overlayLayers = overlayLayersOf(presetId);
    return set;
}
