/*
 * Blends one picture into another in place, using integer weights from 0 to 256. The frame-level
 * call checks format, size and plane pointers before it writes anything, then hands each row to
 * the row mixer.
 */
#include "engine/export/planeblend.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>

int PlaneBlend::weightOf(float progress)
{
    // Progress 0.25 gives weight 64; the clamp catches values outside 0 to 1.
    return std::clamp(int(std::lround(double(progress) * FullWeight)), 0, FullWeight);
}

void PlaneBlend::mixRow(std::uint8_t *into, const std::uint8_t *other, int bytes, int weight)
{
    // 255 * 256 + 128 fits 16 bits.
    const std::uint16_t keep = std::uint16_t(FullWeight - weight);
    // The two weights add up to 256, so the shift by 8 divides exactly by their sum. With weight
    // 64, samples 100 and 200 give (19200 + 12800 + 128) >> 8 = 125.
    const std::uint16_t take = std::uint16_t(weight);
    for (int i = 0; i < bytes; ++i)
        into[i] = std::uint8_t(std::uint16_t(into[i] * keep + other[i] * take + 128) >> 8);
}

bool PlaneBlend::mix(AVFrame &into, const AVFrame &other, int weight)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(into.format));
    if (!descriptor || into.format != other.format || into.width != other.width || into.height != other.height ||
        (descriptor->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return false;
    for (int c = 0; c < descriptor->nb_components; ++c) {
        if (descriptor->comp[c].depth != 8)
            return false;
    }
    const int planes = av_pix_fmt_count_planes(AVPixelFormat(into.format));
    for (int plane = 0; plane < planes; ++plane) {
        if (!into.data[plane] || !other.data[plane] ||
            av_image_get_linesize(AVPixelFormat(into.format), into.width, plane) <= 0)
            return false;
    }
    // An unclamped weight above 256 would wrap the unsigned keep factor in mixRow.
    weight = std::clamp(weight, 0, FullWeight);
    for (int plane = 0; plane < planes; ++plane) {
        const int bytes = av_image_get_linesize(AVPixelFormat(into.format), into.width, plane);
        const bool chroma = (plane == 1 || plane == 2) && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB);
        // Rounded up: 1081 lines at half chroma height have 541 chroma rows.
        const int rows = chroma ? AV_CEIL_RSHIFT(into.height, descriptor->log2_chroma_h) : into.height;
        for (int row = 0; row < rows; ++row)
            mixRow(into.data[plane] + std::ptrdiff_t(row) * into.linesize[plane],
                   other.data[plane] + std::ptrdiff_t(row) * other.linesize[plane], bytes, weight);
    }
    return true;
}
