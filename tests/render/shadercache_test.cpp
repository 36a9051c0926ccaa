// Resource names of shader ids, what the cache keeps, and how shader failures are reported.

#include "platform/gpu/gpu.h"
#include "platform/gpu/gpubuffer.h"
#include "render/shadercache.h"
#include "render/shaderloader.h"
#include "tests/support/glcontext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>

TEST(ShaderCache, ResourceNameDropsBracesAndDashesAndKeepsCase)
{
    EXPECT_EQ(shadercache::resourceName("{4DA720E8-C890-4057-B409-66C0399255CE}"),
              ":/4DA720E8C8904057B40966C0399255CE.shader");
    EXPECT_EQ(shadercache::resourceName("4DA720E8C8904057B40966C0399255CE"),
              ":/4DA720E8C8904057B40966C0399255CE.shader");
    // A short lower-case id passes through as it is: nothing is padded, checked for length or
    // changed to upper case.
    EXPECT_EQ(shadercache::resourceName("bf42df94"), ":/bf42df94.shader");
}

// The cache is keyed by the id as the caller spells it, not by the resource name it leads to. Two
// spellings of one id therefore give two shader objects, while repeating a spelling returns the
// same object and adds no entry.
TEST(ShaderCache, BracedAndBareIdsLoadOneResourceAsTwoEntries)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    shadercache cache(gl.device());
    std::shared_ptr<gpu::Shader> braced;
    std::shared_ptr<gpu::Shader> bare;
    ASSERT_EQ(cache.shader("{BF42DF94-3DCD-47DE-A33B-6DA0A0C00B8C}", braced), S_OK);
    ASSERT_EQ(cache.shader("BF42DF943DCD47DEA33B6DA0A0C00B8C", bare), S_OK);
    EXPECT_EQ(cache.size(), 2);
    EXPECT_NE(braced, bare);
    std::shared_ptr<gpu::Shader> again;
    ASSERT_EQ(cache.shader("BF42DF943DCD47DEA33B6DA0A0C00B8C", again), S_OK);
    EXPECT_EQ(again, bare);
    EXPECT_EQ(cache.size(), 2);
}

TEST(ShaderCache, MissingShadersFailEveryTimeAndAreNotCached)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    shadercache cache(gl.device());
    const HRESULT notFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    // The macro sets the failure bit and the Win32 facility 7 over the error code: 1168 is 0x490,
    // which gives 0x80070490.
    EXPECT_EQ(notFound, HRESULT(0x80070490u));
    // The first id is the lower-case spelling of one that loads in the test above; since the name
    // keeps its case, it finds nothing.
    for (const char *id :
         {"bf42df943dcd47dea33b6da0a0c00b8c", "directionalblur.hlsl", "{00000000-0000-0000-0000-000000000000}"}) {
        std::shared_ptr<gpu::Shader> shader;
        EXPECT_EQ(cache.shader(id, shader), notFound) << id;
        // The second request shows that a failure leaves nothing behind that a later call could
        // mistake for a shader.
        EXPECT_EQ(cache.shader(id, shader), notFound) << id;
        EXPECT_EQ(shader, nullptr);
    }
    EXPECT_EQ(cache.size(), 0);
}

TEST(ShaderLoader, RejectedSourceFailsWithoutAShader)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    QTemporaryDir dir;
    // The loader takes a plain file path as well as a resource path, which lets the test supply a
    // source of its own.
    const QString broken = dir.filePath("broken.shader");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The source is readable but uses a name that is never declared, so it fails in compilation.
    // That is reported as E_INVALIDARG, apart from the not-found code of an absent file below.
    file.write("#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = undefinedName; }\n");
    // Closing writes out the buffered text; without it the loader could read an empty or partial
    // file.
    file.close();
    std::shared_ptr<gpu::Shader> shader;
    EXPECT_EQ(createPixelShaderFromResource(gl.device(), broken, shader), E_INVALIDARG);
    EXPECT_EQ(shader, nullptr);
    QByteArray blob;
    EXPECT_EQ(loadShaderBlob(dir.filePath("absent.shader"), blob), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
}

TEST(ShaderLoader, EveryShippedShaderCompiles)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    QDir resources(":/");
    const QStringList names = resources.entryList({"*.shader"}, QDir::Files);
    // With no names the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        std::shared_ptr<gpu::Shader> shader;
        const QString path = ":/" + name;
        // The vertex shader is the one resource compiled for the other stage, and it is skipped
        // below because it cannot be drawn as a pixel shader.
        const HRESULT hr = name == "Vertex.shader" ? createVertexShaderFromResource(gl.device(), path, shader)
                                                   : createPixelShaderFromResource(gl.device(), path, shader);
        EXPECT_EQ(hr, S_OK) << name.toStdString();
        if (name == "Vertex.shader")
            continue;
        // Linked with the vertex stage and drawn once, with zero constants and no inputs.
        const QByteArray zeros(256, '\0');
        // Cutting off the seven characters of the extension leaves the id from which
        // resourceName() builds the same path again: "bf42df94.shader" gives "bf42df94".
        const QString id = name.left(name.size() - int(strlen(".shader")));
        // A shader can compile alone and still not fit the outputs of the vertex stage; that only
        // shows once both are linked, so a draw is needed too.
        EXPECT_FALSE(gl.render(id, {}, zeros.constData(), zeros.size(), QSize(4, 4)).isNull()) << name.toStdString();
    }
}

namespace {

// Draws one shader of the cache, as written or bottom-up, over a new target of the inputs' size.
QImage drawVariant(kvtest::GlContext &gl, const QString &id, shadercache::Variant variant,
                   std::initializer_list<gpu::Texture *> inputs, const QByteArray &constants, const QSize &size,
                   HRESULT &result)
{
    std::shared_ptr<gpu::Shader> shader;
    // The result is passed on unchanged, so a caller can tell a refused variant (E_NOTIMPL) from a
    // real failure. Each failure returns a null image at once, with the code in result.
    result = gl.engine()->shaderCache()->shader(id, shader, variant);
    if (FAILED(result))
        return QImage();
    auto target = gl.createTarget(size);
    gl.engine()->setPixelShader(shader.get());
    gl.engine()->setPixelResources(inputs.begin(), int(inputs.size()), 0);
    std::shared_ptr<gpu::Buffer> buffer;
    result = gl.engine()->updateConstantBuffer(constants.constData(), constants.size(), buffer);
    if (FAILED(result))
        return QImage();
    gpu::Buffer *buffers[] = {buffer.get()};
    gl.engine()->setPixelConstantBuffers(buffers, 1, 0);
    result = gl.engine()->draw(target.get(), true);
    // Slot 0 is emptied before the local reference to the buffer ends, and before the result is
    // looked at, so a failed draw does not leave the buffer bound for the next shader either.
    gpu::Buffer *none[] = {nullptr};
    gl.engine()->setPixelConstantBuffers(none, 1, 0);
    return FAILED(result) ? QImage() : gl.readBack(target.get());
}

// Each channel varies with the position, so a turned or shifted picture differs from the right
// one. With seed 3, pixel (1, 1) is red 7 + 3 = 10, green 11 + 3 = 14 and blue 1 + 15 = 16. Alpha
// is 255 throughout, so the premultiplied format needs no conversion.
QImage patternPicture(const QSize &size, int seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7 + seed) % 256, (y * 11 + x * 3) % 256, (x * y + seed * 5) % 256, 255));
    return image;
}

} // namespace

// The bottom-up variant of a shader draws, from inputs turned upside down, the picture the shader
// as written draws from the upright inputs, turned upside down. Every shipped shader gets a variant
// that compiles, or is refused when it reads window positions or texel addresses. The pictures are
// compared for the shaders the title presets' layers draw on composed frames (and the dissolve of
// a title's out-phase); a few others hold thresholds that a difference in the last bit of a
// coordinate tips over on this test's arbitrary constants.
TEST(ShaderCache, BottomUpVariantsDrawTheUprightPictureTurned)
{
    // The lookup below is case-sensitive, so an id here must be spelled exactly like its resource
    // name without the extension.
    const QStringList compared = {
        "12945A118730425ABFE179ACA40E4432", "E4677BB53E0D479DB21858FA172CEA71", "8114C83FDD8147D6B40A2E6B41B10D20",
        "5BB48D54637A4434A78D487520C2FC77", "944897F58A474D91B14D544AEA47E9BA", "9C8590AD785743E19F499E8A961D2E1E",
        "6E8E6437D00F42E2976F70642351D941", "9DA3660AC2EE4A52837E265F1CFD3264", "A6B493751A2849068A30910E6FB84F75",
        "0652B964E4254FE2B19CE05A27C8EC93", "630FFB4E10014A18B03E4B4D10643C54", "D7D80A6ACD3E4390B9F2D2BD30C5061E",
        "30B69EFF4DDE43EB8D9FA8EC32C49E22", "95EDE888DF1D4B5C994A57DD2D0090FC", "0B38993E67A14998AFD3A0B328F3EB54",
        "C34D9C5A61CC423C9BFD2E33D915F554"};
    // The sides are odd and unequal: turned, row y becomes 36 - y, and only the middle row 18
    // stays in place.
    const QSize size(61, 37);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    const QImage first = patternPicture(size, 3);
    const QImage second = patternPicture(size, 101);
    auto upright0 = gl.upload(first);
    auto upright1 = gl.upload(second);
    // Only the vertical direction is mirrored; columns keep their order.
    auto turned0 = gl.upload(first.mirrored(false, true));
    auto turned1 = gl.upload(second.mirrored(false, true));
    // Every vec4 of a block reads (0.1, 0.2, 0.9, 0.8): areas, centres and progress inside the picture.
    QByteArray constants(256, '\0');
    // The 256 bytes hold 64 floats, or 16 vec4s; float 5, for example, gets cycle[1] = 0.2. The
    // values are copied with memcpy because the array stores plain chars.
    const float cycle[] = {0.1f, 0.2f, 0.9f, 0.8f};
    for (int i = 0; i < constants.size() / 4; ++i)
        std::memcpy(constants.data() + 4 * i, &cycle[i % 4], 4);

    const QStringList names = QDir(":/").entryList({"*.shader"}, QDir::Files);
    int drawn = 0;
    for (const QString &name : names) {
        if (name == "Vertex.shader")
            continue;
        const QString id = name.left(name.size() - int(strlen(".shader")));
        QByteArray source;
        ASSERT_EQ(loadShaderBlob(":/" + name, source), S_OK);
        HRESULT hr = S_OK;
        // The bottom-up variant is drawn first for every shader, compared or not, since this call
        // also shows whether the variant exists and compiles.
        const QImage turned =
            drawVariant(gl, id, shadercache::Variant::BottomUp, {turned0.get(), turned1.get()}, constants, size, hr);
        // A refusal is accepted only when the source text names one of the two features that
        // prevent turning; for other shaders it is a failure.
        if (hr == E_NOTIMPL) {
            EXPECT_TRUE(source.contains("gl_FragCoord") || source.contains("texelFetch")) << name.toStdString();
            continue;
        }
        ASSERT_EQ(hr, S_OK) << name.toStdString();
        if (!compared.contains(id))
            continue;
        const QImage upright =
            drawVariant(gl, id, shadercache::Variant::AsWritten, {upright0.get(), upright1.get()}, constants, size, hr);
        ASSERT_EQ(hr, S_OK) << name.toStdString();
        // The result is turned back before comparing. One level per channel is allowed, because
        // coordinates computed from the other end can round differently.
        EXPECT_LE(kvtest::maxChannelDifference(turned.mirrored(false, true), upright), 1) << name.toStdString();
        ++drawn;
    }
    // A listed shader that was refused or has no resource is never counted, so this check keeps it
    // from being skipped silently.
    EXPECT_EQ(drawn, compared.size());
}

TEST(ShaderCache, BottomUpSourceRefusesWindowPositionsAndKeepsItsOwnEntry)
{
    QByteArray variant;
    EXPECT_EQ(shadercache::bottomUpSource("#version 330 core\nin vec2 uv;\nout vec4 c;\n"
                                          "void main() { c = vec4(gl_FragCoord.y); }\n",
                                          variant),
              E_NOTIMPL);
    // This source reads no window position, unlike the first, but it declares no uv input either,
    // and it is refused with the same code.
    EXPECT_EQ(shadercache::bottomUpSource("#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", variant),
              E_NOTIMPL);

    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    shadercache cache(gl.device());
    std::shared_ptr<gpu::Shader> asWritten;
    std::shared_ptr<gpu::Shader> bottomUp;
    ASSERT_EQ(cache.shader("BF42DF943DCD47DEA33B6DA0A0C00B8C", asWritten), S_OK);
    ASSERT_EQ(cache.shader("BF42DF943DCD47DEA33B6DA0A0C00B8C", bottomUp, shadercache::Variant::BottomUp), S_OK);
    EXPECT_NE(asWritten, bottomUp);
    // The variant is part of the cache key: one id spelled one way gives two entries, so neither
    // variant can be returned in place of the other.
    EXPECT_EQ(cache.size(), 2);
}
