#pragma once

#include "titles/presetlayer.h"
#include "titles/presetlayerset.h"

#include <QColor>
#include <QList>
#include <QSharedPointer>
#include <QString>

// The shader effects of the built-in text presets drawn by the Qt text path, as their TextPresetLook
// rows give them: for each preset id the layers on the frame before the text, on the text and on the
// frame after it. Ids are compared exactly, case included; an id without layers (as "No preset" and
// the animated presets) has three empty lists. Every call returns lists of its own: changing them
// leaves the table as it is.
QSharedPointer<PresetLayerSet> textPresetLayers(const QString &presetId);
QList<PresetLayer> backgroundLayersOf(const QString &presetId);
QList<PresetLayer> textLayersOf(const QString &presetId);
QList<PresetLayer> overlayLayersOf(const QString &presetId);

// The blender effect filling with one colour.
PresetLayer colorFillLayer(const QColor &colour, uint blendMode, uint d2);
// The blender effect filling with a linear gradient: angle x in degrees, from colour below y % to
// colour2 above z % (gradient_param = (x, y / 100, z / 100)).
PresetLayer gradientFillLayer(float x, const QColor &colour, float y, const QColor &colour2, float z, uint blendMode,
                              uint d2);

// Ids of the shader effects the preset layers use.
namespace TextLayerEffects {
constexpr char Blender[] = "{12945A11-8730-425A-BFE1-79ACA40E4432}";
constexpr char BlurEdge[] = "{E4677BB5-3E0D-479D-B218-58FA172CEA71}";
constexpr char InnerShadowBox[] = "{8114C83F-DD81-47D6-B40A-2E6B41B10D20}";
constexpr char Fashion[] = "{5BB48D54-637A-4434-A78D-487520C2FC77}";
constexpr char Transform[] = "{944897F5-8A47-4D91-B14D-544AEA47E9BA}";
constexpr char Reveal[] = "{30B69EFF-4DDE-43EB-8D9F-A8EC32C49E22}";
constexpr char Cards[] = "{95EDE888-DF1D-4B5C-994A-57DD2D0090FC}";
constexpr char Fade[] = "{0B38993E-67A1-4998-AFD3-A0B328F3EB54}";
constexpr char TextureFill[] = "{C34D9C5A-61CC-423C-9BFD-2E33D915F554}";
constexpr char GradientMap[] = "{630FFB4E-1001-4A18-B03E-4B4D10643C54}";
constexpr char TextureBlend[] = "{9C8590AD-7857-43E1-9F49-9E8A961D2E1E}";
constexpr char Invert[] = "{6E8E6437-D00F-42E2-976F-70642351D941}";
constexpr char ColorAdjust[] = "{9DA3660A-C2EE-4A52-837E-265F1CFD3264}";
constexpr char LightPoints[] = "{A6B49375-1A28-4906-8A30-910E6FB84F75}";
constexpr char Vignette[] = "{0652B964-E425-4FE2-B19C-E05A27C8EC93}";
} // namespace TextLayerEffects
