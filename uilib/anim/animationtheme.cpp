/*
 * Answers theme lookups for animation presets and opacities, from a pair of replaceable sources or
 * from built-in tables. Both sources are shared by the whole process and consulted again at each
 * lookup, so a replacement shows from the next call on; parameters already handed out are copies
 * and stay as they were.
 */
#include "uilib/anim/animationtheme.h"

namespace animationtheme {
namespace {

ParamsSource &paramsSource()
{
    // Built on the first call, so a lookup made during another file's static initialisation still
    // finds a constructed source.
    static ParamsSource source;
    return source;
}

OpacitySource &opacitySource()
{
    static OpacitySource source;
    return source;
}

} // namespace

AnimationParams libraryParams(int preset)
{
    switch (preset) {
    case 0: // disabled fade
        return {QEasingCurve::OutCubic, 500, QEasingCurve::InCubic, 500, 0.0, 1.0};
    case 1: // hover
        return {QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500, 0.0, 1.0};
    case 2: // press
        return {QEasingCurve::OutCubic, 200, QEasingCurve::OutCubic, 200, 0.0, 1.0};
    case 3: // check
        return {QEasingCurve::OutCubic, 300, QEasingCurve::InCubic, 500, 0.0, 1.0};
    case 4:
        return {QEasingCurve::OutCubic, 150, QEasingCurve::InCubic, 350, 0.0, 1.0};
    default:
        // An unknown preset gives the empty value, which callers can test with isEmpty().
        return {};
    }
}

double libraryOpacity(int role)
{
    switch (role) {
    case 0:
        return 0.6;
    case 1:
        return 0.57;
    default:
        return 0.0;
    }
}

AnimationParams params(int preset)
{
    return paramsSource() ? paramsSource()(preset) : libraryParams(preset);
}

double opacity(int role)
{
    return opacitySource() ? opacitySource()(role) : libraryOpacity(role);
}

void setSources(ParamsSource newParamsSource, OpacitySource newOpacitySource)
{
    // Each source falls back on its own: a null one restores the library's answers for its half
    // only.
    paramsSource() = std::move(newParamsSource);
    opacitySource() = std::move(newOpacitySource);
}

} // namespace animationtheme
