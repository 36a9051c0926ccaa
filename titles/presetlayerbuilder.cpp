/*
 * Collects an effect's id, parameters and children through chained calls and hands them over as a
 * PresetLayer. Plain parameters go straight into the layer's properties, where a later value for a
 * key replaces an earlier one. The animated ranges are gathered apart in m_transform and
 * m_colorRange, because several calls each fill part of one range object. The conversion to
 * PresetLayer joins both, so it has to come after the last setter.
 */
#include "titles/presetlayerbuilder.h"

#include "render/effectkeys.h"
#include "titles/presetlayerkeys.h"

namespace {

QString key(const char *k)
{
    return QString::fromLatin1(k);
}

} // namespace

PresetLayerBuilder::PresetLayerBuilder(const char *effectId)
{
    m_layer.effectId = QString::fromLatin1(effectId);
}

// Continues from a finished layer, keeping its properties and children. Ranges stored in it are
// not read back: scale(), angle(), offset() or pair() starts a fresh range object that replaces
// the stored one whole.
PresetLayerBuilder::PresetLayerBuilder(PresetLayer layer)
    : m_layer(std::move(layer))
{
}

PresetLayerBuilder &PresetLayerBuilder::set(const QString &name, const QVariant &value)
{
    m_layer.properties.insert(name, value);
    return *this;
}

PresetLayerBuilder &PresetLayerBuilder::color(const QColor &c)
{
    return set(EffectKeys::color(), c);
}

PresetLayerBuilder &PresetLayerBuilder::color2(const QColor &c)
{
    return set(EffectKeys::color2(), c);
}

PresetLayerBuilder &PresetLayerBuilder::blendMode(uint mode)
{
    return set(EffectKeys::blendMode(), mode);
}

PresetLayerBuilder &PresetLayerBuilder::dummy1(uint value)
{
    return set(EffectKeys::parameter1(), value);
}

PresetLayerBuilder &PresetLayerBuilder::dummy2(uint value)
{
    return set(EffectKeys::parameter2(), value);
}

PresetLayerBuilder &PresetLayerBuilder::dummy3(uint value)
{
    return set(EffectKeys::timeMs(), value);
}

PresetLayerBuilder &PresetLayerBuilder::direction(int value)
{
    return set(EffectKeys::direction(), value);
}

PresetLayerBuilder &PresetLayerBuilder::area(const QRectF &rect)
{
    return set(EffectKeys::area(), rect);
}

PresetLayerBuilder &PresetLayerBuilder::progress(double from, double to)
{
    return set(key(ProgressRangeKey), QPointF(from, to));
}

PresetLayerBuilder &PresetLayerBuilder::texture(const char *path)
{
    return set(key(TextureKey), QString::fromLatin1(path));
}

PresetLayerBuilder &PresetLayerBuilder::scale(float from, float to)
{
    transform().setScale(from, to);
    return *this;
}

PresetLayerBuilder &PresetLayerBuilder::angle(float from, float to)
{
    transform().setAngle(from, to);
    return *this;
}

PresetLayerBuilder &PresetLayerBuilder::offset(const QPointF &from, const QPointF &to)
{
    transform().setOffset(from, to);
    return *this;
}

PresetLayerBuilder &PresetLayerBuilder::pair(int index, float from, float to)
{
    ColorSettingsRange &r = colorRange();
    // Maps the index to fields by address: pair(2, 0.5f, 1.0f) sets p2From and p2To. The index is
    // not checked and must be 0 to 3.
    float *pairs[4][2] = {{&r.p0From, &r.p0To}, {&r.p1From, &r.p1To}, {&r.p2From, &r.p2To}, {&r.p3From, &r.p3To}};
    *pairs[index][0] = from;
    *pairs[index][1] = to;
    return *this;
}

PresetLayerBuilder &PresetLayerBuilder::children(std::initializer_list<PresetLayer> layers)
{
    for (const PresetLayer &child : layers)
        m_layer.children.append(child);
    return *this;
}

PresetLayerBuilder::operator PresetLayer() const
{
    PresetLayer result = m_layer;
    // An untouched range adds no key. A used one is copied in, so later setters leave a layer
    // already handed out unchanged.
    if (m_transform)
        result.properties.insert(key(TransformRangesKey), QVariant::fromValue(*m_transform));
    if (m_colorRange)
        result.properties.insert(key(ColorSettingsRangeKey), QVariant::fromValue(*m_colorRange));
    return result;
}

TransformRanges &PresetLayerBuilder::transform()
{
    // Created on first use; pairs that are not set keep the values TransformRanges starts with.
    if (!m_transform)
        m_transform = std::make_shared<TransformRanges>();
    return *m_transform;
}

ColorSettingsRange &PresetLayerBuilder::colorRange()
{
    if (!m_colorRange)
        m_colorRange = std::make_shared<ColorSettingsRange>();
    return *m_colorRange;
}
