/*
 * Turns shader ids into loaded pixel shaders and remembers the successful ones. A request that
 * misses the cache either compiles the resource as written or first passes its text through
 * bottomUpSource(). That rewrite is purely textual: macros rename the shader's coordinate,
 * sampling function and entry point, and a new main() calls the old one.
 */
#include "render/shadercache.h"

#include "render/shaderloader.h"

#include <QRegularExpression>

namespace {

// Declares the real interpolated input and the sampling wrappers, then renames the shader's own
// "uv", texture() and main() so that its body runs unchanged on the turned coordinates.
const char kBottomUpPrelude[] =
    "in vec2 uv;\n"
    "vec2 kvUprightUv;\n"
    "vec4 kvUprightTexture(sampler2D s, vec2 c) { return texture(s, vec2(c.x, 1.0 - c.y)); }\n"
    "vec4 kvUprightTexture(sampler2D s, vec2 c, float bias)\n"
    "{\n"
    "    return texture(s, vec2(c.x, 1.0 - c.y), bias);\n"
    "}\n"
    "#define uv kvUprightUv\n"
    "#define texture kvUprightTexture\n"
    "#define main kvUprightMain\n"
    "#line 2\n";

// The names are undefined first so that this main() is the real entry point and reads the real
// input. With uv.y = 0.25 the body sees 0.75, and a sample it takes at 0.75 is turned back to
// 0.25.
const char kBottomUpMain[] = "\n#undef main\n"
                             "#undef texture\n"
                             "#undef uv\n"
                             "void main()\n"
                             "{\n"
                             "    kvUprightUv = vec2(uv.x, 1.0 - uv.y);\n"
                             "    kvUprightMain();\n"
                             "}\n";

// The suffix keeps both variants of one id apart in the same hash.
QString variantKey(const QString &id, shadercache::Variant variant)
{
    return variant == shadercache::Variant::BottomUp ? id + QStringLiteral("#bottom-up") : id;
}

} // namespace

shadercache::shadercache(const std::shared_ptr<gpu::Device> &device)
    : m_device(device)
{
}

shadercache::~shadercache() = default;

QString shadercache::resourceName(const QString &id)
{
    QString bare = id;
    bare.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    return QStringLiteral(":/") + bare + QStringLiteral(".shader");
}

HRESULT shadercache::bottomUpSource(const QByteArray &source, QByteArray &variant)
{
    const QString text = QString::fromUtf8(source);
    // Plain texture() passes, because the pattern asks for one of the listed endings after that
    // word. The search covers the whole text, so a listed name inside a comment also refuses the
    // shader.
    static const QRegularExpression windowBound(
        QStringLiteral("\\b(gl_FragCoord|texelFetch\\w*|dFdx|dFdy|fwidth|texture(Lod|Offset|Grad|Proj)\\w*)\\b"));
    if (text.contains(windowBound))
        return E_NOTIMPL;
    static const QRegularExpression input(QStringLiteral("\\bin\\s+vec2\\s+uv\\s*;"));
    const QRegularExpressionMatch declared = input.match(text);
    // Exactly one declaration is accepted: the second search starts where the first match ended. A
    // further one would survive the blanking and, renamed by the macro, clash with the prelude's
    // kvUprightUv.
    if (!declared.hasMatch() || input.match(text, declared.capturedEnd()).hasMatch())
        return E_NOTIMPL;

    QString body = text;
    // Blanked, not removed, so that the compiler's line numbers stay those of the file.
    body.replace(declared.capturedStart(), declared.capturedLength(),
                 QString(declared.capturedLength(), QLatin1Char(' ')));
    // GLSL wants #version ahead of other code, so that line is split off and the prelude goes
    // after it. A source without one gets 330 core.
    QString versionLine = QStringLiteral("#version 330 core\n");
    if (body.startsWith(QLatin1String("#version"))) {
        const int end = body.indexOf(QLatin1Char('\n'));
        versionLine = end < 0 ? body + QLatin1Char('\n') : body.left(end + 1);
        body = end < 0 ? QString() : body.mid(end + 1);
    }
    variant = versionLine.toUtf8() + kBottomUpPrelude + body.toUtf8() + kBottomUpMain;
    return S_OK;
}

HRESULT shadercache::shader(const QString &id, std::shared_ptr<gpu::Shader> &shader, Variant variant)
{
    const QString key = variantKey(id, variant);
    const auto cached = m_shaders.constFind(key);
    if (cached != m_shaders.constEnd()) {
        shader = cached.value();
        return S_OK;
    }
    // Loaded into a local, so a failure leaves the caller's pointer as it was.
    std::shared_ptr<gpu::Shader> loaded;
    HRESULT hr = S_OK;
    if (variant == Variant::AsWritten) {
        hr = createPixelShaderFromResource(m_device, resourceName(id), loaded);
    } else {
        QByteArray source;
        hr = loadShaderBlob(resourceName(id), source);
        QByteArray turned;
        // A refusal goes back to the caller as E_NOTIMPL and is not cached, so the next request
        // reads and checks the source again.
        if (SUCCEEDED(hr))
            hr = bottomUpSource(source, turned);
        if (SUCCEEDED(hr))
            hr = createPixelShaderFromSource(m_device, resourceName(id), turned, loaded);
    }
    if (FAILED(hr))
        return hr;
    // The hash takes its own shared reference before the local one is moved out to the caller.
    m_shaders.insert(key, loaded);
    shader = std::move(loaded);
    return S_OK;
}
