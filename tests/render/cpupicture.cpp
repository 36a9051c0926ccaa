/*
 * Works out on the CPU the picture an effect should give and measures how far a rendered one is
 * from it. An image becomes an array of float texels, a formula samples them at each pixel centre,
 * and the result is compared with what applyEffect reads back from the GPU. Colours stay
 * premultiplied throughout, with channels from 0 to 1 in the formulas and from 0 to 255 in the
 * images.
 */
#include "tests/render/cpupicture.h"

#include "render/dxeffect.h"
#include "tests/support/glcontext.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

CpuPicture::CpuPicture(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_width = pixels.width();
    m_height = pixels.height();
    // Filled row by row, the order in which texel() computes its index y * width + x.
    m_texels.reserve(m_width * m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            m_texels.append(pixelOf(pixels, x, y));
}

QVector4D CpuPicture::texel(int x, int y, Address address) const
{
    // Mirroring repeats the edge texel: with n = 4, index -1 becomes 7 and then 0, and index 4
    // becomes 3. The remainder of a negative number is negative in C++, hence the correction.
    if (address == Mirror) {
        auto mirror = [](int i, int n) {
            i %= 2 * n;
            if (i < 0)
                i += 2 * n;
            return i < n ? i : 2 * n - 1 - i;
        };
        x = mirror(x, m_width);
        y = mirror(y, m_height);
    } else if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return QVector4D(0, 0, 0, 0);
    }
    return m_texels[y * m_width + x];
}

QVector4D CpuPicture::sample(float u, float v, Address address) const
{
    // Texel centres lie at half coordinates: with width 4, u = 0.5 gives x = 1.5, an even mix of
    // texels 1 and 2.
    const float x = u * m_width - 0.5f;
    const float y = v * m_height - 0.5f;
    // floor, since a plain cast would turn -0.5 into 0 and make the weight negative.
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const float a = x - x0;
    const float b = y - y0;
    const QVector4D top = texel(x0, y0, address) * (1 - a) + texel(x0 + 1, y0, address) * a;
    const QVector4D bottom = texel(x0, y0 + 1, address) * (1 - a) + texel(x0 + 1, y0 + 1, address) * a;
    return top * (1 - b) + bottom * b;
}

QImage evaluate(const QSize &size, const PixelFormula &formula)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QVector4D c = formula((x + 0.5f) / size.width(), (y + 0.5f) / size.height());
            auto channel = [](float f) { return int(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
            image.setPixel(x, y, qRgba(channel(c.x()), channel(c.y()), channel(c.z()), channel(c.w())));
        }
    }
    return image;
}

QVector4D pixelOf(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return QVector4D(qRed(p), qGreen(p), qBlue(p), qAlpha(p)) / 255.0f;
}

PictureDifference compare(const QImage &actual, const QImage &expected, int tolerance)
{
    PictureDifference result;
    if (actual.size() != expected.size() || actual.isNull()) {
        // Beyond the 255 a channel can differ by, so a missing or wrongly sized picture cannot
        // pass as a close one.
        result.maxDifference = 1000;
        result.overTolerance = 1.0;
        return result;
    }
    int over = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // The worst channel decides, alpha included, and a pixel counts once; a difference
            // equal to the tolerance is still accepted.
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            result.maxDifference = std::max(result.maxDifference, d);
            if (d > tolerance)
                ++over;
        }
    }
    result.overTolerance = double(over) / (actual.width() * actual.height());
    return result;
}

QImage gradientPicture(const QSize &size)
{
    // Opaque, so premultiplying changes nothing; blue runs from 0.25 to 0.75.
    return evaluate(size, [](float u, float v) { return QVector4D(u, v, 0.25f + 0.5f * (u + v) * 0.5f, 1.0f); });
}

QImage stripedPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QRgb colours[] = {qRgb(250, 20, 20), qRgb(20, 230, 40), qRgb(30, 40, 240), qRgb(240, 240, 240),
                            qRgb(10, 10, 10)};
    // Hard colour edges: x = 4, y = 3 gives 2 + 1 + 0 = 3, the light grey.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colours[(x / 2 + y / 3 + (x * y) % 3) % 5]);
    return image;
}

QImage applyEffect(const kvtest::GlContext &gl, dxeffect &effect, const QVector<gpu::Texture *> &inputs,
                   const QSize &size)
{
    auto target = gl.createTarget(size);
    if (!target)
        return QImage();
    effect.apply(gl.engine(), inputs.constData(), inputs.size(), target.get(), true);
    return gl.readBack(target.get());
}
