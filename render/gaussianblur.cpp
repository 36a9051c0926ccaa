#include "render/gaussianblur.h"

#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"

#include <cmath>

gaussianBlur::gaussianBlur()
    : dxeffect(QStringLiteral("gaussian blur"), shaderId())
{
    setConstantBlock(&m_params, sizeof(m_params));
}

gaussianBlur::~gaussianBlur()
{
    releaseTargets();
}

QString gaussianBlur::shaderId()
{
    return QStringLiteral("{4DA720E8-C890-4057-B409-66C0399255CE}");
}

QString gaussianBlur::wholeFrameShaderId()
{
    return QStringLiteral("{FD2496DA-4B06-49A1-98AA-11BCA152544D}");
}

QString gaussianBlur::pairedTapsShaderId()
{
    return QStringLiteral("{158752BE-F2FC-4E2E-BE04-284B5047770A}");
}

bool gaussianBlur::pairedTapsAreExact(float strength)
{
    // Taps k and k + 1 (k = 1, 3) lie k s and (k + 1) s texels from a texel centre. Bilinear filtering
    // is linear between two neighbouring texels only, so one fetch between the two taps, weighted by
    // their two weights, reads the same sum exactly when both taps fall between the same two texels:
    // at s = 1 (taps on texels 1 and 2) or s = 0.5 (half-way to texel 1, and texel 1), but not at
    // s = 2, where taps 1 and 2 read texels 2 and 4 and a fetch in between mixes texels 2 and 3.
    if (!(strength > 0.0f))
        return false;
    for (const int k : {1, 3}) {
        const float nearer = float(k) * strength;
        const float farther = float(k + 1) * strength;
        if (farther - std::floor(nearer) > 1.0f)
            return false;
    }
    return true;
}

void gaussianBlur::setStrength(float strength)
{
    m_strength = strength;
}

void gaussianBlur::setPasses(int passes)
{
    m_passes = passes;
}

void gaussianBlur::setRange(float fromY, float toY, bool outsideOnly)
{
    m_params.fromY = fromY;
    m_params.toY = toY;
    if (outsideOnly)
        m_params.flags |= 1u;
    else
        m_params.flags &= ~1u;
}

QSize gaussianBlur::halfSize() const
{
    if (!m_half[0])
        return QSize();
    return QSize(m_half[0]->width(), m_half[0]->height());
}

void gaussianBlur::releaseTargets()
{
    for (rendertarget *&target : m_half) {
        if (target)
            target->release();
        target = nullptr;
    }
    m_pool = nullptr;
}

HRESULT gaussianBlur::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                            bool clear, const QRectF &destination)
{
    Q_UNUSED(clear);
    Q_UNUSED(destination);
    if (!target)
        return E_INVALIDARG;
    if (!engine || !inputs || inputCount < 1 || !inputs[0])
        return E_INVALIDARG;

    const int halfWidth = target->width() >> 1;
    const int halfHeight = target->height() >> 1;
    if (!m_half[0]) {
        m_pool = engine->targetPool();
        for (rendertarget *&half : m_half) {
            const HRESULT hr = m_pool->createTarget(&half, halfWidth, halfHeight);
            if (FAILED(hr)) {
                releaseTargets();
                return hr;
            }
        }
    }

    m_samplerMode = dxbaseengine::MirrorSampler;
    const float across = float(m_half[0]->width());
    const float down = float(m_half[0]->height());
    gpu::Texture *source = inputs[0];
    // Blurred pixels are opaque and every pass covers its whole half-size target, so a pass over
    // the whole frame replaces every pixel: clearing first would only write the target twice. A
    // band leaves the other rows as the input had them, transparent ones included, and clears.
    // A blur of the whole frame draws passes without the band test. After the first pass, which
    // reads the input at its own size, every pass reads a half-size picture at its texel centres:
    // where each pair of taps lies within one texel interval, the pair is read as one bilinear fetch.
    const bool wholeFrame = m_params.fromY <= 0.0f && m_params.toY >= 1.0f && (m_params.flags & 1u) == 0;
    const bool pairedTaps = pairedTapsAreExact(m_strength);
    HRESULT hr = S_OK;
    for (int i = 0; i < 2 * m_passes && SUCCEEDED(hr); ++i) {
        const bool horizontal = i % 2 == 0;
        m_params.hstep = horizontal ? m_strength / across : 0.0f;
        m_params.vstep = horizontal ? 0.0f : m_strength / down;
        m_id = !wholeFrame ? shaderId() : (i > 0 && pairedTaps ? pairedTapsShaderId() : wholeFrameShaderId());
        gpu::Texture *half = m_half[i % 2]->renderTargetView();
        hr = dxeffect::apply(engine, &source, 1, half, !wholeFrame, QRectF());
        source = half;
    }
    m_id = shaderId();
    if (FAILED(hr))
        return hr;

    // Scaled up to fit, an opaque blurred picture of the target's aspect covers every pixel of the
    // target; of another aspect (an odd side) it leaves a margin, which must be cleared.
    const bool covers = wholeFrame && qint64(across) * target->height() == qint64(down) * target->width();
    m_render.setSamplerMode(dxbaseengine::MirrorSampler);
    m_render.setFitToFrame(true);
    return m_render.draw(engine, source, target, !covers, QRect(), QRectF(), 1.0);
}
