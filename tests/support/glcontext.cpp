/*
 * Sets up a GPU device with a drawing engine on it and carries QImage pictures through them. A
 * picture is uploaded to a texture, a pixel shader draws into a new target, and the target is read
 * back as a QImage. A step that fails gives a null texture or a null image, so a test checks the
 * result instead of an error code. The free functions make a plain picture and compare two
 * pictures.
 */
#include "tests/support/glcontext.h"

#include "render/shadercache.h"

#include <cstdlib>

namespace kvtest {

GlContext::GlContext(const QSize &outputSize)
{
    // Without a device no engine is made either, and the null engine is what isValid() reports and
    // what makes render() return a null image.
    m_device = gpu::Device::create();
    if (m_device)
        m_engine = dxengine::create(m_device, outputSize);
}

GlContext::~GlContext()
{
    m_engine.reset();
    m_device.reset();
}

std::shared_ptr<gpu::Texture> GlContext::upload(const QImage &image) const
{
    if (!m_device || image.isNull())
        return nullptr;
    // The upload hands over raw rows with their stride, so the pixels must first be in the one
    // layout that readBack() also uses.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto texture = gpu::Texture::create(m_device, pixels.width(), pixels.height(), gpu::TextureKind::RenderTarget);
    if (!texture || FAILED(texture->upload(pixels.rect(), pixels.constBits(), int(pixels.bytesPerLine()))))
        return nullptr;
    return texture;
}

std::shared_ptr<gpu::Texture> GlContext::createTarget(const QSize &size) const
{
    if (!m_device)
        return nullptr;
    return gpu::Texture::create(m_device, size.width(), size.height(), gpu::TextureKind::RenderTarget);
}

QImage GlContext::readBack(gpu::Texture *texture) const
{
    if (!texture)
        return QImage();
    QImage image(texture->size(), QImage::Format_ARGB32_Premultiplied);
    if (FAILED(texture->readPixels(image.rect(), image.bits(), int(image.bytesPerLine()))))
        return QImage();
    return image;
}

QImage GlContext::render(const QString &shaderId, std::initializer_list<gpu::Texture *> inputs, const void *constants,
                         int constantsSize, const QSize &outputSize, int samplerMode) const
{
    if (!m_engine)
        return QImage();
    std::shared_ptr<gpu::Shader> shader;
    if (FAILED(m_engine->shaderCache()->shader(shaderId, shader)))
        return QImage();
    auto target = createTarget(outputSize);
    if (!target)
        return QImage();
    m_engine->setPixelShader(shader.get());
    m_engine->setPixelResources(inputs.begin(), int(inputs.size()), 0);
    std::shared_ptr<gpu::Buffer> buffer;
    if (constants) {
        // The block goes to slot 0. With a null constants pointer nothing is bound here and the
        // draw runs without a block from this call.
        if (FAILED(m_engine->updateConstantBuffer(constants, constantsSize, buffer)))
            return QImage();
        gpu::Buffer *buffers[] = {buffer.get()};
        m_engine->setPixelConstantBuffers(buffers, 1, 0);
    }
    const HRESULT hr = m_engine->draw(target.get(), true, QRectF(), samplerMode);
    // The constant buffer is a local that ends with this call, so slot 0 is emptied first, whether
    // or not the draw succeeded.
    gpu::Buffer *none[] = {nullptr};
    m_engine->setPixelConstantBuffers(none, 1, 0);
    return FAILED(hr) ? QImage() : readBack(target.get());
}

QImage solidImage(const QSize &size, QRgb premultipliedColor)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(premultipliedColor);
    return image;
}

int maxChannelDifference(const QImage &a, const QImage &b)
{
    // 65536 lies far above 255, the largest real channel difference, so no sensible tolerance
    // accepts it. Two null images have equal sizes and would otherwise compare as identical.
    if (a.size() != b.size() || a.isNull())
        return 1 << 16;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                              std::abs(qBlue(l[x]) - qBlue(r[x])), std::abs(qAlpha(l[x]) - qAlpha(r[x]))});
        }
    }
    return worst;
}

} // namespace kvtest
