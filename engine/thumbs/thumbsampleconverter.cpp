/*
 * Turns one decoded frame at a time into a QImage. toImage first has inMemory supply pixels the
 * CPU can read, then derives the size and colour settings, and finally lets swscale convert and
 * scale in one pass. The scaling context and the read-back frame are members, reused across calls
 * and freed by the destructor.
 */
#include "engine/thumbs/thumbsampleconverter.h"

#include "engine/compose/frameconverter.h"
#include "engine/compose/swscalecolour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

thumbsampleconverter::~thumbsampleconverter()
{
    sws_freeContext(m_sws);
    av_frame_free(&m_transferred);
}

QSize thumbsampleconverter::imageSize(const QSize &pictureSize)
{
    if (pictureSize.isEmpty())
        return QSize();
    // The box is a minimum for both sides: 1920x1080 becomes 853x480, and 1080x1920 becomes
    // 480x853.
    return pictureSize.scaled(BoxSide, BoxSide, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
}

const AVFrame *thumbsampleconverter::inMemory(const AVFrame *frame)
{
    // The result is borrowed: either the caller's own frame or m_transferred, which the next
    // hardware frame overwrites.
    if (!frame->hw_frames_ctx)
        return frame;
    if (!m_transferred)
        m_transferred = av_frame_alloc();
    if (!m_transferred)
        return nullptr;
    av_frame_unref(m_transferred);
    // The transfer moves the pixels only; the copied properties carry the colour tags that toImage
    // reads next.
    if (av_hwframe_transfer_data(m_transferred, frame, 0) < 0 || av_frame_copy_props(m_transferred, frame) < 0)
        return nullptr;
    return m_transferred;
}

QImage thumbsampleconverter::toImage(const AVFrame *decoded, const QSize &pictureSize, bool topDown)
{
    if (!decoded || decoded->width <= 0 || decoded->height <= 0)
        return QImage();
    const AVFrame *frame = inMemory(decoded);
    if (!frame)
        return QImage();
    // Pixels that are not square make the picture wider or taller, as players show it.
    const QSize size = imageSize(
        frameconverter::displaySize(frame, pictureSize.isValid() ? pictureSize : QSize(frame->width, frame->height)));
    const bool fullRange = swscalecolour::isFullRange(frame);
    const AVPixelFormat source = swscalecolour::withoutJpegRange(frame->format);
    if (size.isEmpty() || !sws_isSupportedInput(source))
        return QImage();
    const int matrix = swscalecolour::matrix(frame);
    // Holds everything the context is built from, so a change of size, format, matrix or range
    // rebuilds it.
    const std::vector<int> key{frame->width,  frame->height, int(source),   size.width(),
                               size.height(), matrix,        int(fullRange)};
    if (!m_sws || key != m_key) {
        sws_freeContext(m_sws);
        m_sws = sws_getContext(frame->width, frame->height, source, size.width(), size.height(), AV_PIX_FMT_BGRA,
                               SWS_BICUBIC, nullptr, nullptr, nullptr);
        m_key = m_sws ? key : std::vector<int>();
        if (!m_sws)
            return QImage();
        const int *coefficients = sws_getCoefficients(matrix);
        // The output is full range; 0 leaves brightness alone, and 1 << 16 is 1.0 in 16.16 fixed
        // point for contrast and saturation.
        sws_setColorspaceDetails(m_sws, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    // Opaque video in B8G8R8A8 is the same in premultiplied form.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    uint8_t *target[4] = {image.bits(), nullptr, nullptr, nullptr};
    int targetStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, target, targetStride) != size.height())
        return QImage();
    return topDown ? image : image.mirrored(false, true);
}
