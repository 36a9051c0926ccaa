#pragma once
// CPU evaluation helpers for the shader tests: a picture as premultiplied floats, sampled the way
// the GPU samples it (bilinear between texel centres, border or mirror addressing), and the
// comparison of a read-back picture with a formula evaluated at every pixel centre.

#include <QImage>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <functional>

class CpuPicture
{
public:
    enum Address { Border, Mirror };

    explicit CpuPicture(const QImage &image);

    int width() const { return m_width; }
    int height() const { return m_height; }
    QVector4D texel(int x, int y, Address address = Border) const;
    QVector4D sample(float u, float v, Address address = Border) const;
    QVector4D sample(const QVector2D &uv, Address address = Border) const { return sample(uv.x(), uv.y(), address); }

private:
    int m_width = 0;
    int m_height = 0;
    QVector<QVector4D> m_texels;
};

// A formula of the texture coordinate (u, v) of a pixel centre, giving premultiplied RGBA 0..1.
using PixelFormula = std::function<QVector4D(float u, float v)>;

// The formula at every pixel centre of a picture of the size, clamped and rounded as the target
// format stores it.
QImage evaluate(const QSize &size, const PixelFormula &formula);

// The picture's pixel as floats 0..1.
QVector4D pixelOf(const QImage &image, int x, int y);

// How far a read-back picture is from the expected one.
struct PictureDifference
{
    int maxDifference = 0;      // largest channel difference, in 1/255
    double overTolerance = 0.0; // fraction of pixels with a channel further off than the tolerance
};
PictureDifference compare(const QImage &actual, const QImage &expected, int tolerance);

// Smooth, asymmetric and opaque: red grows across, green down, blue along the diagonal, so a
// mirrored, shifted or rotated read shows.
QImage gradientPicture(const QSize &size);
// Stripes of 1..3 pixels in colours far apart: what a blur or a wrong tap distance changes.
QImage stripedPicture(const QSize &size);

namespace kvtest {
class GlContext;
}
namespace gpu {
class Texture;
}
class dxeffect;

// Applies the effect to the inputs into a new cleared target of the size and reads it back.
QImage applyEffect(const kvtest::GlContext &gl, dxeffect &effect, const QVector<gpu::Texture *> &inputs,
                   const QSize &size);
