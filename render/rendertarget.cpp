/*
 * Holds one GPU texture with its used rectangle and reference count, and settles who ends its
 * life. The pool builds a target in two steps, constructor and then create(), and adds the
 * caller's first reference itself, since the count starts at zero. While m_pool is set, the count
 * is lowered by the pool; once the pool's destructor has nulled it, release() lowers it and
 * deletes the object here.
 */
#include "render/rendertarget.h"

#include "platform/gpu/gpudevice.h"
#include "platform/gpu/gpufence.h"
#include "platform/gpu/gputexture.h"
#include "render/rendertargetpool.h"

rendertarget::rendertarget(rendertargetpool *pool)
    : m_pool(pool)
{
}

rendertarget::~rendertarget() = default;

HRESULT rendertarget::create(const std::shared_ptr<gpu::Device> &device, int width, int height, int kind)
{
    // Dropped first, so an unknown kind leaves no texture behind, though size and kind are already
    // recorded.
    m_texture.reset();
    m_width = width;
    m_height = height;
    m_kind = kind;
    gpu::TextureKind textureKind = gpu::TextureKind::RenderTarget;
    if (kind == Staging)
        textureKind = gpu::TextureKind::Staging;
    else if (kind == Dynamic)
        textureKind = gpu::TextureKind::Dynamic;
    else if (kind != RenderTarget)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    m_texture = gpu::Texture::create(device, width, height, textureKind, &hr);
    return hr;
}

void rendertarget::release()
{
    // Must come before the reference is given back, because that step may delete this object.
    setRect(QRect());
    if (m_pool) {
        m_pool->releaseTarget(this);
        return;
    }
    // Its pool is gone; the last holder destroys it.
    if (m_refs.fetch_sub(1) <= 1)
        delete this;
}

void rendertarget::addRef()
{
    m_refs.fetch_add(1);
}

void rendertarget::setRect(const QRect &rect)
{
    // A null rectangle has height 0 and takes the 99999 branch, which avoids the division.
    m_rect = rect;
    // Computed in single precision, as every consumer of the aspect expects.
    m_aspect = rect.height() == 0 ? 99999.0 : double(float(rect.width()) / float(rect.height()));
}

double rendertarget::textureAspect() const
{
    return m_height == 0 ? 0.0 : double(m_width) / double(m_height);
}

gpu::Texture *rendertarget::shaderResourceView() const
{
    return m_kind == Staging ? nullptr : m_texture.get();
}

gpu::Texture *rendertarget::renderTargetView() const
{
    return m_kind == RenderTarget ? m_texture.get() : nullptr;
}

HRESULT rendertarget::copyTo(rendertarget *other)
{
    if (!other || other == this || !m_pool || other->m_pool != m_pool || other->m_width != m_width ||
        other->m_height != m_height || !m_texture || !other->m_texture)
        return E_INVALIDARG;
    HRESULT hr = other->m_texture->copyFrom(*m_texture, QRect(0, 0, m_width, m_height), QPoint(0, 0));
    if (FAILED(hr))
        return hr;
    // The copy must be complete before the caller hands the other target to another reader.
    if (m_kind != Staging || other->m_kind != Staging) {
        // Sharing ownership keeps the device alive for as long as the fence uses it.
        std::shared_ptr<gpu::Device> device = m_texture->device()->shared_from_this();
        gpu::Fence fence(device);
        hr = fence.wait();
    }
    return FAILED(hr) ? hr : S_OK;
}
