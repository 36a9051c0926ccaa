#include "engine/compose/frameconverter.h"

#include "engine/compose/swscalecolour.h"
#include "foundation/processorcount.h"

#include <QImage>

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/macros.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int BytesPerPixel = 4;
// Rows of converted frames start on this boundary, as FFmpeg's own buffers do, for SIMD stores.
constexpr int RowAlignment = 64;
// The mark of a converted frame; metadata travels with every reference and copy of the frame.
constexpr const char *ConvertedKey = "kv-premultiplied-bgra";

void keepBuffer(void *, uint8_t *)
{
}

void freeSourceFrame(void *, uint8_t *data)
{
    auto *frame = reinterpret_cast<AVFrame *>(data);
    av_frame_free(&frame);
}

// The decoded frame, referenced by the converted one: an export writes a picture that needs no
// composing from its decoded planes. Its buffers are the decoder's, held as long as the converted
// frame is, which the reader holds with its decoded source anyway.
AVBufferRef *sourceReference(const AVFrame *frame)
{
    AVFrame *source = av_frame_clone(frame);
    if (!source)
        return nullptr;
    av_buffer_unref(&source->opaque_ref);
    AVBufferRef *reference = av_buffer_create(reinterpret_cast<uint8_t *>(source), sizeof(AVFrame), freeSourceFrame,
                                              nullptr, AV_BUFFER_FLAG_READONLY);
    if (!reference)
        av_frame_free(&source);
    return reference;
}

} // namespace

frameconverter::~frameconverter()
{
    release();
}

void frameconverter::release()
{
    sws_freeContext(m_sws);
    m_sws = nullptr;
    av_buffer_pool_uninit(&m_pool);
    m_poolBytes = 0;
}

bool frameconverter::isConverted(const AVFrame *frame)
{
    return frame && frame->format == AV_PIX_FMT_BGRA && av_dict_get(frame->metadata, ConvertedKey, nullptr, 0);
}

const AVFrame *frameconverter::decodedSource(const AVFrame *frame)
{
    if (!frame)
        return nullptr;
    if (!isConverted(frame))
        return frame;
    return frame->opaque_ref ? reinterpret_cast<const AVFrame *>(frame->opaque_ref->data) : nullptr;
}

QSize frameconverter::drawnSize(const QSize &picture, const QSize &bound)
{
    if (picture.isEmpty() || bound.isEmpty())
        return picture;
    return picture.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QSize frameconverter::displaySize(const AVFrame *frame, const QSize &picture)
{
    if (!frame || picture.isEmpty())
        return picture;
    const AVRational aspect = frame->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0 || aspect.num == aspect.den)
        return picture;
    if (aspect.num > aspect.den)
        return QSize(int(av_rescale(picture.width(), aspect.num, aspect.den)), picture.height());
    return QSize(picture.width(), int(av_rescale(picture.height(), aspect.den, aspect.num)));
}

bool frameconverter::hasAlpha(const AVFrame *frame)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
}

void frameconverter::premultiply(std::uint8_t *pixels, int width, int height, int stride)
{
    QImage straight(pixels, width, height, stride, QImage::Format_ARGB32);
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels + size_t(row) * size_t(stride), premultiplied.constScanLine(row),
                    size_t(width) * BytesPerPixel);
}

HRESULT frameconverter::prepare(const AVFrame *frame, const QSize &picture, const QSize &outputSize)
{
    const int matrix = swscalecolour::matrix(frame);
    const int fullRange = swscalecolour::isFullRange(frame) ? 1 : 0;
    const Key key{frame->format,       picture.width(), picture.height(), outputSize.width(),
                  outputSize.height(), matrix,          fullRange};
    if (m_sws && key == m_key)
        return S_OK;
    sws_freeContext(m_sws);
    m_sws = sws_alloc_context();
    if (!m_sws)
        return E_OUTOFMEMORY;
    av_opt_set_int(m_sws, "srcw", picture.width(), 0);
    av_opt_set_int(m_sws, "srch", picture.height(), 0);
    av_opt_set_int(m_sws, "src_format", swscalecolour::withoutJpegRange(frame->format), 0);
    av_opt_set_int(m_sws, "dstw", outputSize.width(), 0);
    av_opt_set_int(m_sws, "dsth", outputSize.height(), 0);
    av_opt_set_int(m_sws, "dst_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(m_sws, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(m_sws, "threads", std::min(usableProcessorCount(), 4), 0);
    if (sws_init_context(m_sws, nullptr, nullptr) < 0) {
        sws_freeContext(m_sws);
        m_sws = nullptr;
        return E_FAIL;
    }
    const int *coefficients = sws_getCoefficients(matrix);
    sws_setColorspaceDetails(m_sws, coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
    m_key = key;
    return S_OK;
}

HRESULT frameconverter::convertInto(const AVFrame *frame, const QSize &picture, const QSize &outputSize,
                                    std::uint8_t *pixels, int stride)
{
    if (!frame || !pixels || picture.isEmpty() || outputSize.isEmpty() || stride < outputSize.width() * BytesPerPixel ||
        picture.width() > frame->width || picture.height() > frame->height ||
        !av_pix_fmt_desc_get(AVPixelFormat(frame->format)))
        return E_INVALIDARG;
    HRESULT hr = prepare(frame, picture, outputSize);
    if (FAILED(hr))
        return hr;

    const size_t bytes = size_t(stride) * size_t(outputSize.height());
    AVFrame *source = av_frame_alloc();
    AVFrame *destination = av_frame_alloc();
    hr = (source && destination) ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(hr) && av_frame_ref(source, frame) < 0)
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        source->format = swscalecolour::withoutJpegRange(frame->format);
        source->width = picture.width();
        source->height = picture.height();
        destination->format = AV_PIX_FMT_BGRA;
        destination->width = outputSize.width();
        destination->height = outputSize.height();
        destination->data[0] = pixels;
        destination->linesize[0] = stride;
        // Writes straight into the caller's buffer; swscale must not allocate one of its own.
        destination->buf[0] = av_buffer_create(pixels, int(bytes), keepBuffer, nullptr, 0);
        if (!destination->buf[0])
            hr = E_OUTOFMEMORY;
        else if (sws_scale_frame(m_sws, destination, source) < 0)
            hr = E_FAIL;
    }
    av_frame_free(&source);
    av_frame_free(&destination);
    return hr;
}

AVFrame *frameconverter::convert(const AVFrame *frame, const QSize &outputSize)
{
    if (!frame || outputSize.isEmpty())
        return nullptr;
    const int stride = FFALIGN(outputSize.width() * BytesPerPixel, RowAlignment);
    const int bytes = stride * outputSize.height();
    // The composing thread holds on to a frame or two at a time: a pool of buffers of one size
    // spares a fresh allocation (and its page faults) per frame.
    if (!m_pool || m_poolBytes != bytes) {
        av_buffer_pool_uninit(&m_pool);
        m_pool = av_buffer_pool_init(bytes, nullptr);
        m_poolBytes = m_pool ? bytes : 0;
    }
    AVFrame *converted = av_frame_alloc();
    if (!converted)
        return nullptr;
    converted->buf[0] = m_pool ? av_buffer_pool_get(m_pool) : nullptr;
    if (!converted->buf[0] || av_frame_copy_props(converted, frame) < 0) {
        av_frame_free(&converted);
        return nullptr;
    }
    converted->format = AV_PIX_FMT_BGRA;
    converted->width = outputSize.width();
    converted->height = outputSize.height();
    converted->data[0] = converted->buf[0]->data;
    converted->linesize[0] = stride;
    const QSize picture(frame->width, frame->height);
    if (FAILED(convertInto(frame, picture, outputSize, converted->data[0], stride))) {
        av_frame_free(&converted);
        return nullptr;
    }
    if (hasAlpha(frame))
        premultiply(converted->data[0], outputSize.width(), outputSize.height(), stride);
    // Now full-range RGB, whatever the source was tagged with.
    converted->color_range = AVCOL_RANGE_JPEG;
    converted->colorspace = AVCOL_SPC_RGB;
    converted->sample_aspect_ratio = AVRational{1, 1};
    av_dict_set(&converted->metadata, ConvertedKey, "1", 0);
    av_buffer_unref(&converted->opaque_ref);
    if (!frame->hw_frames_ctx)
        converted->opaque_ref = sourceReference(frame);
    return converted;
}
