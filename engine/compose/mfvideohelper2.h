#pragma once
// The bridge from decoded video frames (FFmpeg AVFrames) to the engine: a texture to sample, a
// cropped draw into a target, or a QImage.
//
// Two roads, as the decoder engines deliver their frames:
// * Frames in memory (decoder engine "9", software decoding: yuv420p, nv12, yuv420p10, the rgb
//   formats, ...) are converted to premultiplied B8G8R8A8 and scaled, keeping their aspect ratio,
//   into the top-left corner of a private texture of the fixed surface size (the surface
//   transfer). The used area is what the frame covers there; its duration goes into the engine
//   root's timing table under key 9. Frames a video reader already converted (frameconverter) at
//   the size they are drawn are uploaded as they are, at their own size: the composing thread then
//   only copies them into the texture.
// * VA-API frames (decoder engine "11") are transferred to memory and converted at their own size
//   into a texture of that size, whose whole area is used; the transfer surface is not touched.
// Frames whose pixels are not square (their sample aspect ratio, as the reader stamps it) are
// converted at the shape they are shown at (frameconverter::displaySize).
//
// The conversion is swscale's, not a shader: swscale converts and scales in one SIMD pass on the
// decoder's side of the upload, split into slices on several threads, and writes the upload buffer
// directly; on a software rasteriser (what headless machines and CI have) a GPU conversion of the
// same frame costs more than that, and the GPU layer then needs no planar texture formats. The
// colour matrix (BT.601 or BT.709) and range (limited or full) come from the frame's tags; untagged
// frames count as BT.709 from 720 lines up and BT.601 below, limited range unless the format is a
// full-range (yuvj) one.
//
// Threads: everything runs on the thread of the engine whose device it was made with.

#include "engine/compose/frameconverter.h"
#include "platform/base/hresult.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <memory>
#include <vector>

struct AVBufferRef;
struct AVFrame;

class croprender;

namespace gpu {
class Device;
class Texture;
} // namespace gpu

class mfvideohelper2
{
public:
    // surfaceSize: the size frames in memory are scaled into (the probe uses 640x360, the
    // thumbnail generator 900x900, a render context its output size).
    mfvideohelper2(const std::shared_ptr<gpu::Device> &device, const QSize &surfaceSize);
    ~mfvideohelper2();
    mfvideohelper2(const mfvideohelper2 &) = delete;
    mfvideohelper2 &operator=(const mfvideohelper2 &) = delete;

    QSize surfaceSize() const { return m_surfaceSize; }

    // The hardware decoding device (createDxgiDeviceManager: an FFmpeg VA-API device), created on
    // first use, with one reference for the caller (av_buffer_unref). E_FAIL when no render node
    // works: decoding then stays on the CPU.
    HRESULT dxgiDeviceManager(AVBufferRef **hardwareDevice);
    void releaseDeviceManagers();
    // Drops the size-dependent textures and conversion state.
    void releaseSurfaces();

    // Whether frames in memory can be transferred: makes the 900x900 transfer surface and runs a
    // test conversion into it.
    bool createSharedSurface();

    // The frame as a texture and the area of it that holds the picture. frameSize: the picture
    // size the decoder reports (its top-left part of the frame is used); invalid: the frame's size.
    HRESULT copySampleToTexture(const AVFrame *frame, const QSize &frameSize, std::shared_ptr<gpu::Texture> &view,
                                QRect &usedArea);
    // Draws the frame into target with croprender. relativeCrop: fractions of the picture (null:
    // all of it), on return fractions of the texture; destination in target pixels, on return the
    // covered rectangle.
    HRESULT drawSample(const AVFrame *frame, gpu::Texture *target, QRect &destination, const QSize &frameSize,
                       QRectF &relativeCrop, Qt::AspectRatioMode mode);
    // The picture as Format_ARGB32_Premultiplied at the used size; empty on failure. Without
    // topDown the rows are stored bottom-up.
    QImage sampleToImage(const AVFrame *frame, const QSize &frameSize, bool topDown);

    // The relative area of a used area on a surface, one pixel short in each direction where the
    // used area does not reach the surface's edge, so that linear filtering never reads the unused
    // part; and the caller's crop mapped into it.
    static QRectF relativeArea(const QRect &usedArea, const QSize &surfaceSize);
    static QRectF cropInArea(const QRectF &crop, const QRectF &area);

private:
    HRESULT transferToSurface(const AVFrame *frame, const QSize &frameSize, QRect &usedArea);
    HRESULT transferHardwareFrame(const AVFrame *frame, const QSize &frameSize, QRect &usedArea);
    HRESULT convertInto(const AVFrame *frame, const QSize &frameSize, const QSize &outputSize, gpu::Texture *texture);

    std::shared_ptr<gpu::Device> m_device;
    QSize m_surfaceSize;
    std::shared_ptr<croprender> m_cropRender;
    AVBufferRef *m_hardwareDevice = nullptr;
    // The transfer surface (surface size) and the texture of the last hardware frame.
    std::shared_ptr<gpu::Texture> m_surface;
    std::shared_ptr<gpu::Texture> m_frameTexture;
    std::shared_ptr<gpu::Texture> m_staging;
    // Conversion state, rebuilt when the source format, size, colours or output size change.
    frameconverter m_converter;
    std::vector<unsigned char> m_pixels;
    AVFrame *m_transferred = nullptr;
};
