/*
 * Runs a clip's media file front to back through the video reader's sequential calls and hands out
 * each frame as an upright-shaped, bottom-up image. A caller opens first, since opening fixes the
 * origin that seek adds and readFrame subtracts, then seeks and reads until the end is reported.
 * The scaling context is kept between frames and rebuilt when the picture's properties change.
 */
#include "engine/compose/mfreversereader.h"

#include "engine/compose/frameconverter.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/swscalecolour.h"
#include "render/graphicsdevices.h"

#include <algorithm>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

mfreversereader::mfreversereader(const QString &path, AVBufferRef *hardwareDevice, int sizeLimit)
    : m_reader(path, hardwareDevice, sizeLimit, hardwareDevice == nullptr)
{
}

mfreversereader::~mfreversereader()
{
    sws_freeContext(m_sws);
}

revvideosource::ReaderFactory mfreversereader::factory(const std::shared_ptr<gpu::Device> &device, int decoderEngine)
{
    const bool hardware = decoderEngine == rendercontext::HardwareDecoderEngine;
    // The lambda shares ownership of the device, so the factory can outlive whoever made it.
    return [device, hardware](const QString &sourcePath) -> std::unique_ptr<IReverseFrameReader> {
        AVBufferRef *vaapi = nullptr;
        // Where no render node works the frames are decoded on the CPU, at the same size.
        if (hardware && device && FAILED(createDxgiDeviceManager(device, &vaapi)))
            vaapi = nullptr;
        // The size limit follows the engine asked for, not the device obtained: with hardware
        // requested but no render node, the CPU path is still held to 960. The reader holds its
        // own device reference, so the local one is dropped right after.
        auto reader = std::make_unique<mfreversereader>(sourcePath, vaapi, hardware ? HardwareSizeLimit : -1);
        av_buffer_unref(&vaapi);
        return reader;
    };
}

bool mfreversereader::open()
{
    if (FAILED(m_reader.open()))
        return false;
    m_firstTime = m_reader.mediaOrigin();
    return true;
}

std::int64_t mfreversereader::duration() const
{
    return m_reader.duration();
}

void mfreversereader::seek(std::int64_t position)
{
    m_reader.seek(position + m_firstTime);
}

// Ends in one of three ways: S_OK with an image, S_FALSE with a null image at the end of the
// stream, or a failure code. S_FALSE passes SUCCEEDED, so callers must test for it.
HRESULT mfreversereader::readFrame(QImage &frame, std::int64_t &timeStamp)
{
    frame = QImage();
    VideoSample sample;
    std::int64_t absolute = 0;
    const HRESULT hr = m_reader.readSampleLocked(sample, absolute);
    if (FAILED(hr))
        return hr;
    if (!sample)
        return (m_reader.lastReadFlags() & mfreadervideo::ReadEndOfStream) ? S_FALSE : E_FAIL;
    // With an origin of 1000000 ticks, a frame at 1400000 is reported at 400000.
    timeStamp = absolute - m_firstTime;
    frame = toImage(sample.get());
    return frame.isNull() ? E_FAIL : S_OK;
}

// Opaque premultiplied BGRA, turned bottom-up for the store.
QImage mfreversereader::toImage(const AVFrame *frame)
{
    const AVPixelFormat source = swscalecolour::withoutJpegRange(frame->format);
    if (frame->width <= 0 || frame->height <= 0 || !sws_isSupportedInput(source))
        return QImage();
    const int matrix = swscalecolour::matrix(frame);
    const bool fullRange = swscalecolour::isFullRange(frame);
    // Pixels that are not square are stored at the shape they are shown at.
    const QSize shown = frameconverter::displaySize(frame, QSize(frame->width, frame->height));
    const std::vector<int> key{frame->width,   frame->height, int(source),   matrix,
                               int(fullRange), shown.width(), shown.height()};
    // A failed creation leaves the context null, so the next frame tries again even with an equal
    // key.
    if (!m_sws || key != m_swsKey) {
        sws_freeContext(m_sws);
        m_sws = sws_getContext(frame->width, frame->height, source, shown.width(), shown.height(), AV_PIX_FMT_BGRA,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
        m_swsKey = key;
        if (!m_sws)
            return QImage();
        const int *coefficients = sws_getCoefficients(matrix);
        // The output is full range; brightness 0 and 1 << 16 (1.0 in 16.16 fixed point) for
        // contrast and saturation leave the picture unadjusted.
        sws_setColorspaceDetails(m_sws, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    QImage image(shown, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    uint8_t *target[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, target, targetStride) != shown.height())
        return QImage();
    return image.mirrored(false, true);
}
