#pragma once

#include "uilib/anim/animationparams.h"

#include <functional>

// Where the state animations read the current theme's animation presets and opacities. Opacities are
// the current palette's; the presets are the library theme's table until the palette answers them
// itself. Tests and previews may install other sources.
namespace animationtheme {

using ParamsSource = std::function<AnimationParams(int preset)>;
using OpacitySource = std::function<double(int role)>;

AnimationParams params(int preset);
double opacity(int role);

// Null sources restore the library's own answers.
void setSources(ParamsSource paramsSource, OpacitySource opacitySource);

// The library theme's answers.
AnimationParams libraryParams(int preset);
double libraryOpacity(int role);

} // namespace animationtheme
