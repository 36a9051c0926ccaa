/*
 * Creates, fills and frees one GL buffer object. create() makes the device current, generates the
 * name and hands the first fill to update(), which can replace the contents later. Each Buffer
 * shares ownership of its Device, because the destructor needs it to release the name.
 */
#include "platform/gpu/gpubuffer.h"

#include "platform/gpu/gpudevice.h"

#include <epoxy/gl.h>

namespace gpu {

namespace {
GLenum bindingPoint(BufferKind kind)
{
    switch (kind) {
    case BufferKind::Vertex:
        return GL_ARRAY_BUFFER;
    case BufferKind::Index:
        return GL_ELEMENT_ARRAY_BUFFER;
    case BufferKind::Uniform:
        break;
    }
    return GL_UNIFORM_BUFFER;
}
} // namespace

std::shared_ptr<Buffer> Buffer::create(const std::shared_ptr<Device> &device, BufferKind kind, const void *data,
                                       int sizeBytes, HRESULT *result)
{
    const auto finish = [result](HRESULT hr, std::shared_ptr<Buffer> buffer) {
        if (result)
            *result = hr;
        return buffer;
    };
    if (sizeBytes <= 0)
        return finish(E_INVALIDARG, nullptr);
    if (!device || !device->makeCurrent())
        return finish(E_FAIL, nullptr);
    // If update() fails below, this last reference goes and the destructor releases the generated
    // name.
    std::shared_ptr<Buffer> buffer(new Buffer);
    buffer->m_device = device;
    buffer->m_kind = kind;
    glGenBuffers(1, &buffer->m_name);
    if (!buffer->m_name)
        return finish(E_FAIL, nullptr);
    const HRESULT hr = buffer->update(data, sizeBytes);
    return finish(hr, SUCCEEDED(hr) ? buffer : nullptr);
}

Buffer::~Buffer()
{
    // A nonzero name implies that m_device is set, since create() assigns the device first. The
    // device need not be current on this thread: the name is then queued for later.
    if (m_name)
        m_device->releaseName(Device::ObjectKind::Buffer, m_name);
}

HRESULT Buffer::update(const void *data, int sizeBytes)
{
    if (sizeBytes <= 0)
        return E_INVALIDARG;
    if (!m_device->makeCurrent())
        return E_FAIL;
    // The index buffer binding belongs to the vertex array object; unbinding it here would strip
    // the quad's indices, so index data goes in through the generic copy binding.
    const GLenum target = m_kind == BufferKind::Index ? GL_COPY_WRITE_BUFFER : bindingPoint(m_kind);
    glBindBuffer(target, m_name);
    // Null data still allocates sizeBytes, with undefined contents.
    glBufferData(target, sizeBytes, data, m_kind == BufferKind::Uniform ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    m_size = sizeBytes;
    return glGetError() == GL_NO_ERROR ? S_OK : E_OUTOFMEMORY;
}

} // namespace gpu
