/*
 * Draws an animated title in two passes: the text goes into a pooled target, then a displacement
 * shader combines it with a picture and writes the result to the caller's view. The constructor
 * sets up three animation templates, and buildTimeline() adds a record of each to the base effect,
 * which draws the text. The displacement picture is prepared on the first draw and kept in
 * m_displacement for later ones.
 */
#include "titles/adventure.h"

#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/render.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"
#include "storage/imageloading.h"
#include "titles/textdevicecontext.h"
#include "titles/texteffecttracks.h"

#include <QVariantHash>

using namespace texteffecttracks;

adventure::adventure()
    : texteffect(QStringLiteral("Amatic SC"), 96.0f)
{
    // Glyphs appear one by one in a random order during the first 60 %: a glyph stays hidden
    // while the window [start, 1] covers it.
    TextAnimation appear;
    // The track stays at 0, so with OpacityAdd each glyph's opacity changes by 0 - weight: weight
    // 1 takes it from 1 to 0, weight 0 leaves it shown.
    appear.tracks.insert(AnimOpacity, track(OpacityMin, OpacityMax, 0.0f));
    setKeys(appear.start, {{0, 0.0f}, {600, 1.0f}});
    appear.seed = 0;
    appear.weightMode = TextAnimation::WeightRange;
    appear.opacityMode = TextAnimation::OpacityAdd;

    TextAnimation widen;
    widen.tracks.insert(AnimScaleX, track(ScaleMin, ScaleMax, 1.0f, {{0, 0.9f}, {300, 0.9f}, {600, 1.0f}}));
    widen.unitType = TextAnimation::UnitWholeText;

    TextAnimation fadeOut;
    fadeOut.tracks.insert(AnimOpacity, track(OpacityMin, OpacityMax, 1.0f, {{0, 1.0f}, {950, 1.0f}, {1000, 0.0f}}));
    // Taking the minimum keeps the fade from raising a glyph that is already fainter.
    fadeOut.opacityMode = TextAnimation::OpacityMin;

    m_templates = {appear, widen, fadeOut};
}

adventure::~adventure() = default;

QString adventure::displacementMapPath()
{
    return QStringLiteral(":/textures/displacementmap.jpg");
}

void adventure::buildTimeline()
{
    for (const TextAnimation &animation : qAsConst(m_templates))
        addAnimation(wholeTextRecord(animation));
}

HRESULT adventure::prepareDisplacement(textdevicecontext *context)
{
    dxengine *engine = context->engine();
    if (!engine || !engine->targetPool())
        return E_POINTER;
    rendertargetpool *pool = engine->targetPool();
    const QImage image = readImageRect(displacementMapPath(), QRectF(0.0, 0.0, 1.0, 1.0));

    rendertarget *acquired = nullptr;
    HRESULT hr = pool->acquire(&acquired, rendertarget::Dynamic);
    if (FAILED(hr))
        return hr;
    // Ownership moves into a holder before `acquired` is reused for the next target.
    rendertargetptr upload(acquired);
    QRect area;
    if (!image.isNull()) {
        const QImage scaled =
            image.scaled(upload->width(), upload->height(), Qt::KeepAspectRatio, Qt::FastTransformation);
        copyImageToView(engine->device().get(), scaled, upload->texture(), area, true);
    }

    hr = pool->acquire(&acquired, rendertarget::RenderTarget);
    if (FAILED(hr))
        return hr;
    rendertargetptr copy(acquired);
    hr = pool->acquire(&acquired, rendertarget::Staging);
    if (FAILED(hr))
        return hr;
    rendertargetptr staging(acquired);

    render basic;
    basic.setPlacement(true, 0.5, 0.5, 1.0, 0.0);
    basic.setRotation(0);
    basic.draw(engine, upload->shaderResourceView(), copy->renderTargetView(), true, QRect(), QRectF(), 1.0);
    // The staging target can't be drawn to, so the picture is rendered into an ordinary target and
    // copied from there.
    hr = copy->copyTo(staging.get());
    if (FAILED(hr))
        return hr;
    // Stored only after every step succeeded, so a failed preparation is tried again on the next
    // draw.
    m_displacement = std::move(staging);
    return S_OK;
}

HRESULT adventure::draw(textdevicecontext *context, gpu::Texture *view, float progress, bool clear)
{
    if (!context || !context->engine())
        return E_POINTER;
    if (!m_displacement) {
        const HRESULT hr = prepareDisplacement(context);
        if (FAILED(hr))
            return hr;
    }
    rendertargetpool *pool = context->engine()->targetPool();
    rendertarget *acquired = nullptr;
    HRESULT hr = pool->acquire(&acquired, rendertarget::RenderTarget);
    if (FAILED(hr))
        return hr;
    rendertargetptr text(acquired);
    // Cleared whatever the caller asked, because the pooled target may hold an earlier picture;
    // `clear` applies to the final pass.
    hr = texteffect::draw(context, text->renderTargetView(), progress, true);
    if (FAILED(hr))
        return hr;

    hr = pool->acquire(&acquired, rendertarget::RenderTarget);
    if (FAILED(hr))
        return hr;
    rendertargetptr displacement(acquired);
    hr = m_displacement->copyTo(displacement.get());
    if (FAILED(hr))
        return hr;

    effectBuilder ripple(QString::fromLatin1(DisplacementShaderId));
    ripple.setProperties(QVariantHash(), 0, progress);
    // Inputs are passed by position: text first, displacement second.
    gpu::Texture *inputs[] = {text->shaderResourceView(), displacement->shaderResourceView()};
    return ripple.apply(context->engine(), inputs, 2, view, clear);
}
