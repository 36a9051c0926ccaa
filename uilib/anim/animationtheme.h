#pragma once

#include "uilib/anim/animationparams.h"

#include <functional>

// Where the state animations read the current theme's animation presets and opacities. Until the
// style manager installs the current palette here, the library's light theme answers: presets 0 to 4
// and opacity roles 0 and 1 as the palette gives them.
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
