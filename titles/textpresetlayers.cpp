/*
 * Builds the two fill layers that the preset table shares and hands out the layers stored there.
 * The lookups go through TextPresetLook::of(), so an unknown id yields the plain look's lists
 * instead of an error.
 */
#include "titles/textpresetlayers.h"

#include "render/effectkeys.h"
#include "titles/presetlayerbuilder.h"
#include "titles/textpresetlook.h"

PresetLayer colorFillLayer(const QColor &colour, uint blendMode, uint d2)
{
    return PresetLayerBuilder(TextLayerEffects::Blender).color(colour).blendMode(blendMode).dummy2(d2);
}

PresetLayer gradientFillLayer(float x, const QColor &colour, float y, const QColor &colour2, float z, uint blendMode,
                              uint d2)
{
    return PresetLayerBuilder(TextLayerEffects::Blender)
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
    return TextPresetLook::of(presetId).backgroundLayers;
}

QList<PresetLayer> textLayersOf(const QString &presetId)
{
    return TextPresetLook::of(presetId).textLayers;
}

QList<PresetLayer> overlayLayersOf(const QString &presetId)
{
    return TextPresetLook::of(presetId).overlayLayers;
}

QSharedPointer<PresetLayerSet> textPresetLayers(const QString &presetId)
{
    // A reference into the permanent table; the assignments below copy its lists, which Qt shares
    // until one is changed.
    const TextPresetLook &look = TextPresetLook::of(presetId);
    auto set = QSharedPointer<PresetLayerSet>::create();
    set->backgroundLayers = look.backgroundLayers;
    set->textLayers = look.textLayers;
    set->overlayLayers = look.overlayLayers;
    return set;
}
