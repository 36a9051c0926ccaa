#include "engine/compose/rendercontext.h"

#include "foundation/propertykeys.h"
#include "render/dxengine.h"
#include "render/render.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"
#include "titles/adventure.h"
#include "titles/blurtext.h"
#include "titles/textdevicecontext.h"
#include "titles/texteffect.h"
#include "titles/textprocessor.h"

#include <QColor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cmath>

namespace PK = PropertyKeys;

rendercontext::rendercontext(const std::shared_ptr<gpu::Device> &device, const QSize &outputSize)
    : m_engine(dxengine::create(device, outputSize))
    , m_outputSize(outputSize)
    , m_textProcessor(std::make_unique<TextProcessor>())
{
}

rendercontext::~rendercontext()
{
    pruneClipData({});
    if (m_textDeviceContext)
        m_textDeviceContext->release();
}

rendercontext::ClipRecord &rendercontext::clipData(const QString &clipUuid)
{
    auto found = m_clips.find(clipUuid);
    if (found == m_clips.end())
        found = m_clips.insert(clipUuid, std::make_shared<ClipRecord>());
    return *found.value();
}

void rendercontext::pruneClipData(const QSet<QString> &keep)
{
    for (auto it = m_clips.begin(); it != m_clips.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = m_clips.erase(it);
    }
}

textdevicecontext *rendercontext::textDeviceContext()
{
    if (!m_textDeviceContext && m_engine) {
        auto context = std::make_unique<textdevicecontext>();
        if (SUCCEEDED(context->init(m_engine.get(), m_scale)))
            m_textDeviceContext = std::move(context);
        else
            context->release();
    }
    return m_textDeviceContext.get();
}

void rendercontext::setScale(float scale)
{
    m_scale = scale;
    if (m_textDeviceContext)
        m_textDeviceContext->setScale(scale);
}

QString rendercontext::titleText(const QString &html)
{
    if (Qt::mightBeRichText(html))
        return QTextDocumentFragment::fromHtml(html).toPlainText();
    return html;
}

float rendercontext::textAnimationProgress(const TextClip &clip, Time frameTime)
{
    const QString preset = clip.properties.value(PK::TextPreset).toString();
    const QVariant storedDuration = clip.properties.value(PK::TextDuration);
    Time duration = storedDuration.canConvert<Time>() && storedDuration.value<Time>().isValid()
                        ? storedDuration.value<Time>()
                        : Time::fromMsecs(preset == QLatin1String(blurtext::PresetId) ||
                                                  preset == QLatin1String(adventure::PresetId)
                                              ? 6000
                                              : 4000);
    bool numeric = false;
    const double speed = clip.properties.value(PK::TextAnimationSpeed).toDouble(&numeric);
    // A zero or negative speed would stop or reverse time; such a value is taken as the normal pace.
    if (numeric && speed > 0.0)
        duration = duration / speed;
    if (clip.durationBetweenTransitions.isValid() && duration > clip.durationBetweenTransitions)
        duration = clip.durationBetweenTransitions;
    if (duration.ticks() <= 0)
        return 1.0f;
    const double progress = double((frameTime - clip.startAfterLeftTransition).ticks()) / double(duration.ticks());
    return float(qBound(0.0, progress, 1.0));
}

rendercontext::TextClip rendercontext::textClipOf(const DocClip &clip)
{
    TextClip values;
    values.uuid = clip.uuid();
    values.properties = clip.properties();
    values.duration = clip.clipDuration();
    values.clipPos = clip.clipPos();
    values.startAfterLeftTransition = clip.startAfterLeftTransition();
    values.durationBetweenTransitions = clip.durationBetweenTransitions();
    return values;
}

HRESULT rendercontext::drawTextLayer(const DocClipPtr &clip, Time frameTime, rendertarget **frame)
{
    if (!clip || !frame || !*frame)
        return E_INVALIDARG;
    const TextClip values = textClipOf(*clip);
    const QString html = values.properties.value(PK::Html).toString();
    if (html.isEmpty() || !values.duration.isValid())
        return S_OK;

    ClipRecord &record = clipData(values.uuid);
    if (!record.textEffectLookedUp) {
        record.textEffect = texteffect::create(values.properties.value(PK::TextPreset).toString());
        if (record.textEffect)
            record.textEffect->setRandomSeed(texteffect::seedOf(values.uuid));
        record.textEffectLookedUp = true;
    }
    if (record.textEffect)
        return drawTextEffect(record.textEffect.get(), values, frameTime, *frame);
    return drawQtText(clip, frameTime, frame);
}

HRESULT rendercontext::drawQtText(const DocClipPtr &clip, Time frameTime, rendertarget **frame)
{
    if (m_textProcessor->frameSize() != m_outputSize)
        m_textProcessor->setFrameSize(m_outputSize);
    Time clipStart = clip->clipPos();
    Time animationStart = clip->startAfterLeftTransition();
    Time animationLength = clip->durationBetweenTransitions();
    if (clip->type() == Enums::TextClip && clip->property(PK::Subtitle).toBool()) {
        // Subtitles fade in during the 0.2 s before their position and out during the 0.2 s after.
        const Time fade(2000000);
        clipStart -= fade;
        animationStart -= fade;
        animationLength += fade * 2;
    }
    rendertarget *out = nullptr;
    const HRESULT hr = m_textProcessor->render(clip, this, (*frame)->shaderResourceView(), &out, frameTime, clipStart,
                                               animationStart, animationLength);
    if (out) {
        (*frame)->release();
        *frame = out;
    }
    return hr;
}

HRESULT rendercontext::drawTextEffect(texteffect *effect, const TextClip &clip, Time frameTime, rendertarget *frame)
{
    textdevicecontext *context = textDeviceContext();
    if (!context)
        return E_FAIL;

    const float progress = textAnimationProgress(clip, frameTime);
    QColor color = clip.properties.value(PK::TextColor).value<QColor>();
    if (!color.isValid())
        color = Qt::white;
    bool numeric = false;
    double textSize = clip.properties.value(PK::TextSize).toDouble(&numeric);
    if (!numeric)
        textSize = 1.0;
    const float textScale = float(textSize * std::min(m_outputSize.width(), m_outputSize.height()) / 540.0);
    context->setTextScale(textScale);

    // The working surface for blurred glyphs grows with the text.
    const double minimumWidth = 80.0 * m_scale * textScale;
    const double minimumHeight = 200.0 * m_scale * textScale;
    const QSizeF targetSize = context->targetSize();
    if (targetSize.width() < minimumWidth || targetSize.height() < minimumHeight) {
        std::shared_ptr<gpu::Texture> texture;
        const HRESULT hr = createRenderTexture(m_engine->device(), int(std::ceil(minimumWidth)),
                                               int(std::ceil(minimumHeight)), texture);
        if (FAILED(hr))
            return hr;
        context->setTarget(texture.get());
    }

    bool validPosition = false;
    int position = clip.properties.value(PK::TextPosition).toInt(&validPosition);
    if (!validPosition)
        position = 5;
    effect->setColor(color);
    effect->setText(titleText(clip.properties.value(PK::Html).toString()));
    effect->setTextAlignment(textdevicecontext::dwriteTextAlignment(position));
    effect->setParagraphAlignment(textdevicecontext::dwriteParagraphAlignment(position));

    rendertarget *acquired = nullptr;
    HRESULT hr = m_engine->targetPool()->acquire(&acquired);
    if (FAILED(hr))
        return hr;
    rendertargetptr text(acquired);
    hr = effect->draw(context, text->renderTargetView(), progress, true);
    if (FAILED(hr))
        return hr;

    render basic;
    basic.setPlacement(true, 0.5, 0.5, 1.0, 0.0);
    return basic.draw(m_engine.get(), text->shaderResourceView(), frame->renderTargetView(), false, QRect(), QRectF(),
                      1.0);
}
