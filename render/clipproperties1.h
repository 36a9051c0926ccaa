#pragma once
// The constant block of every preset effect, transition and text layer shader, byte for byte as
// the shaders declare it (std140 uniform block "clipProperties1", 144 bytes). The field names are
// the shaders' own; several "dummy" fields carry preset values (a colour tolerance, a time in
// milliseconds, a number of tiles) that the shaders read under these names.

#include <cstddef>
#include <cstdint>

struct clipProperties1
{
    float txsize[2] = {0.0f, 0.0f}; // target size in pixels
    float aux[2] = {0.0f, 0.0f};    // per-pass step: (2 / width, 0) or (0, 2 / height)
    float posProp5 = 0.0f;
    float posProp6 = 0.0f;
    std::uint32_t direction = 0;
    float progress = 0.0f;
    float ucolor[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // straight RGBA, 0..1
    float ucolor2[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float area[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // left, top, right, bottom in texture units
    std::uint32_t blendmode = 0;
    std::uint32_t dummy1 = 0;
    std::uint32_t dummy2 = 0;
    std::uint32_t dummy3 = 0;
    float gradient_param[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float transform[4] = {0.0f, 0.0f, 0.0f, 0.0f};      // offset x, offset y, scale, angle
    float color_settings[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // contrast, brightness, hue, saturation
};

static_assert(sizeof(clipProperties1) == 144, "clipProperties1 must match the shaders' block");
static_assert(offsetof(clipProperties1, aux) == 8, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, direction) == 24, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, progress) == 28, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, ucolor) == 32, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, area) == 64, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, blendmode) == 80, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, dummy3) == 92, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, gradient_param) == 96, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, transform) == 112, "clipProperties1 layout");
static_assert(offsetof(clipProperties1, color_settings) == 128, "clipProperties1 layout");
