/*
 * Holds a picture in a GL texture, in CPU memory, or in both, depending on its kind, and moves
 * pixels between them. Staging has only m_memory and is served by row copies; RenderTarget has
 * only the GL texture; Dynamic has both, with m_memory sent to GL on unmap(). Reads, clears and
 * blits on GL textures go through framebuffer(), which also makes the context current. The
 * transfer methods check their arguments before touching pixels, and copyFrom() picks the route
 * that suits the two kinds.
 */
#include "platform/gpu/gputexture.h"

#include "platform/gpu/gpudevice.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gpu {

namespace {
constexpr int BytesPerPixel = 4;

// GL takes row lengths in pixels, so a stride must be a whole number of them and no shorter than a
// row: for width 100, 400 and 416 pass, 396 and 402 do not. A negative stride fails as well.
bool validStride(int strideBytes, int width)
{
    return strideBytes % BytesPerPixel == 0 && strideBytes >= width * BytesPerPixel;
}
} // namespace

std::shared_ptr<Texture> Texture::create(const std::shared_ptr<Device> &device, int width, int height, TextureKind kind,
                                         HRESULT *result)
{
    const auto finish = [result](HRESULT hr, std::shared_ptr<Texture> texture) {
        if (result)
            *result = hr;
        return texture;
    };
    if (!device)
        return finish(E_INVALIDARG, nullptr);
    if (width <= 0 || height <= 0)
        return finish(E_INVALIDARG, nullptr);
    if (!device->makeCurrent())
        return finish(E_FAIL, nullptr);
    // The limit is checked before the kind is looked at, so it binds Staging textures too,
    // although they never become GL textures.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize)
        return finish(E_INVALIDARG, nullptr);

    std::shared_ptr<Texture> texture(new Texture);
    texture->m_device = device;
    texture->m_width = width;
    texture->m_height = height;
    texture->m_kind = kind;
    // This is the one place that sizes m_memory, one packed block of width * height * 4 bytes. The
    // pointers that map() gives out rely on it not being resized later.
    if (kind != TextureKind::RenderTarget)
        texture->m_memory.assign(size_t(width) * size_t(height) * BytesPerPixel, 0);
    if (kind == TextureKind::Staging)
        return finish(S_OK, texture);

    glGenTextures(1, &texture->m_texture);
    glBindTexture(GL_TEXTURE_2D, texture->m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Row length is context state; a value left over from another upload would make GL step
    // through the packed m_memory at the wrong pitch.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // New pictures start transparent black, so that nothing of an earlier use shows through.
    // The unsized internal format lets the driver store the texture in the order of the pixels we
    // hand it (BGRA, as QImage and the decoders' output lay them out): Mesa then uploads and reads
    // back with a plain copy per row, where the sized GL_RGBA8 made it swap the channels of every
    // pixel in both directions. Eight bits per channel either way, so the pictures are the same.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 kind == TextureKind::Dynamic ? texture->m_memory.data() : nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    // On failure the local pointer is the last owner, so the destructor releases the texture name.
    if (glGetError() != GL_NO_ERROR)
        return finish(E_OUTOFMEMORY, nullptr);
    // A RenderTarget was allocated without data, which leaves its content undefined until this
    // clear. The other kinds started from zeroed memory.
    if (kind == TextureKind::RenderTarget && FAILED(device->clear(texture.get(), 0, 0, 0, 0)))
        return finish(E_FAIL, nullptr);
    return finish(S_OK, texture);
}

Texture::~Texture()
{
    if (m_framebuffer)
        m_device->releaseName(Device::ObjectKind::Framebuffer, m_framebuffer);
    if (m_texture)
        m_device->releaseName(Device::ObjectKind::Texture, m_texture);
}

bool Texture::contains(const QRect &rect) const
{
    // isValid() turns away empty rectangles, so callers can count on a width and height of at
    // least 1 and on offsets inside the picture.
    return rect.isValid() && QRect(0, 0, m_width, m_height).contains(rect);
}

HRESULT Texture::map(MapAccess access, MappedTexture &mapped)
{
    // Reset first, so a refused call leaves the caller a null data pointer instead of that of an
    // earlier map.
    mapped = MappedTexture();
    // A RenderTarget has no CPU memory, and the memory of a Dynamic texture does not follow
    // upload(), so it cannot serve as a read-back.
    if (m_kind == TextureKind::RenderTarget || (m_kind == TextureKind::Dynamic && access == MapAccess::Read))
        return E_INVALIDARG;
    // One mapping at a time; unmap() must come before the next map().
    if (m_mapped)
        return E_FAIL;
    m_mapped = true;
    m_mapAccess = access;
    mapped.data = m_memory.data();
    mapped.rowPitch = m_width * BytesPerPixel;
    return S_OK;
}

void Texture::unmap()
{
    if (!m_mapped)
        return;
    m_mapped = false;
    // The whole of m_memory is sent, not just what was written. upload() and replace() on a
    // Dynamic texture leave m_memory as it was, so whoever maps it must fill the full picture or
    // older pixels come back.
    if (m_kind == TextureKind::Dynamic && m_mapAccess == MapAccess::WriteDiscard && m_device->makeCurrent()) {
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, m_memory.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

HRESULT Texture::upload(const QRect &rect, const void *pixels, int strideBytes)
{
    if (!pixels || !contains(rect) || !validStride(strideBytes, rect.width()))
        return E_INVALIDARG;
    // Staging needs no context: rows are copied one by one because the two strides may differ.
    if (m_kind == TextureKind::Staging) {
        const auto *source = static_cast<const unsigned char *>(pixels);
        for (int row = 0; row < rect.height(); ++row) {
            // In a texture 100 wide, row 2 of a rectangle at (10, 5) starts at (7 * 100 + 10) * 4
            // = byte 2840. The size_t cast keeps the product from overflowing int.
            std::memcpy(&m_memory[(size_t(rect.y() + row) * m_width + rect.x()) * BytesPerPixel],
                        source + size_t(row) * strideBytes, size_t(rect.width()) * BytesPerPixel);
        }
        return S_OK;
    }
    if (!m_device->makeCurrent())
        return E_FAIL;
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // Lets GL step over the padding or the neighbouring pixels at the end of each source row: a
    // stride of 2560 bytes is 640 pixels, whatever the width of the rectangle.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, strideBytes / BytesPerPixel);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x(), rect.y(), rect.width(), rect.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                    pixels);
    // Put back to 0, meaning packed rows, for later uploads in this context.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

HRESULT Texture::replace(const QRect &rect, const void *pixels, int strideBytes)
{
    // upload() makes the same checks, but by then the old picture would already be cleared; a bad
    // argument must leave it untouched.
    if (!pixels || !contains(rect) || !validStride(strideBytes, rect.width()))
        return E_INVALIDARG;
    // Staging is zeroed whole and then partly overwritten. On the GPU just the area outside rect
    // is cleared, and a rect that covers the texture needs no clear at all.
    if (m_kind == TextureKind::Staging)
        std::memset(m_memory.data(), 0, m_memory.size());
    else if (rect != QRect(0, 0, m_width, m_height) && FAILED(clearOutside(rect)))
        return E_FAIL;
    return upload(rect, pixels, strideBytes);
}

HRESULT Texture::clearOutside(const QRect &rect)
{
    const GLuint target = framebuffer();
    if (!target)
        return E_FAIL;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // glClear obeys the colour mask; a channel masked off by an earlier draw would keep its old
    // values.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // Scissoring is what confines each clear to its band. For a 100x50 texture and a 20x10 rect at
    // (10, 5), the bands are 100x5 above, 100x35 below, 10x10 to the left and 70x10 to the right:
    // 4800 pixels, which with the rect's 200 make up the 5000.
    glEnable(GL_SCISSOR_TEST);
    // The bands above and below the rectangle span the width; those beside it only its rows.
    const QRect bands[] = {QRect(0, 0, m_width, rect.top()),
                           QRect(0, rect.bottom() + 1, m_width, m_height - rect.bottom() - 1),
                           QRect(0, rect.top(), rect.left(), rect.height()),
                           QRect(rect.right() + 1, rect.top(), m_width - rect.right() - 1, rect.height())};
    for (const QRect &band : bands) {
        // A rect that touches an edge leaves no band on that side.
        if (band.isEmpty())
            continue;
        glScissor(band.x(), band.y(), band.width(), band.height());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

HRESULT Texture::readPixels(const QRect &rect, void *pixels, int strideBytes)
{
    if (!pixels || !contains(rect) || !validStride(strideBytes, rect.width()))
        return E_INVALIDARG;
    if (m_kind == TextureKind::Staging) {
        auto *target = static_cast<unsigned char *>(pixels);
        for (int row = 0; row < rect.height(); ++row) {
            std::memcpy(target + size_t(row) * strideBytes,
                        &m_memory[(size_t(rect.y() + row) * m_width + rect.x()) * BytesPerPixel],
                        size_t(rect.width()) * BytesPerPixel);
        }
        return S_OK;
    }
    // There is no makeCurrent() here because framebuffer() does it and returns 0 when it fails.
    const GLuint source = framebuffer();
    if (!source)
        return E_FAIL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The pack counterpart of the row length in upload(): GL writes rows at the caller's stride
    // and leaves the bytes between them alone.
    glPixelStorei(GL_PACK_ROW_LENGTH, strideBytes / BytesPerPixel);
    glReadPixels(rect.x(), rect.y(), rect.width(), rect.height(), GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

HRESULT Texture::readPixelsFlipped(const QRect &rect, void *pixels, int strideBytes)
{
    if (!pixels || !contains(rect) || !validStride(strideBytes, rect.width()))
        return E_INVALIDARG;
    auto *target = static_cast<unsigned char *>(pixels);
    const size_t rowBytes = size_t(rect.width()) * BytesPerPixel;
    // The target's rows are counted from the end: with height 70, row 0 goes to row 69 and row 31
    // to row 38.
    const auto flippedRow = [&](int row) { return target + size_t(rect.height() - 1 - row) * strideBytes; };
    if (m_kind == TextureKind::Staging) {
        for (int row = 0; row < rect.height(); ++row)
            std::memcpy(flippedRow(row), &m_memory[(size_t(rect.y() + row) * m_width + rect.x()) * BytesPerPixel],
                        rowBytes);
        return S_OK;
    }
    const GLuint source = framebuffer();
    if (!source)
        return E_FAIL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // OpenGL has no negative row pitch: bands small enough to stay in the cache are read and
    // their rows put in place, so the pixels cross memory once on their way to the caller.
    constexpr int BandRows = 32;
    // Rows are packed here without gaps, which relies on GL_PACK_ROW_LENGTH being 0, the value
    // readPixels() restores after use.
    std::vector<unsigned char> band(rowBytes * BandRows);
    for (int first = 0; first < rect.height(); first += BandRows) {
        // The last band may be shorter: 70 rows are read as 32, 32 and 6.
        const int rows = std::min(BandRows, rect.height() - first);
        glReadPixels(rect.x(), rect.y() + first, rect.width(), rows, GL_BGRA, GL_UNSIGNED_BYTE, band.data());
        for (int row = 0; row < rows; ++row)
            std::memcpy(flippedRow(first + row), band.data() + size_t(row) * rowBytes, rowBytes);
    }
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

HRESULT Texture::copyFrom(Texture &source, const QRect &sourceRect, const QPoint &destination)
{
    // The target has the source's size, so pixels are never scaled, and one that sticks out of
    // this texture is refused, not clipped.
    const QRect targetRect(destination, sourceRect.size());
    if (!source.contains(sourceRect) || !contains(targetRect))
        return E_INVALIDARG;
    const int stride = m_width * BytesPerPixel;
    if (m_kind == TextureKind::Staging) {
        // Points at the destination's first pixel inside m_memory; with this texture's full
        // stride, readPixels() then writes straight into place. It handles either kind of source,
        // so Staging to Staging ends here as well.
        unsigned char *first = &m_memory[(size_t(destination.y()) * m_width + destination.x()) * BytesPerPixel];
        return source.readPixels(sourceRect, first, stride);
    }
    if (source.m_kind == TextureKind::Staging) {
        const unsigned char *first =
            &source.m_memory[(size_t(sourceRect.y()) * source.m_width + sourceRect.x()) * BytesPerPixel];
        // The stride is that of the whole source picture, since the rows lie inside it and are not
        // packed to the rectangle.
        return upload(targetRect, first, source.m_width * BytesPerPixel);
    }
    if (source.device() != device()) {
        // Framebuffer objects belong to one context: go through memory.
        std::vector<unsigned char> pixels(size_t(sourceRect.width()) * sourceRect.height() * BytesPerPixel);
        const int rowBytes = sourceRect.width() * BytesPerPixel;
        HRESULT hr = source.readPixels(sourceRect, pixels.data(), rowBytes);
        return FAILED(hr) ? hr : upload(targetRect, pixels.data(), rowBytes);
    }
    // Both names are fetched before either is bound: creating a framebuffer resets the read and
    // draw bindings to 0.
    const GLuint read = source.framebuffer();
    const GLuint draw = framebuffer();
    if (!read || !draw)
        return E_FAIL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    // A blit is cut by the scissor rectangle, so one left enabled by a draw would drop part of the
    // copy.
    glDisable(GL_SCISSOR_TEST);
    // Blit corners are exclusive at the far end, hence x + width; QRect::right() is x + width - 1
    // and would lose a column.
    glBlitFramebuffer(sourceRect.x(), sourceRect.y(), sourceRect.x() + sourceRect.width(),
                      sourceRect.y() + sourceRect.height(), targetRect.x(), targetRect.y(),
                      targetRect.x() + targetRect.width(), targetRect.y() + targetRect.height(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

unsigned Texture::framebuffer()
{
    // The context is made current even when the name is already cached, because callers go on to
    // issue GL calls with it.
    if (m_kind == TextureKind::Staging || !m_device->makeCurrent())
        return 0;
    if (m_framebuffer)
        return m_framebuffer;
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        glDeleteFramebuffers(1, &name);
        return 0;
    }
    // Stored only once complete, so after a failure the next call tries again.
    m_framebuffer = name;
    return m_framebuffer;
}

} // namespace gpu
