#pragma once

#include "platform/base/hresult.h"

#include <QRect>

#include <atomic>
#include <memory>

namespace gpu {
class Device;
class Texture;
} // namespace gpu

class rendertargetpool;

// One pooled texture with a used rectangle and a reference count. Handed out by its
// rendertargetpool with one reference; release() gives a reference back. The count is atomic;
// everything else belongs to the pool's thread.
class rendertarget
{
public:
    enum Kind { RenderTarget = 0, Staging = 1, Dynamic = 2 };

    // Gives one reference back to the pool (after resetting the used rectangle to null).
    void release();
    void addRef();
    int refCount() const { return m_refs.load(); }

    // The used rectangle in texels, and its aspect (width / height; 99999 when the height is 0).
    void setRect(const QRect &rect);
    QRect rect() const { return m_rect; }
    double aspect() const { return m_aspect; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int kind() const { return m_kind; }
    double textureAspect() const;

    gpu::Texture *texture() const { return m_texture.get(); }
    // The texture as a shader input (null for staging) and as a draw target (render targets only).
    gpu::Texture *shaderResourceView() const;
    gpu::Texture *renderTargetView() const;

    // Copies the whole texture into another target of the same pool and size and waits for the
    // GPU to finish; E_INVALIDARG otherwise.
    HRESULT copyTo(rendertarget *other);

    rendertargetpool *pool() const { return m_pool; }
    // Held by a caller after its pool dropped it (size change, pool destroyed): destroyed by its
    // last release instead of going back.
    bool isOrphaned() const { return m_orphaned; }

private:
    friend class rendertargetpool;
    explicit rendertarget(rendertargetpool *pool);
    ~rendertarget();
    HRESULT create(const std::shared_ptr<gpu::Device> &device, int width, int height, int kind);

    int m_width = 0;
    int m_height = 0;
    int m_kind = RenderTarget;
    QRect m_rect;
    double m_aspect = 99999.0;
    std::shared_ptr<gpu::Texture> m_texture;
    std::atomic<int> m_refs{0};
    rendertargetpool *m_pool = nullptr;
    bool m_orphaned = false;
};

// Gives the reference back when it goes out of scope: rendertargetptr target(acquired);
struct rendertargetReleaser
{
    void operator()(rendertarget *target) const
    {
        if (target)
            target->release();
    }
};
using rendertargetptr = std::unique_ptr<rendertarget, rendertargetReleaser>;
