/*
 * Turns recorded pipeline state into OpenGL draws on one EGL context. The setters store shared
 * references in Private; drawIndexed() then makes the context current, finds or links a program
 * for the shader pair, applies the bindings and draws. makeCurrent() also deletes the GL names
 * that releaseName() queued while the context was not current. Uniform slots and texture units
 * follow a fixed numbering that program() writes into each linked program and applyBindings()
 * fills, so the two must change together.
 */
#include "platform/gpu/gpudevice.h"

#include "platform/gpu/gpubuffer.h"
#include "platform/gpu/gpudisplay.h"
#include "platform/gpu/gpusampler.h"
#include "platform/gpu/gpushader.h"
#include "platform/gpu/gputexture.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <QDebug>
#include <QRegularExpression>

#include <cmath>

namespace gpu {

namespace {

// Restores the calling thread's current context when a scope that switched contexts ends.
class CurrentContextGuard
{
public:
    // The surfaces are saved with the context, since the caller's context may be bound to a window
    // that must come back with it.
    CurrentContextGuard()
        : m_display(eglGetCurrentDisplay())
        , m_draw(eglGetCurrentSurface(EGL_DRAW))
        , m_read(eglGetCurrentSurface(EGL_READ))
        , m_context(eglGetCurrentContext())
    {
    }
    ~CurrentContextGuard()
    {
        if (eglGetCurrentContext() == m_context)
            return;
        if (m_context != EGL_NO_CONTEXT) {
            eglMakeCurrent(m_display, m_draw, m_read, m_context);
        } else if (Display *display = Display::instance()) {
            // With no context at the start, m_display holds EGL_NO_DISPLAY, so the release has to
            // go through the process display.
            eglMakeCurrent(display->eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    }

private:
    EGLDisplay m_display;
    EGLSurface m_draw;
    EGLSurface m_read;
    EGLContext m_context;
};

// Texture slot N sampled with sampler slot M is texture unit 2N + M, so a shader may read one
// texture through either sampler (the transitions read both inputs through the mirror sampler).
int textureUnit(int textureSlot, int samplerSlot)
{
    // With two sampler slots, texture 3 through sampler 1 is 3 * 2 + 1 = unit 7, the highest of
    // the eight units in use.
    return textureSlot * MaxSamplerSlots + samplerSlot;
}

// A context stays current to a thread that ends while holding it, and no other thread could ever
// use it again: each thread that made a context current releases it when it ends.
class ThreadReleaser
{
public:
    void arm() { m_armed = true; }
    ~ThreadReleaser()
    {
        // Threads that never made a Device current skip the EGL calls.
        if (!m_armed)
            return;
        if (eglGetCurrentContext() != EGL_NO_CONTEXT)
            eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglReleaseThread();
    }

private:
    bool m_armed = false;
};

ThreadReleaser &threadReleaser()
{
    // Built on a thread's first call and destroyed when that thread exits, which is the moment the
    // release must run.
    static thread_local ThreadReleaser releaser;
    return releaser;
}

bool isSamplerType(GLenum type)
{
    return type == GL_SAMPLER_2D;
}

} // namespace

// The bindings are owning references. A bound Buffer in turn owns its Device, so the two keep each
// other alive until the binding is replaced or clearState() runs.
struct Device::Private
{
    struct LinkedProgram
    {
        GLuint name = 0;
        // GL reports -1 for a uniform that is not active in the program; drawIndexed() then skips
        // the viewport upload.
        GLint viewportLocation = -1;
    };

    std::shared_ptr<Shader> vertexShader;
    std::shared_ptr<Shader> pixelShader;
    std::shared_ptr<Texture> textures[MaxTextureSlots];
    std::shared_ptr<Sampler> samplers[MaxSamplerSlots];
    // Indexed by UniformSlot, whose values double as the GL binding points.
    std::shared_ptr<Buffer> uniforms[2];
    std::shared_ptr<Buffer> vertices;
    std::shared_ptr<Buffer> indices;
    std::vector<VertexAttribute> attributes;
    int stride = 0;
    std::shared_ptr<Texture> target;
    GLuint vertexArray = 0;
    // Keyed by vertex shader serial, then pixel shader serial. deleteName() drops the entries of a
    // shader when its name is deleted.
    QHash<QPair<quint64, quint64>, LinkedProgram> programs;
};

std::shared_ptr<Device> Device::create(HRESULT *result, const Device *shareWith)
{
    std::shared_ptr<Device> device(new Device);
    device->d = std::make_unique<Private>();
    const HRESULT hr = device->initialise(shareWith);
    if (result)
        *result = hr;
    // The only reference ends with this return, so ~Device() destroys whatever context
    // initialise() had already made.
    if (FAILED(hr))
        return nullptr;
    return device;
}

HRESULT Device::initialise(const Device *shareWith)
{
    Display *display = Display::instance();
    if (!display)
        return E_FAIL;
    // Puts the caller's context back on every return path, so a new device is not current when
    // create() returns.
    CurrentContextGuard guard;
    // The bound API is per-thread state in EGL. Display may have bound OpenGL on another thread,
    // so it is bound again before the context is created.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext share = shareWith ? shareWith->m_context : EGL_NO_CONTEXT;
    m_context = eglCreateContext(display->eglDisplay(), display->eglConfig(), share, attributes);
    if (m_context == EGL_NO_CONTEXT) {
        m_context = nullptr;
        return E_FAIL;
    }
    if (!eglMakeCurrent(display->eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_context))
        return E_FAIL;
    threadReleaser().arm();

    glGetIntegerv(GL_MAJOR_VERSION, &m_major);
    glGetIntegerv(GL_MINOR_VERSION, &m_minor);
    m_renderer = QString::fromLatin1(reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    m_vendor = QString::fromLatin1(reinterpret_cast<const char *>(glGetString(GL_VENDOR)));
    m_version = QString::fromLatin1(reinterpret_cast<const char *>(glGetString(GL_VERSION)));
    GLint extensionCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensionCount);
    for (GLint i = 0; i < extensionCount; ++i) {
        m_extensions += ' ';
        m_extensions += reinterpret_cast<const char *>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    }
    // Each name now has a space on both sides, which hasExtension() relies on.
    m_extensions += ' ';
    static const QRegularExpression software(QStringLiteral("llvmpipe|softpipe|swrast|software"),
                                             QRegularExpression::CaseInsensitiveOption);
    m_driverKind = software.match(m_renderer).hasMatch() ? DriverKind::Software : DriverKind::Hardware;
    // Version 3.2 gives 32 and is refused; 3.3 gives 33 and 4.1 gives 41.
    if (m_major * 10 + m_minor < 33)
        return E_FAIL;

    // A core profile has no default vertex array object, so the attribute and index setup in
    // applyBindings() needs this one.
    glGenVertexArrays(1, &d->vertexArray);
    // Fixed rasteriser state: solid fill, no depth, back faces culled (front faces are
    // counter-clockwise once y is negated, see gpu.h), no clipping in depth, exact colours.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_MULTISAMPLE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_CLAMP);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

Device::~Device()
{
    Display *display = Display::instance();
    if (!m_context || !display)
        return;
    {
        CurrentContextGuard guard;
        if (makeCurrent()) {
            drainGraveyard();
            for (const auto &program : qAsConst(d->programs))
                glDeleteProgram(program.name);
            if (d->vertexArray)
                glDeleteVertexArrays(1, &d->vertexArray);
            glFlush();
        }
    }
    // EGL puts off destroying a context that is still current, so it is unbound first. If it was
    // current on entry, the guard above has left it in place.
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(display->eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display->eglDisplay(), m_context);
}

bool Device::makeCurrent()
{
    if (!m_context)
        return false;
    if (eglGetCurrentContext() != m_context) {
        Display *display = Display::instance();
        if (!eglMakeCurrent(display->eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
            qWarning("gpu: the context could not be made current (is it current on another thread?)");
            return false;
        }
        threadReleaser().arm();
    }
    // Checked even when the context was already current, because another thread may have queued
    // names since. The atomic flag spares the mutex when nothing is waiting.
    if (m_graveyardPending.load(std::memory_order_acquire))
        drainGraveyard();
    return true;
}

void Device::doneCurrent()
{
    // Another context that happens to be current is left alone.
    if (isCurrent())
        eglMakeCurrent(Display::instance()->eglDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool Device::isCurrent() const
{
    return m_context && eglGetCurrentContext() == m_context;
}

bool Device::hasExtension(const char *name) const
{
    // The padding forces whole-word matches: a query for "GL_EXT_a" does not match "GL_EXT_a_b".
    const QByteArray word = QByteArray(" ") + name + ' ';
    return m_extensions.contains(word);
}

void Device::setVertexShader(Shader *shader)
{
    // shared_from_this() needs an object already owned by a shared_ptr; this holds for the other
    // setters too.
    d->vertexShader = shader ? shader->shared_from_this() : nullptr;
}

void Device::setPixelShader(Shader *shader)
{
    d->pixelShader = shader ? shader->shared_from_this() : nullptr;
}

Shader *Device::pixelShader() const
{
    return d->pixelShader.get();
}

void Device::setTexture(int slot, Texture *texture)
{
    // A slot out of range is ignored without an error.
    if (slot >= 0 && slot < MaxTextureSlots)
        d->textures[slot] = texture ? texture->shared_from_this() : nullptr;
}

void Device::setSampler(int slot, Sampler *sampler)
{
    if (slot >= 0 && slot < MaxSamplerSlots)
        d->samplers[slot] = sampler ? sampler->shared_from_this() : nullptr;
}

void Device::setUniformBuffer(UniformSlot slot, Buffer *buffer)
{
    d->uniforms[int(slot)] = buffer ? buffer->shared_from_this() : nullptr;
}

void Device::setVertexInput(Buffer *vertices, int strideBytes, const std::vector<VertexAttribute> &attributes,
                            Buffer *indices)
{
    d->vertices = vertices ? vertices->shared_from_this() : nullptr;
    d->indices = indices ? indices->shared_from_this() : nullptr;
    d->stride = strideBytes;
    d->attributes = attributes;
}

HRESULT Device::setRenderTarget(Texture *target)
{
    if (target && (!target->canRender() || target->device() != this)) {
        // The previous target is dropped as well, so a draw after a refused target fails instead
        // of landing in the old texture.
        d->target.reset();
        return E_INVALIDARG;
    }
    d->target = target ? target->shared_from_this() : nullptr;
    return S_OK;
}

Texture *Device::renderTarget() const
{
    return d->target.get();
}

HRESULT Device::clear(Texture *target, float red, float green, float blue, float alpha)
{
    if (!target || !target->canRender() || target->device() != this)
        return E_INVALIDARG;
    if (!makeCurrent())
        return E_FAIL;
    const GLuint framebuffer = target->framebuffer();
    if (!framebuffer)
        return E_FAIL;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // Scissoring limits glClear(), and drawIndexed() leaves it enabled; without this only the last
    // viewport would be filled.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    return S_OK;
}

// Needs the context to be current. A missing shader or a failed link yields 0 with E_FAIL.
// Failures are not cached, so the next draw with the same pair links again.
unsigned Device::program(HRESULT &result)
{
    result = E_FAIL;
    if (!d->vertexShader || !d->pixelShader)
        return 0;
    const QPair<quint64, quint64> key(d->vertexShader->serial(), d->pixelShader->serial());
    auto found = d->programs.constFind(key);
    if (found != d->programs.constEnd()) {
        result = S_OK;
        return found->name;
    }
    const GLuint name = glCreateProgram();
    glAttachShader(name, d->vertexShader->glName());
    glAttachShader(name, d->pixelShader->glName());
    glLinkProgram(name);
    // A linked program no longer needs its shader objects. Once detached, they can be freed while
    // the program lives on.
    glDetachShader(name, d->vertexShader->glName());
    glDetachShader(name, d->pixelShader->glName());
    GLint linked = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
        QByteArray log(qMax(length, 1), '\0');
        glGetProgramInfoLog(name, length, nullptr, log.data());
        qWarning().noquote() << "gpu: a vertex and a pixel shader do not link:" << log.constData();
        glDeleteProgram(name);
        return 0;
    }

    GLint blocks = 0;
    glGetProgramiv(name, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint i = 0; i < blocks; ++i) {
        char blockName[128] = {};
        glGetActiveUniformBlockName(name, GLuint(i), sizeof blockName, nullptr, blockName);
        // Blocks are told apart by name alone: MatrixBuffer gets binding 0 and any other block
        // gets binding 1.
        const bool vertexBlock = qstrcmp(blockName, "MatrixBuffer") == 0;
        glUniformBlockBinding(name, GLuint(i), GLuint(vertexBlock ? UniformSlot::Vertex : UniformSlot::Pixel));
    }

    static const QRegularExpression samplerName(QStringLiteral("^t(\\d)(?:_s(\\d))?$"));
    // glUniform1i() writes to the program in use, so this must come before the sampler units are
    // assigned.
    glUseProgram(name);
    GLint uniforms = 0;
    glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        char uniformName[128] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(name, GLuint(i), sizeof uniformName, nullptr, &size, &type, uniformName);
        if (!isSamplerType(type))
            continue;
        const auto match = samplerName.match(QLatin1String(uniformName));
        const int texture = match.hasMatch() ? match.captured(1).toInt() : -1;
        // The sampler suffix is optional. For t2 the last captured group is 1, so sampler 0 is
        // taken, giving unit 4; t2_s1 gives unit 5.
        const int sampler = match.hasMatch() && match.lastCapturedIndex() >= 2 ? match.captured(2).toInt() : 0;
        if (texture < 0 || texture >= MaxTextureSlots || sampler >= MaxSamplerSlots) {
            // The uniform keeps its initial value, unit 0, and the program is still cached and
            // used.
            qWarning() << "gpu: sampler uniform" << uniformName << "is not named tN or tN_sM";
            continue;
        }
        glUniform1i(glGetUniformLocation(name, uniformName), textureUnit(texture, sampler));
    }
    Private::LinkedProgram linkedProgram;
    linkedProgram.name = name;
    linkedProgram.viewportLocation = glGetUniformLocation(name, "kv_viewport");
    d->programs.insert(key, linkedProgram);
    result = S_OK;
    return name;
}

void Device::applyBindings(unsigned program)
{
    glUseProgram(program);
    for (int t = 0; t < MaxTextureSlots; ++t) {
        Texture *texture = d->textures[t].get();
        // A texture cannot be read while it is being drawn into; it reads as unbound instead.
        const bool usable = texture && texture->canSample() && texture != d->target.get();
        for (int s = 0; s < MaxSamplerSlots; ++s) {
            const int unit = textureUnit(t, s);
            // Empty slots are written too, with name 0, so nothing bound for an earlier draw
            // remains readable.
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, usable ? texture->glTexture() : 0);
            glBindSampler(GLuint(unit), d->samplers[s] ? d->samplers[s]->glName() : 0);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    for (int slot = 0; slot < 2; ++slot)
        glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(slot), d->uniforms[slot] ? d->uniforms[slot]->glName() : 0);

    // The order matters: attribute pointers and the index buffer are recorded in the bound vertex
    // array object, and glVertexAttribPointer() captures whichever GL_ARRAY_BUFFER is bound at
    // that moment.
    glBindVertexArray(d->vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, d->vertices ? d->vertices->glName() : 0);
    // Clears the previous layout, which the vertex array object remembers. Attribute locations
    // must stay within 0 to 3, the range reset here.
    for (GLuint location = 0; location < 4; ++location)
        glDisableVertexAttribArray(location);
    for (const VertexAttribute &attribute : d->attributes) {
        glEnableVertexAttribArray(GLuint(attribute.location));
        glVertexAttribPointer(GLuint(attribute.location), attribute.components, GL_FLOAT, GL_FALSE, d->stride,
                              reinterpret_cast<const void *>(quintptr(attribute.offsetBytes)));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->indices ? d->indices->glName() : 0);
}

// indexCount counts indices, not triangles: two triangles take 6. The render target, both shaders,
// and the vertex and index buffers must be set beforehand, or the result is E_FAIL.
HRESULT Device::drawIndexed(int indexCount)
{
    if (!makeCurrent())
        return E_FAIL;
    Texture *target = d->target.get();
    if (!target || !d->vertices || !d->indices)
        return E_FAIL;
    HRESULT hr = E_FAIL;
    const GLuint linked = program(hr);
    if (FAILED(hr))
        return hr;
    const GLuint framebuffer = target->framebuffer();
    if (!framebuffer)
        return E_FAIL;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);

    // The viewport is emulated on a whole-target GL viewport (fractional rectangles, see gpu.h).
    const double width = target->width();
    const double height = target->height();
    // An unset viewport means the whole target. isNull() is true only when width and height are
    // both zero.
    const QRectF viewport = m_viewport.isNull() ? QRectF(0, 0, width, height) : m_viewport;
    glViewport(0, 0, target->width(), target->height());
    applyBindings(linked);
    // program() has just succeeded, so both shaders are set and the entry exists.
    const GLint viewportLocation =
        d->programs.value(qMakePair(d->vertexShader->serial(), d->pixelShader->serial())).viewportLocation;
    if (viewportLocation >= 0) {
        // Passes scale in the first two values and offset in the last two, in clip units. On a
        // target 200 wide, x = 50 with width 100 gives scale 0.5 and offset (100 + 100) / 200 - 1
        // = 0, so -1..1 becomes -0.5..0.5, which is pixels 50 to 150. The y offset has the
        // opposite sign because the viewport is measured from the top.
        glUniform4f(viewportLocation, float(viewport.width() / width), float(viewport.height() / height),
                    float((2.0 * viewport.x() + viewport.width()) / width - 1.0),
                    float(1.0 - (2.0 * viewport.y() + viewport.height()) / height));
    }
    // Pixels whose centres lie inside the viewport rectangle.
    const auto edge = [](double position, double limit) { return int(qBound(0.0, std::ceil(position - 0.5), limit)); };
    // The left edge is inclusive and the right one exclusive. From 10.5 to 20.5 gives 10 and 20:
    // pixel 10, centred on 10.5, is drawn and pixel 20 is not. Viewports sharing an edge therefore
    // neither overlap nor leave a gap.
    const int left = edge(viewport.left(), width);
    const int right = edge(viewport.left() + viewport.width(), width);
    const int top = edge(viewport.top(), height);
    const int bottom = edge(viewport.top() + viewport.height(), height);
    glEnable(GL_SCISSOR_TEST);
    // top is passed unflipped, so viewport row 0 is framebuffer row 0. The clamp to zero matters
    // because glScissor() rejects negative sizes.
    glScissor(left, top, qMax(0, right - left), qMax(0, bottom - top));

    if (m_blend == BlendMode::PremultipliedOver) {
        glEnable(GL_BLEND);
        // Source colour is already multiplied by its alpha, hence the factor GL_ONE. White at half
        // opacity, stored as 0.5 with alpha 0.5, over opaque black gives colour 0.5 and alpha 0.5
        // + 1 * 0.5 = 1.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
    } else {
        glDisable(GL_BLEND);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The null pointer is a byte offset into the bound index buffer, so drawing starts at its
    // first index.
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    return glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
}

void Device::clearState()
{
    d->vertexShader.reset();
    d->pixelShader.reset();
    for (auto &texture : d->textures)
        texture.reset();
    for (auto &sampler : d->samplers)
        sampler.reset();
    for (auto &uniform : d->uniforms)
        uniform.reset();
    d->vertices.reset();
    d->indices.reset();
    d->attributes.clear();
    d->stride = 0;
    d->target.reset();
    m_blend = BlendMode::Opaque;
    m_viewport = QRectF();
}

void Device::flush()
{
    if (makeCurrent())
        glFlush();
}

void Device::finish()
{
    if (makeCurrent())
        glFinish();
}

std::uint64_t Device::nextSerial()
{
    // Process-wide, so that program keys stay unique across devices that share objects.
    static std::atomic<std::uint64_t> serial{0};
    // The first value is 1, so 0, the default serial of releaseName(), is never handed out.
    return ++serial;
}

void Device::releaseName(ObjectKind kind, unsigned name, std::uint64_t serial)
{
    const DeadName dead{kind, name, serial};
    // Deleting needs this device's context, and framebuffer names are not even shared between
    // contexts. On any other thread the name waits for makeCurrent().
    if (isCurrent()) {
        deleteName(dead);
        return;
    }
    std::lock_guard<std::mutex> lock(m_graveyardMutex);
    m_graveyard.push_back(dead);
    m_graveyardPending.store(true, std::memory_order_release);
}

void Device::drainGraveyard()
{
    std::vector<DeadName> graveyard;
    {
        // The list is taken and the flag cleared under one lock, so a name queued just afterwards
        // sets the flag again and is not lost. The GL calls then run without holding the mutex.
        std::lock_guard<std::mutex> lock(m_graveyardMutex);
        graveyard.swap(m_graveyard);
        m_graveyardPending.store(false, std::memory_order_release);
    }
    for (const DeadName &dead : graveyard)
        deleteName(dead);
}

void Device::deleteName(const DeadName &dead)
{
    GLuint name = dead.name;
    switch (dead.kind) {
    case ObjectKind::Texture:
        glDeleteTextures(1, &name);
        break;
    case ObjectKind::Framebuffer:
        glDeleteFramebuffers(1, &name);
        break;
    case ObjectKind::Buffer:
        glDeleteBuffers(1, &name);
        break;
    case ObjectKind::Sampler:
        glDeleteSamplers(1, &name);
        break;
    case ObjectKind::Shader:
        // Programs linked from this shader, as either stage, can no longer be looked up once it is
        // gone, so they go with it. erase() returns the next entry, which is why only the other
        // branch advances.
        for (auto it = d->programs.begin(); it != d->programs.end();) {
            if (it.key().first == dead.serial || it.key().second == dead.serial) {
                glDeleteProgram(it->name);
                it = d->programs.erase(it);
            } else {
                ++it;
            }
        }
        glDeleteShader(name);
        break;
    }
}

} // namespace gpu
