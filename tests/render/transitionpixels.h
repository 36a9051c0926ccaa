#pragma once
// Shared by the transition tests: two smooth input pictures, the samplers in CPU form and a
// comparison of a drawn picture with a formula at the smooth pixels of a grid.
//
// The pictures are linear ramps, sampled on the CPU with the GPU's bilinear filter and address
// modes. The formula is evaluated in double precision at the centres of a grid of pixels.
// Tolerance: 3 levels of 255 (quantisation of the inputs and output, filter weight precision).
// A pixel is checked only where the formula is smooth around it (the CPU value moves less than 12
// levels within 0.75 pixel), since a hard edge between the two pictures may fall on either side of
// a pixel centre in float; at least half the grid must qualify.

#include "tests/support/glcontext.h"

#include <QImage>
#include <QPointF>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace transitiontest {

struct Rgba
{
    double r = 0, g = 0, b = 0, a = 0;
};
inline Rgba operator+(const Rgba &x, const Rgba &y)
{
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline Rgba operator*(double k, const Rgba &x)
{
    return {k * x.r, k * x.g, k * x.b, k * x.a};
}
inline Rgba mix(const Rgba &x, const Rgba &y, double k)
{
    return (1 - k) * x + k * y;
}

constexpr int side = 64;

// The two inputs: opaque linear ramps, different in every channel.
inline Rgba outgoingAt(double u, double v)
{
    return {u, v, 0.25, 1};
}
inline Rgba incomingAt(double u, double v)
{
    return {1 - v, 0.5, u, 1};
}
inline QImage picture(Rgba (*function)(double, double))
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Rgba c = function((x + 0.5) / side, (y + 0.5) / side);
            image.setPixel(x, y, qRgba(qRound(c.r * 255), qRound(c.g * 255), qRound(c.b * 255), qRound(c.a * 255)));
        }
    return image;
}

// Bilinear filtering of the picture's texels as the GPU does it, with the sampler's address mode
// at the texel level: s1 mirrors (texel -1 is texel 0), s0 is transparent black outside.
enum class Address { Mirror, Border };
inline Rgba sample(Rgba (*function)(double, double), double u, double v, Address mode)
{
    const auto texel = [&](int i, int j) -> Rgba {
        if (mode == Address::Border) {
            if (i < 0 || j < 0 || i >= side || j >= side)
                return {};
        } else {
            const auto fold = [](int k) {
                k %= 2 * side;
                if (k < 0)
                    k += 2 * side;
                return k >= side ? 2 * side - 1 - k : k;
            };
            i = fold(i);
            j = fold(j);
        }
        return function((i + 0.5) / side, (j + 0.5) / side);
    };
    const double x = u * side - 0.5, y = v * side - 0.5;
    const int i = int(std::floor(x)), j = int(std::floor(y));
    const double fx = x - i, fy = y - j;
    return mix(mix(texel(i, j), texel(i + 1, j), fx), mix(texel(i, j + 1), texel(i + 1, j + 1), fx), fy);
}
inline Rgba mirrorSample(Rgba (*function)(double, double), double u, double v)
{
    return sample(function, u, v, Address::Mirror);
}
inline Rgba borderSample(Rgba (*function)(double, double), double u, double v)
{
    return sample(function, u, v, Address::Border);
}
inline Rgba out1(double u, double v)
{
    return mirrorSample(outgoingAt, u, v);
}
inline Rgba in1(double u, double v)
{
    return mirrorSample(incomingAt, u, v);
}
inline Rgba out0(double u, double v)
{
    return borderSample(outgoingAt, u, v);
}
inline Rgba in0(double u, double v)
{
    return borderSample(incomingAt, u, v);
}

using Formula = std::function<Rgba(double u, double v)>;

inline int level(double value)
{
    return qRound(qBound(0.0, value, 1.0) * 255);
}

// Compares the drawn picture with the formula at the grid's smooth pixels; returns the count checked.
inline int expectMatches(const QImage &image, const Formula &formula, const char *what)
{
    EXPECT_EQ(image.size(), QSize(side, side)) << what;
    if (image.size() != QSize(side, side))
        return 0;
    int checked = 0;
    int failures = 0;
    for (int y = 1; y < side; y += 3)
        for (int x = 1; x < side; x += 3) {
            const auto channels = [&](double px, double py) {
                const Rgba c = formula(px / side, py / side);
                return std::array<int, 4>{level(c.r), level(c.g), level(c.b), level(c.a)};
            };
            const auto centre = channels(x + 0.5, y + 0.5);
            bool smooth = true;
            for (const auto &offset : {QPointF(-0.75, 0), QPointF(0.75, 0), QPointF(0, -0.75), QPointF(0, 0.75)}) {
                const auto near = channels(x + 0.5 + offset.x(), y + 0.5 + offset.y());
                for (int i = 0; i < 4; ++i)
                    smooth = smooth && std::abs(near[i] - centre[i]) <= 12;
            }
            if (!smooth)
                continue;
            ++checked;
            const QRgb pixel = image.pixel(x, y);
            const int got[4] = {qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel)};
            for (int i = 0; i < 4; ++i)
                if (std::abs(got[i] - centre[i]) > 3 && ++failures <= 5)
                    ADD_FAILURE() << what << " pixel (" << x << ", " << y << ") channel " << i << ": drawn " << got[i]
                                  << ", expected " << centre[i];
        }
    EXPECT_GE(checked, (side / 3) * (side / 3) / 2) << what << ": too few smooth pixels to compare";
    return checked;
}

struct Inputs
{
    explicit Inputs(kvtest::GlContext &gl)
        : outgoing(gl.upload(picture(outgoingAt)))
        , incoming(gl.upload(picture(incomingAt)))
    {
    }
    std::shared_ptr<gpu::Texture> outgoing;
    std::shared_ptr<gpu::Texture> incoming;
};

} // namespace transitiontest
