/*
 * Brings decoded frames into textures, then draws them cropped onto a target or reads them back as
 * an image. Frames in memory land in the upper left of one surface of fixed size, while VA-API
 * frames are first copied to memory and get a texture of exactly their shown size. Both routes end
 * in convertInto, which converts and uploads. The textures, pixel buffer and transfer frame are
 * members reused from call to call, so a returned view holds its picture until the next frame is
 * copied.
 */
#include "engine/compose/mfvideohelper2.h"

#include "engine/core.h"
#include "platform/gpu/gpudevice.h"
#include "platform/gpu/gputexture.h"
#include "render/croprender.h"
#include "render/graphicsdevices.h"
#include "render/texturehelpers.h"

#include <QElapsedTimer>

#include <algorithm>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace {

constexpr int BytesPerPixel = 4;
constexpr int SurfaceTransferTimingKey = 9;

QSize pictureSize(const AVFrame *frame, const QSize &frameSize)
{
    // The reported size may only narrow the decoded frame (coded padding), never read past it.
    if (!frameSize.isValid() || frameSize.isEmpty())
        return QSize(frame->width, frame->height);
    // A 1920x1088 frame reported as 1920x1080 loses its eight padding rows; one reported as
    // 2000x1080 stays 1920 wide.
    return frameSize.boundedTo(QSize(frame->width, frame->height));
}

} // namespace

mfvideohelper2::mfvideohelper2(const std::shared_ptr<gpu::Device> &device, const QSize &surfaceSize)
    : m_device(device)
    , m_surfaceSize(surfaceSize)
    , m_cropRender(std::make_shared<croprender>(device))
{
    // A failed init is tried again by the first draw.
    m_cropRender->init();
}

mfvideohelper2::~mfvideohelper2()
{
    releaseSurfaces();
    m_cropRender.reset();
    releaseDeviceManagers();
}

// The device is created on the first request and kept. Each successful call gives the caller a
// reference of its own to release; after a failed creation the output is null and the next call
// tries again.
HRESULT mfvideohelper2::dxgiDeviceManager(AVBufferRef **hardwareDevice)
{
    if (!hardwareDevice)
        return E_POINTER;
    *hardwareDevice = nullptr;
    if (!m_hardwareDevice)
        createDxgiDeviceManager(m_device, &m_hardwareDevice);
    if (!m_hardwareDevice)
        return E_FAIL;
    *hardwareDevice = av_buffer_ref(m_hardwareDevice);
    return *hardwareDevice ? S_OK : E_OUTOFMEMORY;
}

void mfvideohelper2::releaseDeviceManagers()
{
    // Unref also nulls the member, so a later request creates a new device; references already
    // handed out keep the old one alive.
    av_buffer_unref(&m_hardwareDevice);
}

// Everything dropped here is made again on demand, so the helper stays usable afterwards.
void mfvideohelper2::releaseSurfaces()
{
    m_surface.reset();
    m_frameTexture.reset();
    m_staging.reset();
    m_converter.release();
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    av_frame_free(&m_transferred);
}

// A trial run of texture creation, conversion and upload whose result is just yes or no: the
// texture is local and goes away on return. The 64x36 probe is 16:9, hence the 900x506 output.
bool mfvideohelper2::createSharedSurface()
{
    std::shared_ptr<gpu::Texture> surface;
    if (FAILED(createRenderTexture(m_device, 900, 900, surface)))
        return false;
    AVFrame *probe = av_frame_alloc();
    if (!probe)
        return false;
    probe->format = AV_PIX_FMT_YUV420P;
    probe->width = 64;
    probe->height = 36;
    bool ok = av_frame_get_buffer(probe, 0) >= 0;
    if (ok) {
        // Luma 16 with chroma 128 is black in limited range; yuv420p halves the chroma height, so
        // planes 1 and 2 have 18 rows. Filling by linesize covers the row padding too.
        for (int plane = 0; plane < 3; ++plane)
            std::fill_n(probe->data[plane], probe->linesize[plane] * (plane ? 18 : 36), plane ? 128 : 16);
        ok = SUCCEEDED(convertInto(probe, QSize(), QSize(900, 506), surface.get()));
    }
    av_frame_free(&probe);
    return ok;
}

// The view shares the helper's own texture rather than a copy, and is null after a failure.
// usedArea is in texture pixels and is set on success alone.
HRESULT mfvideohelper2::copySampleToTexture(const AVFrame *frame, const QSize &frameSize,
                                            std::shared_ptr<gpu::Texture> &view, QRect &usedArea)
{
    view.reset();
    if (!frame)
        return E_POINTER;
    if (frame->format == AV_PIX_FMT_VAAPI) {
        const HRESULT hr = transferHardwareFrame(frame, frameSize, usedArea);
        if (SUCCEEDED(hr))
            view = m_frameTexture;
        return hr;
    }
    const HRESULT hr = transferToSurface(frame, frameSize, usedArea);
    if (FAILED(hr))
        return hr;
    if (!m_surface)
        return E_FAIL;
    view = m_surface;
    return hr;
}

// Fits the picture into the surface with its shape kept, enlarging small ones: 1280x720 with
// square pixels on a 900x900 surface covers 900x506. Pixels outside usedArea are not written and
// may still show an earlier frame. The lower bound of 1x1 matters for extreme shapes, where 4000x2
// would otherwise round to a height of 0.
HRESULT mfvideohelper2::transferToSurface(const AVFrame *frame, const QSize &frameSize, QRect &usedArea)
{
    QElapsedTimer timer;
    timer.start();
    if (m_surfaceSize.isEmpty())
        return E_INVALIDARG;
    const QSize picture = pictureSize(frame, frameSize);
    if (picture.isEmpty())
        return E_INVALIDARG;
    const QSize own(frame->width, frame->height);
    // A converted frame is already at the size it is drawn; one too large for the surface (the
    // surface changed while it was on its way) is scaled down like any other.
    const bool asConverted = frameconverter::isConverted(frame) && own.width() <= m_surfaceSize.width() &&
                             own.height() <= m_surfaceSize.height();
    // Pixels that are not square are drawn at the shape players give them.
    const QSize scaled = asConverted ? own
                                     : frameconverter::displaySize(frame, picture)
                                           .scaled(m_surfaceSize, Qt::KeepAspectRatio)
                                           .expandedTo(QSize(1, 1));
    if (m_surface && m_surface->size() != m_surfaceSize)
        m_surface.reset();
    if (!m_surface) {
        const HRESULT hr = createRenderTexture(m_device, m_surfaceSize.width(), m_surfaceSize.height(), m_surface);
        if (FAILED(hr))
            return hr;
    }
    // A converted frame passes its own size so that the reported size cannot crop it and
    // convertInto can upload it directly.
    const HRESULT hr = convertInto(frame, asConverted ? own : picture, scaled, m_surface.get());
    if (FAILED(hr))
        return hr;
    usedArea = QRect(QPoint(0, 0), scaled);
    core::instance().setTiming(SurfaceTransferTimingKey, timer.elapsed());
    return S_OK;
}

HRESULT mfvideohelper2::transferHardwareFrame(const AVFrame *frame, const QSize &frameSize, QRect &usedArea)
{
    if (!m_transferred && !(m_transferred = av_frame_alloc()))
        return E_OUTOFMEMORY;
    // An empty frame lets FFmpeg choose the memory format and allocate the buffers itself.
    av_frame_unref(m_transferred);
    // The transfer moves the pixels; the properties are copied separately because the pixel aspect
    // ratio and colour details are needed for the shape and conversion below.
    if (av_hwframe_transfer_data(m_transferred, frame, 0) < 0 || av_frame_copy_props(m_transferred, frame) < 0)
        return E_FAIL;
    const QSize picture = pictureSize(m_transferred, frameSize);
    if (picture.isEmpty())
        return E_INVALIDARG;
    const QSize shown = frameconverter::displaySize(m_transferred, picture);
    if (!m_frameTexture || m_frameTexture->size() != shown) {
        m_frameTexture.reset();
        const HRESULT hr = createRenderTexture(m_device, shown.width(), shown.height(), m_frameTexture);
        if (FAILED(hr))
            return hr;
    }
    const HRESULT hr = convertInto(m_transferred, picture, shown, m_frameTexture.get());
    // The pixel buffers are released whether or not the conversion worked; the frame struct stays
    // for the next transfer.
    av_frame_unref(m_transferred);
    if (SUCCEEDED(hr))
        usedArea = QRect(QPoint(0, 0), shown);
    return hr;
}

// Writes the picture into the texture's upper left corner. outputSize must fit the texture, and an
// empty frameSize stands for the whole frame. A converted frame already at the output size is
// uploaded straight from its own plane; others go through the pixel buffer.
HRESULT mfvideohelper2::convertInto(const AVFrame *frame, const QSize &frameSize, const QSize &outputSize,
                                    gpu::Texture *texture)
{
    const QSize picture = pictureSize(frame, frameSize);
    if (!texture || outputSize.isEmpty() || outputSize.width() > texture->width() ||
        outputSize.height() > texture->height() || !av_pix_fmt_desc_get(AVPixelFormat(frame->format)))
        return E_INVALIDARG;
    const QRect area(QPoint(0, 0), outputSize);
    const bool converted = frameconverter::isConverted(frame);
    if (converted && picture == outputSize && QSize(frame->width, frame->height) == outputSize)
        return texture->upload(area, frame->data[0], frame->linesize[0]);

    const int stride = outputSize.width() * BytesPerPixel;
    const size_t bytes = size_t(stride) * size_t(outputSize.height());
    // The buffer grows but does not shrink here, while rows are packed for the current width:
    // 900x506 needs a stride of 3600 and 1821600 bytes.
    if (m_pixels.size() < bytes)
        m_pixels.resize(bytes);
    const HRESULT hr = m_converter.convertInto(frame, picture, outputSize, m_pixels.data(), stride);
    if (FAILED(hr))
        return hr;
    // The engine's pictures are premultiplied; swscale keeps alpha straight (a converted frame is
    // premultiplied already, and scaling keeps it so).
    if (!converted && frameconverter::hasAlpha(frame))
        frameconverter::premultiply(m_pixels.data(), outputSize.width(), outputSize.height(), stride);
    return texture->upload(area, m_pixels.data(), stride);
}

// Where the used area is narrower or lower than the surface, one pixel is taken off that side to
// keep clear of the unwritten pixels next to it. For 900x506 on 900x900 the width stays 1 and the
// height becomes 505/900, about 0.561.
QRectF mfvideohelper2::relativeArea(const QRect &usedArea, const QSize &surfaceSize)
{
    if (surfaceSize.isEmpty())
        return QRectF();
    double width = usedArea.width();
    double height = usedArea.height();
    if (usedArea.width() < surfaceSize.width())
        width -= 1;
    if (usedArea.height() < surfaceSize.height())
        height -= 1;
    return QRectF(double(usedArea.x()) / surfaceSize.width(), double(usedArea.y()) / surfaceSize.height(),
                  width / surfaceSize.width(), height / surfaceSize.height());
}

QRectF mfvideohelper2::cropInArea(const QRectF &crop, const QRectF &area)
{
    return QRectF(area.x() + crop.x() * area.width(), area.y() + crop.y() * area.height(), crop.width() * area.width(),
                  crop.height() * area.height());
}

// relativeCrop goes in relative to the picture, a null one meaning all of it, and comes back
// relative to the texture drawn from. A caller drawing again must set it anew, or the surface
// mapping is applied twice.
HRESULT mfvideohelper2::drawSample(const AVFrame *frame, gpu::Texture *target, QRect &destination,
                                   const QSize &frameSize, QRectF &relativeCrop, Qt::AspectRatioMode mode)
{
    std::shared_ptr<gpu::Texture> view;
    QRect used;
    HRESULT hr = copySampleToTexture(frame, frameSize, view, used);
    if (FAILED(hr))
        return hr;
    if (!view)
        return E_FAIL;
    QRectF crop = relativeCrop.isNull() ? QRectF(0, 0, 1, 1) : relativeCrop;
    // A hardware frame fills its texture completely, so its crop needs no mapping.
    if (view == m_surface)
        crop = cropInArea(crop, relativeArea(used, m_surfaceSize));
    relativeCrop = crop;
    return m_cropRender->drawRelative(view.get(), target, crop, destination, mode);
}

QImage mfvideohelper2::sampleToImage(const AVFrame *frame, const QSize &frameSize, bool topDown)
{
    if (m_surfaceSize.isEmpty())
        return QImage();
    if (!m_staging && FAILED(createStagingTexture(m_device, m_surfaceSize.width(), m_surfaceSize.height(), m_staging)))
        return QImage();
    std::shared_ptr<gpu::Texture> view;
    QRect used;
    // QRect's right and bottom are the last pixel inside, so a 900-wide area ends at 899 and fits
    // a 900-wide surface. Hardware frames keep their shown size and can exceed it; those give a
    // null image.
    if (FAILED(copySampleToTexture(frame, frameSize, view, used)) || !view || used.isEmpty() ||
        used.right() >= m_surfaceSize.width() || used.bottom() >= m_surfaceSize.height())
        return QImage();
    if (FAILED(m_staging->copyFrom(*view, used, QPoint(0, 0))))
        return QImage();
    QImage image(used.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || FAILED(copyStagingToImage(m_device.get(), m_staging.get(), image, topDown)))
        return QImage();
    return image;
}
