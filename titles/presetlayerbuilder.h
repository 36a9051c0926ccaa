#pragma once

#include "titles/colorsettingsrange.h"
#include "titles/presetlayer.h"
#include "titles/transformranges.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>

// Builds one text preset layer in a single expression, so each preset's layers read as one row of
// its table. The animated ranges are written into the layer when it is taken, so several pairs of
// one TransformRanges or ColorSettingsRange can be set one after the other.
class PresetLayerBuilder
{
public:
    explicit PresetLayerBuilder(const char *effectId);
    explicit PresetLayerBuilder(PresetLayer layer);

    PresetLayerBuilder &set(const QString &name, const QVariant &value);
    PresetLayerBuilder &color(const QColor &c);
    PresetLayerBuilder &color2(const QColor &c);
    PresetLayerBuilder &blendMode(uint mode);
    PresetLayerBuilder &dummy1(uint value);
    PresetLayerBuilder &dummy2(uint value);
    // Asks the text processor for the frame's time in milliseconds when the layer is drawn.
    PresetLayerBuilder &dummy3(uint value);
    PresetLayerBuilder &direction(int value);
    PresetLayerBuilder &area(const QRectF &rect);
    PresetLayerBuilder &progress(double from, double to);
    PresetLayerBuilder &texture(const char *path);
    PresetLayerBuilder &scale(float from, float to);
    PresetLayerBuilder &angle(float from, float to);
    PresetLayerBuilder &offset(const QPointF &from, const QPointF &to);
    // One (from, to) pair, 0 to 3, of the layer's ColorSettingsRange.
    PresetLayerBuilder &pair(int index, float from, float to);
    PresetLayerBuilder &children(std::initializer_list<PresetLayer> layers);

    operator PresetLayer() const;

private:
    TransformRanges &transform();
    ColorSettingsRange &colorRange();

    PresetLayer m_layer;
    std::shared_ptr<TransformRanges> m_transform;
    std::shared_ptr<ColorSettingsRange> m_colorRange;
};
