/*
 * Converts pictures through two separately cached swscale contexts, one for pixels the caller
 * hands in and one for decoded planar frames, both filling the same output frame. setOutput has to
 * succeed before either kind of conversion, and it drops both scalers because they are built for
 * one output size and format. Each scaler is then kept until its source size or format changes.
 * For a dissolve the incoming picture goes into a spare frame, which PlaneBlend mixes into the
 * output.
 */
#include "engine/export/videoframeconverter.h"

#include "engine/export/planeblend.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The picture belongs to the caller for the length of one conversion; swscale only needs to see it
// as a reference-counted frame so that it does not copy it first.
void keepCallerPixels(void *, uint8_t *)
{
}

} // namespace

videoframeconverter::videoframeconverter() = default;

videoframeconverter::~videoframeconverter()
{
    release();
    releaseDecoded();
    av_frame_free(&m_output);
    av_frame_free(&m_mixPlanes);
}

bool videoframeconverter::setOutput(int width, int height, AVPixelFormat format, int threads)
{
    if (width <= 0 || height <= 0)
        return false;
    release();
    releaseDecoded();
    av_frame_free(&m_output);
    // Freed here so that mixPlanes makes it again at the new size and format when a dissolve next
    // needs it.
    av_frame_free(&m_mixPlanes);
    m_width = width;
    m_height = height;
    m_format = format;
    m_threads = qMax(1, threads);
    m_output = av_frame_alloc();
    if (!m_output)
        return false;
    m_output->width = width;
    m_output->height = height;
    m_output->format = format;
    m_output->color_range = AVCOL_RANGE_MPEG;
    m_output->colorspace = AVCOL_SPC_BT709;
    m_output->color_primaries = AVCOL_PRI_BT709;
    m_output->color_trc = AVCOL_TRC_BT709;
    // The planes are laid out from the width, height and format set above, so those have to be in
    // place first.
    return av_frame_get_buffer(m_output, 0) >= 0;
}

bool videoframeconverter::prepare(int width, int height, AVPixelFormat sourceFormat)
{
    if (m_scaler && width == m_sourceWidth && height == m_sourceHeight && sourceFormat == m_sourceFormat)
        return true;
    release();
    m_scaler = sws_alloc_context();
    if (!m_scaler)
        return false;
    av_opt_set_int(m_scaler, "srcw", width, 0);
    av_opt_set_int(m_scaler, "srch", height, 0);
    av_opt_set_int(m_scaler, "src_format", sourceFormat, 0);
    av_opt_set_int(m_scaler, "dstw", m_width, 0);
    av_opt_set_int(m_scaler, "dsth", m_height, 0);
    av_opt_set_int(m_scaler, "dst_format", m_format, 0);
    av_opt_set_int(m_scaler, "sws_flags", SWS_BICUBIC, 0);
    av_opt_set_int(m_scaler, "threads", m_threads, 0);
    // The options above must be set before this call, which builds the filters and slice threads
    // from them.
    if (sws_init_context(m_scaler, nullptr, nullptr) < 0) {
        release();
        return false;
    }
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Source RGB is full range; the encoded YUV is limited (16-235), tagged so on the stream.
    sws_setColorspaceDetails(m_scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    m_source = av_frame_alloc();
    if (!m_source) {
        release();
        return false;
    }
    // The source's size and format are recorded only once everything is built. A setup that failed
    // leaves them cleared by release, so the next picture tries again instead of matching a
    // half-made scaler.
    m_sourceWidth = width;
    m_sourceHeight = height;
    m_sourceFormat = sourceFormat;
    return true;
}

AVFrame *videoframeconverter::convert(const uchar *pixels, int width, int height, int strideBytes,
                                      AVPixelFormat sourceFormat)
{
    if (!m_output || !pixels || width <= 0 || height <= 0 || sourceFormat == AV_PIX_FMT_NONE)
        return nullptr;
    if (!prepare(width, height, sourceFormat))
        return nullptr;
    // The encoder may still hold the previous picture (look-ahead): then this one gets new planes.
    if (av_frame_make_writable(m_output) < 0)
        return nullptr;
    // A call that returned early because the buffer could not be made leaves its fields filled in;
    // this clears them.
    av_frame_unref(m_source);
    m_source->width = width;
    m_source->height = height;
    m_source->format = sourceFormat;
    m_source->data[0] = const_cast<uchar *>(pixels);
    m_source->linesize[0] = strideBytes;
    m_source->buf[0] = av_buffer_create(const_cast<uchar *>(pixels), strideBytes * height, keepCallerPixels, nullptr,
                                        AV_BUFFER_FLAG_READONLY);
    if (!m_source->buf[0])
        return nullptr;
    const int result = sws_scale_frame(m_scaler, m_output, m_source);
    // Drops the wrapper straight after scaling, so no pointer to the caller's pixels outlives the
    // call. The pixels themselves stay, as the buffer's free function does nothing.
    av_frame_unref(m_source);
    return result >= 0 ? m_output : nullptr;
}

void videoframeconverter::release()
{
    // Both free calls accept null, so this also cleans up a setup that stopped halfway, as
    // prepare's failure paths need.
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    av_frame_free(&m_source);
    m_sourceWidth = 0;
    m_sourceHeight = 0;
    m_sourceFormat = AV_PIX_FMT_NONE;
}

bool videoframeconverter::prepareDecoded(const QSize &shown, AVPixelFormat format)
{
    // Only the size of the shown part counts, not its place: a part that moves across the picture
    // without changing size keeps its scaler.
    if (m_decodedScaler && shown.width() == m_decodedWidth && shown.height() == m_decodedHeight &&
        format == m_decodedFormat)
        return true;
    releaseDecoded();
    m_decodedScaler = sws_alloc_context();
    m_decodedSource = av_frame_alloc();
    if (!m_decodedScaler || !m_decodedSource) {
        releaseDecoded();
        return false;
    }
    av_opt_set_int(m_decodedScaler, "srcw", shown.width(), 0);
    av_opt_set_int(m_decodedScaler, "srch", shown.height(), 0);
    av_opt_set_int(m_decodedScaler, "src_format", format, 0);
    av_opt_set_int(m_decodedScaler, "dstw", m_width, 0);
    av_opt_set_int(m_decodedScaler, "dsth", m_height, 0);
    av_opt_set_int(m_decodedScaler, "dst_format", m_format, 0);
    // Bilinear, as the composer's placement samples the picture.
    av_opt_set_int(m_decodedScaler, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(m_decodedScaler, "threads", m_threads, 0);
    if (sws_init_context(m_decodedScaler, nullptr, nullptr) < 0) {
        releaseDecoded();
        return false;
    }
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Both range flags are 0, where prepare passes 1 for its source. A 1 here would squeeze
    // samples that are already limited into the limited range a second time.
    sws_setColorspaceDetails(m_decodedScaler, bt709, 0, bt709, 0, 0, 1 << 16, 1 << 16);
    m_decodedWidth = shown.width();
    m_decodedHeight = shown.height();
    m_decodedFormat = format;
    return true;
}

bool videoframeconverter::scaleDecoded(const AVFrame &picture, const QRect &shown, AVFrame *into)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(picture.format));
    // The corner arithmetic below works on plane pointers in memory, so packed and hardware frames
    // are refused. A part reaching outside the picture is refused too, since it would read past
    // the planes.
    if (!descriptor || !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) || (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) ||
        shown.isEmpty() || !QRect(0, 0, picture.width, picture.height).contains(shown))
        return false;
    if (!prepareDecoded(shown.size(), AVPixelFormat(picture.format)))
        return false;
    // The shown part as a picture of its own: the planes start at its corner (chroma planes at the
    // nearest sample of their coarser grid), over the decoder's buffers, not a copy of them.
    av_frame_unref(m_decodedSource);
    // The new reference has its own plane pointers, so moving them below leaves the decoder's
    // frame as it was.
    if (av_frame_ref(m_decodedSource, &picture) < 0)
        return false;
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && m_decodedSource->data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int x = chroma ? shown.x() >> descriptor->log2_chroma_w : shown.x();
        const int y = chroma ? shown.y() >> descriptor->log2_chroma_h : shown.y();
        const int bytesPerSample = descriptor->comp[0].step > 0 ? descriptor->comp[0].step : 1;
        // In yuv420p a corner at (101, 51) moves luma by 51 rows and 101 bytes, and each chroma
        // plane by 25 rows and 50 bytes.
        m_decodedSource->data[plane] += std::ptrdiff_t(y) * m_decodedSource->linesize[plane] + x * bytesPerSample;
    }
    // The reference took over the full picture's size; the scaler was set up for the shown part's.
    m_decodedSource->width = shown.width();
    m_decodedSource->height = shown.height();
    const int result = sws_scale_frame(m_decodedScaler, into, m_decodedSource);
    av_frame_unref(m_decodedSource);
    return result >= 0;
}

AVFrame *videoframeconverter::mixPlanes()
{
    if (m_mixPlanes)
        return m_mixPlanes;
    m_mixPlanes = av_frame_alloc();
    if (!m_mixPlanes)
        return nullptr;
    m_mixPlanes->width = m_width;
    m_mixPlanes->height = m_height;
    m_mixPlanes->format = m_format;
    // Freeing also nulls the member, so a failed allocation returns null and the next dissolve
    // tries again.
    if (av_frame_get_buffer(m_mixPlanes, 0) < 0)
        av_frame_free(&m_mixPlanes);
    return m_mixPlanes;
}

AVFrame *videoframeconverter::convertDecoded(const DecodedFrame &frame)
{
    if (!m_output || !frame.picture)
        return nullptr;
    // The encoder may still hold the previous picture (look-ahead): then this one gets new planes.
    if (av_frame_make_writable(m_output) < 0)
        return nullptr;
    // Rounding to 256ths lets the ends of a dissolve skip the second scaling and the mix: progress
    // 0.001 becomes weight 0 and 0.999 becomes 256. Without an incoming picture the weight is 0 as
    // well.
    const int weight = frame.incoming ? PlaneBlend::weightOf(frame.progress) : 0;
    if (weight == PlaneBlend::FullWeight)
        return scaleDecoded(*frame.incoming, frame.shown, m_output) ? m_output : nullptr;
    if (!scaleDecoded(*frame.picture, frame.shown, m_output))
        return nullptr;
    if (weight == 0)
        return m_output;
    AVFrame *incoming = mixPlanes();
    // Both pictures go through the one decoded scaler, so two that differ in format make it
    // rebuild for each. If a step fails here the output already holds the outgoing picture alone,
    // and null keeps it from passing for the finished mix.
    if (!incoming || !scaleDecoded(*frame.incoming, frame.shown, incoming) ||
        !PlaneBlend::mix(*m_output, *incoming, weight))
        return nullptr;
    return m_output;
}

void videoframeconverter::releaseDecoded()
{
    sws_freeContext(m_decodedScaler);
    m_decodedScaler = nullptr;
    av_frame_free(&m_decodedSource);
    m_decodedWidth = 0;
    m_decodedHeight = 0;
    m_decodedFormat = AV_PIX_FMT_NONE;
}
