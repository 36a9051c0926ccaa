/*
 * Compiles one GLSL stage and wraps the resulting GL name in a shared object. Vertex source first
 * passes through withPrelude(), which adds the viewport helper; pixel source goes to the driver
 * unchanged. Only a successful compile produces a Shader, which then owns the name and gives it
 * back through the device, together with its serial, when destroyed.
 */
#include "platform/gpu/gpushader.h"

#include "platform/gpu/gpudevice.h"

#include <epoxy/gl.h>

namespace gpu {

namespace {

// Maps the quad into the viewport rectangle on a whole-target GL viewport and negates y, so that
// clip-space y = +1 lands on memory row 0 (gpu.h). kv_viewport = (scale x, scale y, offset x,
// offset y), set by the device for every draw.
const char *vertexPrelude()
{
    // The offsets are multiplied by p.w so that they come out unscaled after the perspective
    // divide. With kv_viewport = (0.5, 0.5, -0.5, 0.5), the corner (1, 1) at w = 1 becomes x = 0.5
    // - 0.5 = 0 and y = -(0.5 + 0.5) = -1.
    return "uniform vec4 kv_viewport;\n"
           "vec4 kvTargetPosition(vec4 p)\n"
           "{\n"
           "    p.x = p.x * kv_viewport.x + kv_viewport.z * p.w;\n"
           "    p.y = -(p.y * kv_viewport.y + kv_viewport.w * p.w);\n"
           "    return p;\n"
           "}\n";
}

QByteArray withPrelude(const QByteArray &source)
{
    QByteArray versionLine = "#version 330 core\n";
    QByteArray body = source;
    if (source.startsWith("#version")) {
        const int end = source.indexOf('\n');
        versionLine = end < 0 ? source + '\n' : source.left(end + 1);
        body = end < 0 ? QByteArray() : source.mid(end + 1);
    }
    return versionLine + vertexPrelude() + "#line 2\n" + body;
}

} // namespace

std::shared_ptr<Shader> Shader::create(const std::shared_ptr<Device> &device, ShaderStage stage,
                                       const QByteArray &source, HRESULT *result, QString *log)
{
    const auto fail = [result](HRESULT hr) {
        if (result)
            *result = hr;
        return nullptr;
    };
    if (!device || !device->makeCurrent())
        return fail(E_FAIL);
    const QByteArray text = stage == ShaderStage::Vertex ? withPrelude(source) : source;
    const GLuint name = glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (!name)
        return fail(E_FAIL);
    const char *sources[] = {text.constData()};
    const GLint lengths[] = {GLint(text.size())};
    glShaderSource(name, 1, sources, lengths);
    glCompileShader(name);
    GLint compiled = GL_FALSE;
    glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        if (log) {
            GLint length = 0;
            glGetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
            // At least one zero byte, so that an empty log still reads as a terminated string.
            QByteArray message(qMax(length, 1), '\0');
            glGetShaderInfoLog(name, length, nullptr, message.data());
            *log = QString::fromUtf8(message.constData());
        }
        // No Shader owns the name yet, so it is deleted here, while the context is current.
        glDeleteShader(name);
        return fail(E_INVALIDARG);
    }
    std::shared_ptr<Shader> shader(new Shader);
    shader->m_device = device;
    shader->m_stage = stage;
    shader->m_name = name;
    shader->m_serial = Device::nextSerial();
    if (result)
        *result = S_OK;
    return shader;
}

Shader::~Shader()
{
    if (m_name)
        m_device->releaseName(Device::ObjectKind::Shader, m_name, m_serial);
}

} // namespace gpu
