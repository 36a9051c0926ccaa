/*
 * Turns the clock into a shake frame, the frame's group into a repeatable random value and that
 * value into a list of blur passes, then runs these over the drawn title. draw() redoes the chain
 * on every call and keeps no shake state in between. Without passes the base class draws straight
 * into the view; otherwise the text goes into a pooled target first and the last pass writes the
 * view.
 */
#include "titles/earthquake.h"

#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "titles/mt19937.h"
#include "titles/textdevicecontext.h"
#include "titles/texteffecttracks.h"

#include <algorithm>
#include <limits>

using namespace texteffecttracks;

earthquake::earthquake()
    : texteffect(QStringLiteral("Patrick Hand"), 128.0f)
{
    TextAnimation fadeOut;
    fadeOut.tracks.insert(AnimOpacity, track(OpacityMin, OpacityMax, 1.0f, {{0, 1.0f}, {950, 1.0f}, {1000, 0.0f}}));
    fadeOut.opacityMode = TextAnimation::OpacityAdd;
    m_templates = {fadeOut};
}

void earthquake::buildTimeline()
{
    for (const TextAnimation &animation : qAsConst(m_templates))
        addAnimation(wholeTextRecord(animation));
}

earthquake::ShakeFrame earthquake::shakeFrameAt(Time sinceStart)
{
    // Times before the start clamp to frame 0. Frame 13, for example, is group 2 with k = 3.
    const qint64 frame = std::max<qint64>(0, sinceStart.ticks()) / ShakeFrameTicks;
    ShakeFrame result;
    result.group = int(std::min<qint64>(frame / 5, std::numeric_limits<int>::max()));
    result.k = int(frame % 5);
    return result;
}

double earthquake::groupValue(quint32 seed, int group)
{
    // Our own generator, not the standard library's distributions: those may differ between
    // library versions, and a title must shake the same on every machine.
    Mt19937 generator(seed + quint32(group) * 0x9E3779B9u);
    // The divisor is 2^32, so even the largest 32-bit output stays below 1.
    return generator.next() / 4294967296.0;
}

QVector<earthquake::BlurPass> earthquake::blurPasses(double b, int k)
{
    // The strength varies within the 5 frames of one random value.
    static const float factors[5] = {0.8f, 1.0f, 0.8f, 0.8f, 0.5f};
    const float s = factors[qBound(0, k, 4)];
    const float bf = float(b);
    if (b <= 0.4)
        return {};
    // For b = 0.5 on frame 0 the amount is 0.8 * 1.8 * 0.1 / 0.1 = 1.44.
    if (b < 0.6)
        return {{0.0f, s * 1.8f * (bf - 0.4f) / 0.1f, true}};
    if (b < 0.8)
        return {{90.0f, s * 1.8f * (bf - 0.6f) / 0.1f, true}};
    // The strongest band ignores s: b = 0.9 gives 0.9 on all five frames, and the closing pass has
    // a fixed amount of 1.
    const float amount = 1.8f * (bf - 0.8f) / 0.2f;
    return {{90.0f, amount, false}, {0.0f, amount, false}, {90.0f, amount, false}, {90.0f, 1.0f, true}};
}

HRESULT earthquake::draw(textdevicecontext *context, gpu::Texture *view, float progress, bool clear)
{
    if (!context)
        return E_POINTER;
    const ShakeFrame frame = shakeFrameAt(animationTime());
    const QVector<BlurPass> passes = blurPasses(groupValue(randomSeed(), frame.group), frame.k);
    if (passes.isEmpty())
        return texteffect::draw(context, view, progress, clear);
    if (!context->engine())
        return E_POINTER;

    rendertargetpool *pool = context->engine()->targetPool();
    rendertarget *acquired = nullptr;
    HRESULT hr = pool->acquire(&acquired, rendertarget::RenderTarget);
    if (FAILED(hr))
        return hr;
    rendertargetptr first(acquired);
    // The working target is cleared whatever the caller asked; `clear` concerns the view alone and
    // is honoured by the pass that writes it.
    hr = texteffect::draw(context, first->renderTargetView(), progress, true);
    if (FAILED(hr))
        return hr;
    rendertargetptr second;
    // A single pass reads the first target and writes the view, so `other` may stay null: it is
    // dereferenced only for passes that are not intoView.
    if (passes.size() > 1) {
        hr = pool->acquire(&acquired, rendertarget::RenderTarget);
        if (FAILED(hr))
            return hr;
        second.reset(acquired);
    }

    effectBuilder blur(QString::fromLatin1(DirectionalBlurShaderId));
    rendertarget *source = first.get();
    rendertarget *other = second.get();
    for (const BlurPass &pass : passes) {
        blur.setRawParameters({pass.angle, pass.amount, 0.0f, 0.0f});
        gpu::Texture *input = source->shaderResourceView();
        gpu::Texture *target = pass.intoView ? view : other->renderTargetView();
        hr = blur.apply(context->engine(), &input, 1, target, pass.intoView ? clear : true);
        if (FAILED(hr))
            return hr;
        // The target just written becomes the next source. This relies on the intoView pass being
        // the last in its list, since the view is never read back.
        std::swap(source, other);
    }
    return S_OK;
}
