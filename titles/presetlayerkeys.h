#pragma once

// Parameters of a text preset layer that the text processor consumes itself (the others fill the
// effect's constants). The values are part of the preset tables' format: never change them.

// QPointF (from, to): the layer's progress runs from "from" to "to" as the animation runs 0 to 1.
constexpr char ProgressRangeKey[] = "{F63D5BFF-D80B-40B8-ACF6-048EBB1F3B26}";
// TransformRanges: the animated transform written to the effect's transform constant.
constexpr char TransformRangesKey[] = "{2B4D1C68-9487-4A41-B875-000C6DEB77B0}";
// ColorSettingsRange: the animated colour settings written to the effect's color_settings.
constexpr char ColorSettingsRangeKey[] = "{76AD0077-D8DC-4FC2-9187-F4D436DBCF15}";
// QString: resource path of the picture that becomes the layer's second input.
constexpr char TextureKey[] = "{E783FB4B-7BA1-4B84-B537-000735F8F310}";
