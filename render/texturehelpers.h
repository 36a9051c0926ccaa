#pragma once
// Copies between QImages and textures, and small texture factories, on the engine's device.
// Images are QImage::Format_ARGB32_Premultiplied (other formats are converted first). "topDown"
// copies rows in the same order; without it the rows are reversed (the picture is mirrored
// vertically), which is how the engine keeps pictures bottom-up in textures.

#include "platform/base/hresult.h"
#include "platform/gpu/gputexture.h"

#include <QImage>
#include <QRect>

#include <memory>

namespace gpu {
class Device;
}

struct TextureDesc
{
    int width = 0;
    int height = 0;
    gpu::TextureKind kind = gpu::TextureKind::RenderTarget;
};

// Centres the image in a CPU-writable texture, zero-filling the margins; rect receives the area
// ((texture - image) / 2 rounded down, image size). E_INVALIDARG for a missing argument, a texture
// smaller than the image or without CPU write access.
HRESULT copyImageToTexture(gpu::Device *context, const QImage &image, gpu::Texture *texture, QRect &rect, bool topDown);
// The same through a view, first scaling the image to the texture (keeping its aspect ratio) unless
// it already matches the texture in one direction and fits in the other. rect is set on success.
HRESULT copyImageToView(gpu::Device *context, const QImage &image, gpu::Texture *view, QRect &rect, bool topDown);
// Fills the image from a CPU-readable texture. E_INVALIDARG when the texture is smaller than the
// image or not readable.
HRESULT copyStagingToImage(gpu::Device *context, gpu::Texture *texture, QImage &image, bool topDown);

HRESULT createRenderTexture(const std::shared_ptr<gpu::Device> &device, int width, int height,
                            std::shared_ptr<gpu::Texture> &texture);
HRESULT createStagingTexture(const std::shared_ptr<gpu::Device> &device, int width, int height,
                             std::shared_ptr<gpu::Texture> &texture);
HRESULT viewTextureDesc(const gpu::Texture *view, TextureDesc &desc);
