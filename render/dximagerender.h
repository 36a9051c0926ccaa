#pragma once

#include "render/dxbaseengine.h"

#include <QImage>
#include <QRect>

class rendertargetpool;

// Reads textures back into QImages (Format_ARGB32_Premultiplied) through a draw with the copy
// shader, which scales and converts on the GPU. Keeps one read-back target and one staging
// texture of a standard size, so that changing picture sizes rarely recreate them.
class dximagerender : public dxbaseengine
{
public:
    explicit dximagerender(const std::shared_ptr<gpu::Device> &device);
    ~dximagerender() override;

    // The source rectangle of the texture (null: all of it) scaled into a side x side box with
    // the aspect-ratio mode. Empty on failure, and above the largest read-back size.
    QImage textureToImage(gpu::Texture *view, const QRect &source, int side, Qt::AspectRatioMode mode, bool topDown);
    // The texture drawn into a pooled target and read into the image; the image's size decides
    // what is read.
    HRESULT renderToImage(rendertargetpool *pool, gpu::Texture *view, QImage &image, bool topDown);

    // Makes the read-back textures of the first standard size holding size: 640x640, 1080x1080,
    // 1920x1080, 1080x1920, 3840x2160, 2160x3840. E_FAIL when none does.
    HRESULT ensureReadback(const QSize &size);
    QSize readbackSize() const { return QSize(m_readbackWidth, m_readbackHeight); }

private:
    HRESULT loadCopyShader();
    void dropReadback();

    int m_readbackWidth = 0;
    int m_readbackHeight = 0;
    std::shared_ptr<gpu::Shader> m_copyShader;
    std::shared_ptr<gpu::Texture> m_readbackTarget;
    std::shared_ptr<gpu::Texture> m_staging;
};
