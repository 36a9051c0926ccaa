/*
 * Checks the layer recipes that textPresetLayers and its per-list helpers return for a preset id,
 * without drawing anything. The first tests compare the order of effects in the background, text
 * and overlay lists, and then the properties and child layers of chosen presets. The last ones
 * check how the stored ranges turn into concrete transform and colour values at a given progress.
 * Parameters travel as QVariant values in each layer's property map, so the checks read them back
 * through the same keys the layers use.
 */
#include "titles/textpresetlayers.h"

#include "render/effectkeys.h"
#include "titles/colorsettingsrange.h"
#include "titles/presetlayerkeys.h"
#include "titles/textpresetids.h"
#include "titles/transformranges.h"

#include <QPointF>
#include <QRectF>
#include <gtest/gtest.h>

namespace {

using MediaItemsUuids::Effects::Properties::Data::ColorSettings;
using MediaItemsUuids::Effects::Properties::Data::Transform;
using TextLayerEffects::Blender;

QString str(const char *s)
{
    return QString::fromLatin1(s);
}

// Shortens each effect id to the eight digits after its first character, keeping order and
// duplicates, so that a whole list can be compared at once. Child layers are not included.
QStringList effectsOf(const QList<PresetLayer> &layers)
{
    QStringList ids;
    for (const PresetLayer &layer : layers)
        ids << layer.effectId.mid(1, 8);
    return ids;
}

// A layer without this key yields the point (0, 0), because an invalid QVariant converts to a null
// point.
QPointF progressOf(const PresetLayer &layer)
{
    return layer.properties.value(str(ProgressRangeKey)).toPointF();
}

// A layer without ranges gives the default ones, which leave the picture unmoved, unturned and at
// scale 1.
TransformRanges rangesOf(const PresetLayer &layer)
{
    return TransformRanges::fromVariant(layer.properties.value(str(TransformRangesKey)));
}

} // namespace

// The drawing order of every preset's three lists, by the effects' first eight digits.
TEST(TextPresetLayers, ListsOfAllPresets)
{
    using namespace TextPresetIds;
    struct Row
    {
        const char *id;
        QStringList background, text, overlay;
    };
    // An empty list is an expectation too: the preset must have no layers there. Repeated ids are
    // separate layers of the same effect, so their number counts as well as their order.
    const Row rows[] = {
        {Classic, {"12945A11", "E4677BB5", "8114C83F"}, {"944897F5"}, {}},
        {Cowboy, {"12945A11", "E4677BB5", "8114C83F"}, {"30B69EFF"}, {}},
        {Berry, {"12945A11", "12945A11", "12945A11"}, {"0B38993E"}, {}},
        {Book, {"E4677BB5", "12945A11"}, {}, {}},
        {Wild, {"12945A11"}, {}, {}},
        {Magic, {"12945A11"}, {}, {}},
        {NightKing, {"12945A11"}, {}, {}},
        {Verda, {"E4677BB5", "12945A11"}, {"95EDE888"}, {}},
        {Blockbuster, {"12945A11"}, {"0B38993E", "944897F5"}, {}},
        {Bloom, {"E4677BB5", "12945A11", "12945A11", "12945A11", "12945A11", "12945A11"}, {}, {}},
        {Mist, {"12945A11", "12945A11"}, {"C34D9C5A", "630FFB4E", "0B38993E", "944897F5"}, {"9C8590AD"}},
        {Stone, {"9C8590AD"}, {"C34D9C5A", "630FFB4E", "30B69EFF"}, {"0652B964"}},
        {Archive, {"9C8590AD", "9DA3660A"}, {"944897F5"}, {}},
        {WildWest, {"9C8590AD", "9C8590AD", "9C8590AD"}, {"C34D9C5A", "0B38993E", "944897F5"}, {}},
        {Vertigo, {"944897F5"}, {"944897F5", "0B38993E"}, {}},
        {Massacre, {}, {"C34D9C5A", "0B38993E", "944897F5"}, {}},
        {Glass, {}, {}, {"5BB48D54"}},
        {Unnamed3D944359, {}, {}, {"A6B49375"}},
    };
    for (const Row &row : rows) {
        const QSharedPointer<PresetLayerSet> set = textPresetLayers(str(row.id));
        // The set is dereferenced below, so a null pointer has to stop the test here.
        ASSERT_TRUE(set);
        EXPECT_EQ(effectsOf(set->backgroundLayers), row.background) << row.id;
        EXPECT_EQ(effectsOf(set->textLayers), row.text) << row.id;
        EXPECT_EQ(effectsOf(set->overlayLayers), row.overlay) << row.id;
    }
}

TEST(TextPresetLayers, UnknownIdsAndOtherCaseGiveEmptyLists)
{
    // An id that matches nothing still gives a set that can be dereferenced, just with empty
    // lists. Matching is case sensitive, so a known id in upper or lower case counts as unknown.
    for (const QString &id : {str(TextPresetIds::NoPreset), QStringLiteral("{nothing}"), QString(),
                              str(TextPresetIds::Berry).toUpper(), str(TextPresetIds::Classic).toLower()}) {
        const QSharedPointer<PresetLayerSet> set = textPresetLayers(id);
        EXPECT_TRUE(set->backgroundLayers.isEmpty() && set->textLayers.isEmpty() && set->overlayLayers.isEmpty())
            << id.toStdString();
    }
}

TEST(TextPresetLayers, FillLayersCarryTheirParameters)
{
    const PresetLayer fill = colorFillLayer(QColor(1, 2, 3, 4), 10, 255);
    EXPECT_EQ(fill.effectId, str(Blender));
    EXPECT_EQ(fill.properties.value(EffectKeys::color()).value<QColor>(), QColor(1, 2, 3, 4));
    EXPECT_EQ(fill.properties.value(EffectKeys::blendMode()).toUInt(), 10u);
    EXPECT_EQ(fill.properties.value(EffectKeys::parameter2()).toUInt(), 255u);
    // A plain fill leaves parameter1 out, while the gradient below sets it to 1.
    EXPECT_FALSE(fill.properties.contains(EffectKeys::parameter1()));

    const PresetLayer gradient =
        gradientFillLayer(85.27f, QColor("#00C2FF"), 45.03f, QColor(255, 255, 255, 0), 100.17f, 6, 178);
    EXPECT_EQ(gradient.properties.value(EffectKeys::parameter1()).toUInt(), 1u);
    EXPECT_EQ(gradient.properties.value(EffectKeys::parameter2()).toUInt(), 178u);
    EXPECT_EQ(gradient.properties.value(EffectKeys::blendMode()).toUInt(), 6u);
    EXPECT_FLOAT_EQ(gradient.properties.value(EffectKeys::gradientAngle()).toFloat(), 85.27f);
    // The gradient stops are given in percent and stored as fractions: 45.03 becomes 0.4503. The
    // end stop of 100.17 is stored as 1.0017 and not cut off at 1.
    EXPECT_FLOAT_EQ(gradient.properties.value(EffectKeys::gradientFrom()).toFloat(), 0.4503f);
    EXPECT_FLOAT_EQ(gradient.properties.value(EffectKeys::gradientTo()).toFloat(), 1.0017f);
    EXPECT_EQ(gradient.properties.value(EffectKeys::color2()).value<QColor>().alpha(), 0);
}

TEST(TextPresetLayers, ChildrenRangesAndTextures)
{
    const QList<PresetLayer> stone = backgroundLayersOf(str(TextPresetIds::Stone));
    ASSERT_EQ(stone.size(), 1);
    EXPECT_EQ(stone[0].properties.value(str(TextureKey)).toString(), QStringLiteral(":/textures/rango-dirty.jpg"));
    EXPECT_EQ(progressOf(stone[0]), QPointF(0.8, 1));
    EXPECT_EQ(stone[0].properties.value(EffectKeys::parameter2()).toUInt(), 204u);
    // The children are read by index below, so their number and order must be right before the
    // test goes on.
    ASSERT_EQ(effectsOf(stone[0].children), (QStringList{"6E8E6437", "9DA3660A"}));
    const ColorSettingsRange range =
        ColorSettingsRange::fromVariant(stone[0].children[1].properties.value(str(ColorSettingsRangeKey)));
    // Both ends of the range are equal, so the values must stay the same at the start, middle and
    // end of the progress.
    for (float f : {0.0f, 0.5f, 1.0f}) {
        const ColorSettings c = lerpColorSettings(range, f);
        EXPECT_FLOAT_EQ(c.c0, 0);
        EXPECT_FLOAT_EQ(c.c1, 0);
        EXPECT_FLOAT_EQ(c.c2, 0.2f); // saturation; the shader constant becomes (0, 0, 0, 0.2)
        EXPECT_FLOAT_EQ(c.c3, 0);
    }

    const QList<PresetLayer> wildWest = backgroundLayersOf(str(TextPresetIds::WildWest));
    ASSERT_EQ(wildWest.size(), 3);
    // Angle and offset are set here while the scale is not, which shows that each pair of the
    // ranges can be set on its own.
    const TransformRanges turned = rangesOf(wildWest[1].children[1]);
    EXPECT_FLOAT_EQ(turned.angleFrom.toFloat(), 183);
    EXPECT_EQ(turned.offsetFrom.toPointF(), QPointF(-0.08, 0.1));
    EXPECT_EQ(turned.offsetTo.toPointF(), QPointF(0.1, 0.1));
    EXPECT_FLOAT_EQ(turned.scaleFrom.toFloat(), 1); // untouched pair keeps its default
    const TransformRanges zoomed = rangesOf(wildWest[2].children[1]);
    EXPECT_FLOAT_EQ(zoomed.scaleFrom.toFloat(), 1.2f);
    EXPECT_FLOAT_EQ(zoomed.scaleTo.toFloat(), 1.4f);
    const ColorSettings washed = lerpColorSettings(
        ColorSettingsRange::fromVariant(wildWest[0].children[0].properties.value(str(ColorSettingsRangeKey))), 0.3f);
    EXPECT_FLOAT_EQ(washed.c0, -0.125f);
    EXPECT_FLOAT_EQ(washed.c2, 0.8f);

    const QList<PresetLayer> glass = overlayLayersOf(str(TextPresetIds::Glass));
    EXPECT_TRUE(glass[0].properties.contains(EffectKeys::timeMs()));

    const QList<PresetLayer> vertigo = backgroundLayersOf(str(TextPresetIds::Vertigo));
    EXPECT_EQ(vertigo[0].properties.value(EffectKeys::area()).toRectF(), QRectF(0, 0, 1, 1));
    // Cowboy's text layer is the reveal effect; direction 1 uncovers it from the left.
    EXPECT_EQ(textLayersOf(str(TextPresetIds::Cowboy))[0].properties.value(EffectKeys::direction()).toInt(), 1);
}

TEST(TextPresetLayers, TransformInterpolation)
{
    const TransformRanges defaults;
    for (float f : {0.0f, 0.37f, 1.0f}) {
        const Transform t = lerpTransform(defaults, f);
        EXPECT_FLOAT_EQ(t.angle, 0);
        EXPECT_EQ(t.offset, QPointF(0, 0));
        EXPECT_FLOAT_EQ(t.scale, 1);
    }
    // Vertigo's background at progress 0.5: angle -45, scale 2.
    const Transform vertigo = lerpTransform(rangesOf(backgroundLayersOf(str(TextPresetIds::Vertigo))[0]), 0.5f);
    EXPECT_FLOAT_EQ(vertigo.angle, -45);
    EXPECT_FLOAT_EQ(vertigo.scale, 2);

    // Only x moves: a quarter of the way from -0.02 to 0.08 is 0.005. Both y ends are -0.1, so y
    // must not change.
    TransformRanges moving;
    moving.setOffset(QPointF(-0.02, -0.1), QPointF(0.08, -0.1));
    const Transform mid = lerpTransform(moving, 0.25f);
    EXPECT_DOUBLE_EQ(mid.offset.x(), -0.02 + 0.1 * double(0.25f));
    EXPECT_DOUBLE_EQ(mid.offset.y(), -0.1);

    // Values that do not convert are the defaults.
    EXPECT_FLOAT_EQ(lerpTransform(TransformRanges::fromVariant(QVariant(42)), 0.5f).scale, 1);
    // A string does not convert to colour ranges either, and the default pairs are all zero.
    const ColorSettings zero = lerpColorSettings(ColorSettingsRange::fromVariant(QStringLiteral("x")), 0.5f);
    EXPECT_FLOAT_EQ(zero.c0 + zero.c1 + zero.c2 + zero.c3, 0);
}

TEST(TextPresetLayers, ColourSettingsPairsReachTheirComponents)
{
    // Each pair has its own values, so a pair sent to the wrong component shows at once: the
    // midpoints are 0.5, 15, 150 and -2. The order is not the plain one, as pair 0 ends up in c2
    // while pairs 1 and 2 go to c0 and c1.
    ColorSettingsRange range;
    range.p0From = 0;
    range.p0To = 1;
    range.p1From = 10;
    range.p1To = 20;
    range.p2From = 100;
    range.p2To = 200;
    range.p3From = -1;
    range.p3To = -3;
    const ColorSettings c = lerpColorSettings(range, 0.5f);
    EXPECT_FLOAT_EQ(c.c0, 15);   // pair 1
    EXPECT_FLOAT_EQ(c.c1, 150);  // pair 2
    EXPECT_FLOAT_EQ(c.c2, 0.5f); // pair 0
    EXPECT_FLOAT_EQ(c.c3, -2);   // pair 3

    // The type names are part of what is checked, so renaming either type makes this test fail
    // even if the values still convert.
    const QVariant packed = QVariant::fromValue(range);
    EXPECT_STREQ(packed.typeName(), "ColorSettingsRange");
    EXPECT_STREQ(QVariant::fromValue(TransformRanges()).typeName(), "TransformRanges");
}
