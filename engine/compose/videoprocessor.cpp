#include "engine/compose/videoprocessor.h"

#include <cmath>

videoprocessor::videoprocessor(QObject *parent)
    : QObject(parent)
{
}

videoprocessor::~videoprocessor() = default;

bool videoprocessor::prepare(playbackscene &, rendercontext &)
{
    return true;
}

bool videoprocessor::framesReady(playbackscene &, rendercontext &, bool)
{
    return true;
}

HRESULT videoprocessor::render(playbackscene &, rendercontext &, rendertarget **target)
{
    if (target)
        *target = nullptr;
    return E_NOTIMPL;
}

HRESULT videoprocessor::renderCrop(playbackscene &scene, rendercontext &context, rendertarget **target)
{
    return render(scene, context, target);
}

HRESULT videoprocessor::composeLayers(playbackscene &, rendercontext &, const QVector<DocClipPtr> &,
                                      rendertarget **target)
{
    if (target)
        *target = nullptr;
    return E_NOTIMPL;
}

HRESULT videoprocessor::applyEffectClip(const DocClipPtr &, Time, rendercontext &, rendertarget **)
{
    return E_NOTIMPL;
}

videoprocessor::EffectKind videoprocessor::effectKindOf(const QVariantHash &)
{
    return EffectKind::Generic;
}

QVariantHash videoprocessor::effectProperties(const DocClip &)
{
    return QVariantHash();
}

HRESULT videoprocessor::composeTransition(playbackscene &, rendercontext &, rendertarget *, rendertarget **)
{
    return S_FALSE;
}

HRESULT videoprocessor::drawTextClip(const DocClipPtr &, Time, rendercontext &, rendertarget **)
{
    return E_NOTIMPL;
}

HRESULT videoprocessor::composePip(const DocClipPtr &, Time, rendercontext &, rendertarget **, rendertarget *)
{
    return E_NOTIMPL;
}

double videoprocessor::pipOpacity(const DocClip &, Time, bool)
{
    return 1.0;
}

bool videoprocessor::loadUserWatermark(rendercontext &, const QString &, rendertarget **target)
{
    if (target)
        *target = nullptr;
    return false;
}

HRESULT videoprocessor::drawUserWatermark(rendercontext &, rendertarget *)
{
    return E_NOTIMPL;
}

QRectF videoprocessor::watermarkBox(const QSize &, const QSize &, int)
{
    return QRectF();
}

QSize previewSizeForArea(int area, double aspect)
{
    if (area <= 0 || !(aspect > 0.0))
        return QSize();
    int height = int(std::sqrt(double(area) / aspect));
    // The width follows the truncated height, before either side is made even.
    int width = int(height * aspect);
    if (width % 2)
        ++width;
    if (height % 2)
        ++height;
    return QSize(width, height);
}
