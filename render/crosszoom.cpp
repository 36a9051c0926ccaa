#include "render/crosszoom.h"

#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"

#include <cmath>

namespace {

// The plain dissolve: outgoing + progress (incoming - outgoing).
const char kDissolveShader[] = "{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}";

class mixPass : public dxeffect
{
public:
    explicit mixPass(const clipProperties1 *block)
        : dxeffect(QStringLiteral("cross zoom mix"), QLatin1String(kDissolveShader))
    {
        setConstantBlock(block, sizeof(*block));
    }
};

} // namespace

crossZoom::crossZoom()
    : dxeffect(QStringLiteral("cross zoom"), shaderId())
{
    setConstantBlock(&m_block, sizeof(m_block));
    m_mix = std::make_unique<mixPass>(&m_mixBlock);
}

crossZoom::~crossZoom() = default;

QString crossZoom::shaderId()
{
    return QStringLiteral("{C844FECA-6CDD-4E96-8089-6483DC9CD014}");
}

float crossZoom::dissolveAt(float p)
{
    if (p <= 0.0f)
        return 0.0f;
    if (p >= 1.0f)
        return 1.0f;
    if (p < 0.5f)
        return 0.5f * std::exp2(10.0f * (2.0f * p - 1.0f));
    return (2.0f - std::exp2(-10.0f * (2.0f * p - 1.0f))) * 0.5f;
}

float crossZoom::strengthAt(float p)
{
    return 0.2f * (1.0f - std::cos(6.2831853f * p));
}

HRESULT crossZoom::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                         bool clear, const QRectF &destination)
{
    if (!engine)
        return E_POINTER;
    if (inputCount != 2 || !inputs || !inputs[0] || !inputs[1] || !target)
        return E_INVALIDARG;
    const float dissolve = dissolveAt(m_transitionProgress);
    m_block.strength = strengthAt(m_transitionProgress);

    gpu::Texture *picture = dissolve <= 0.0f ? inputs[0] : inputs[1];
    rendertargetptr mixed;
    if (dissolve > 0.0f && dissolve < 1.0f) {
        rendertarget *acquired = nullptr;
        HRESULT hr = engine->targetPool()->acquire(&acquired);
        mixed.reset(acquired);
        if (FAILED(hr))
            return hr;
        if (!acquired)
            return E_FAIL;
        m_mixBlock.progress = dissolve;
        // A pooled target holds an earlier picture, and the mix is blended over what it finds: where
        // the two pictures are transparent that picture would show through. Clearing a target that
        // the quad covers costs nothing (the engine then draws without blending).
        hr = m_mix->apply(engine, inputs, 2, mixed->renderTargetView(), true);
        if (FAILED(hr))
            return hr;
        picture = mixed->shaderResourceView();
    }
    // The taps lie between a pixel and the centre, never outside the picture, so the address mode
    // does not matter to the result.
    return dxeffect::apply(engine, &picture, 1, target, clear, destination);
}
