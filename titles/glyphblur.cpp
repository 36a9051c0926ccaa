/*
 * Blurs a picture with a separable Gaussian: one pass along the rows, one down the columns, both
 * in float so that rounding to bytes happens once, at the end. downscaleFactor() comes first, its
 * result feeds smallSigma(), and that deviation is the one to give blur() for the reduced picture.
 * No state is kept between calls.
 */
#include "titles/glyphblur.h"

#include <cmath>
#include <vector>

namespace glyphblur {

namespace {

std::vector<float> gaussianKernel(float sigma)
{
    // The kernel is cut at three standard deviations: sigma 2 gives radius 6 and 13 weights.
    const int radius = int(std::ceil(sigma * 3.0f));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        const double value = std::exp(-double(i) * i / (2.0 * double(sigma) * sigma));
        kernel[size_t(i + radius)] = float(value);
        sum += value;
    }
    // Dividing by the sum makes the truncated weights add up to 1, so flat areas keep their
    // brightness.
    for (float &value : kernel)
        value = float(value / sum);
    return kernel;
}

// One pass along rows (step 4 floats) or columns (step 4 * width floats), transparent outside.
void convolve(const float *source, float *target, int count, int lines, int pointStep, int lineStep,
              const std::vector<float> &kernel)
{
    const int radius = int(kernel.size() / 2);
    for (int line = 0; line < lines; ++line) {
        const float *in = source + size_t(line) * lineStep;
        float *out = target + size_t(line) * lineStep;
        for (int i = 0; i < count; ++i) {
            float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            // Samples beyond the ends are skipped without rescaling the remaining weights, which
            // is what makes the outside count as transparent and lets edges fade.
            const int lo = std::max(0, i - radius);
            const int hi = std::min(count - 1, i + radius);
            for (int j = lo; j <= hi; ++j) {
                const float weight = kernel[size_t(j - i + radius)];
                const float *point = in + size_t(j) * pointStep;
                sum[0] += point[0] * weight;
                sum[1] += point[1] * weight;
                sum[2] += point[2] * weight;
                sum[3] += point[3] * weight;
            }
            float *point = out + size_t(i) * pointStep;
            point[0] = sum[0];
            point[1] = sum[1];
            point[2] = sum[2];
            point[3] = sum[3];
        }
    }
}

} // namespace

int downscaleFactor(float sigma)
{
    // Sigma 10 gives 3; anything below 6 stays at full size.
    return std::max(1, int(std::floor(sigma / 3.0f)));
}

float smallSigma(float sigma, int factor)
{
    if (factor <= 1)
        return sigma;
    const double f2 = double(factor) * factor;
    // For sigma 10 and factor 3: 100 - 0.667 - 1.5 = 97.83, divided by 9 is 10.87, and the root is
    // about 3.30. Clamping at zero keeps the root defined when the resampling alone exceeds the
    // wanted variance.
    const double variance = double(sigma) * sigma - (f2 - 1.0) / 12.0 - f2 / 6.0;
    return float(std::sqrt(std::max(variance, 0.0) / f2));
}

void blur(QImage &image, float sigma)
{
    if (sigma < 0.2f || image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const int width = image.width();
    const int height = image.height();
    const std::vector<float> kernel = gaussianKernel(sigma);
    std::vector<float> planes(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const uchar *row = image.constScanLine(y);
        float *out = planes.data() + size_t(y) * width * 4;
        for (int i = 0; i < width * 4; ++i)
            out[i] = row[i];
    }
    std::vector<float> across(planes.size());
    convolve(planes.data(), across.data(), width, height, 4, width * 4, kernel);
    // Swapping the counts and the steps turns the same routine onto columns; the result lands back
    // in `planes`, whose first contents are no longer needed.
    convolve(across.data(), planes.data(), height, width, width * 4, 4, kernel);
    for (int y = 0; y < height; ++y) {
        uchar *row = image.scanLine(y);
        const float *in = planes.data() + size_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // Keep every colour at or below alpha, as premultiplied pixels require.
            const float alpha = std::min(255.0f, std::max(0.0f, in[x * 4 + 3] + 0.5f));
            // Adding 0.5 before the truncating cast rounds to nearest: 127.6 becomes 128.
            for (int c = 0; c < 3; ++c)
                row[x * 4 + c] = uchar(std::min(alpha, std::max(0.0f, in[x * 4 + c] + 0.5f)));
            row[x * 4 + 3] = uchar(alpha);
        }
    }
}

} // namespace glyphblur
