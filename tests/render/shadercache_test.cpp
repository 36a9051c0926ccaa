// Resource names of shader ids, what the cache keeps, and how shader failures are reported.

#include "platform/gpu/gpu.h"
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
    EXPECT_EQ(shadercache::resourceName("bf42df94"), ":/bf42df94.shader");
}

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
    EXPECT_EQ(notFound, HRESULT(0x80070490u));
    for (const char *id :
         {"bf42df943dcd47dea33b6da0a0c00b8c", "directionalblur.hlsl", "{00000000-0000-0000-0000-000000000000}"}) {
        std::shared_ptr<gpu::Shader> shader;
        EXPECT_EQ(cache.shader(id, shader), notFound) << id;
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
    const QString broken = dir.filePath("broken.shader");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = undefinedName; }\n");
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
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        std::shared_ptr<gpu::Shader> shader;
        const QString path = ":/" + name;
        const HRESULT hr = name == "Vertex.shader" ? createVertexShaderFromResource(gl.device(), path, shader)
                                                   : createPixelShaderFromResource(gl.device(), path, shader);
        EXPECT_EQ(hr, S_OK) << name.toStdString();
        if (name == "Vertex.shader")
            continue;
        // Linked with the vertex stage and drawn once, with zero constants and no inputs.
        const QByteArray zeros(256, '\0');
        const QString id = name.left(name.size() - int(strlen(".shader")));
        EXPECT_FALSE(gl.render(id, {}, zeros.constData(), zeros.size(), QSize(4, 4)).isNull()) << name.toStdString();
    }
}
