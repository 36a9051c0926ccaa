/*
 * Builds a GL sampler object with linear filtering and one wrap mode for its three axes, and hands
 * the name back through the device on destruction. create() needs a context it can make current
 * and returns null when GL reports an error.
 */
#include "platform/gpu/gpusampler.h"

#include "platform/gpu/gpudevice.h"

#include <epoxy/gl.h>

namespace gpu {

std::shared_ptr<Sampler> Sampler::create(const std::shared_ptr<Device> &device, AddressMode mode, HRESULT *result)
{
    if (!device || !device->makeCurrent()) {
        if (result)
            *result = E_FAIL;
        return nullptr;
    }
    std::shared_ptr<Sampler> sampler(new Sampler);
    // Set before the name is generated: if GL reports an error below, the destructor runs on
    // return and needs the device to release the name.
    sampler->m_device = device;
    sampler->m_mode = mode;
    glGenSamplers(1, &sampler->m_name);
    const GLuint name = sampler->m_name;
    // Every texture has a single level, so linear filtering within it is the whole filter.
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Mirrored, coordinate 1.25 samples at 0.75; otherwise it reads the border colour set below.
    const GLint wrap = mode == AddressMode::Mirror ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_BORDER;
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap);
    const GLfloat transparentBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, transparentBlack);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, 0.0f);
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, 1000.0f);
    const bool ok = name != 0 && glGetError() == GL_NO_ERROR;
    if (result)
        *result = ok ? S_OK : E_FAIL;
    return ok ? sampler : nullptr;
}

Sampler::~Sampler()
{
    if (m_name)
        m_device->releaseName(Device::ObjectKind::Sampler, m_name);
}

} // namespace gpu
