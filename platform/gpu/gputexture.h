#pragma once

#include "platform/base/hresult.h"

#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

namespace gpu {

class Device;

// RenderTarget: sampled and drawn into (GPU memory). Staging: CPU memory that GPU pictures are
// copied into and out of (read-back). Dynamic: sampled, written by the CPU through map/unmap.
enum class TextureKind { RenderTarget = 0, Staging = 1, Dynamic = 2 };

enum class MapAccess { Read, WriteDiscard };

struct MappedTexture
{
    unsigned char *data = nullptr;
    int rowPitch = 0;
};

// One 2-D B8G8R8A8 premultiplied picture, rows in memory order (row 0 first; see gpu.h).
class Texture : public std::enable_shared_from_this<Texture>
{
public:
    static std::shared_ptr<Texture> create(const std::shared_ptr<Device> &device, int width, int height,
                                           TextureKind kind, HRESULT *result = nullptr);
    ~Texture();
    Texture(const Texture &) = delete;
    Texture &operator=(const Texture &) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    QSize size() const { return QSize(m_width, m_height); }
    TextureKind kind() const { return m_kind; }
    bool canSample() const { return m_kind != TextureKind::Staging; }
    bool canRender() const { return m_kind == TextureKind::RenderTarget; }
    bool cpuReadable() const { return m_kind == TextureKind::Staging; }
    bool cpuWritable() const { return m_kind != TextureKind::RenderTarget; }

    // CPU access of Staging (read and write) and Dynamic (write-discard; uploaded on unmap).
    HRESULT map(MapAccess access, MappedTexture &mapped);
    void unmap();

    // Copies pixels between this texture and memory, rows in memory order at strideBytes apart.
    // E_INVALIDARG for a rectangle outside the texture.
    HRESULT upload(const QRect &rect, const void *pixels, int strideBytes);
    // Replaces the whole picture: rect gets the pixels, the rest of the texture turns transparent
    // black. One copy of the pixels, where a map of a Dynamic texture makes two.
    HRESULT replace(const QRect &rect, const void *pixels, int strideBytes);
    HRESULT readPixels(const QRect &rect, void *pixels, int strideBytes);
    // The same with the rows in the opposite order: the first row in memory is the rectangle's
    // last. Frames kept bottom-up in textures come out top-down in one copy, without a draw.
    HRESULT readPixelsFlipped(const QRect &rect, void *pixels, int strideBytes);
    // Copies sourceRect of source to destination in this texture; any pair of kinds of one device
    // (or of devices sharing objects).
    HRESULT copyFrom(Texture &source, const QRect &sourceRect, const QPoint &destination);

    Device *device() const { return m_device.get(); }
    unsigned glTexture() const { return m_texture; }
    // The framebuffer object with this texture attached (created on first use). 0 on failure.
    unsigned framebuffer();

private:
    Texture() = default;
    bool contains(const QRect &rect) const;
    HRESULT clearOutside(const QRect &rect);

    std::shared_ptr<Device> m_device;
    int m_width = 0;
    int m_height = 0;
    TextureKind m_kind = TextureKind::RenderTarget;
    unsigned m_texture = 0;
    unsigned m_framebuffer = 0;
    std::vector<unsigned char> m_memory;
    bool m_mapped = false;
    MapAccess m_mapAccess = MapAccess::Read;
};

} // namespace gpu
