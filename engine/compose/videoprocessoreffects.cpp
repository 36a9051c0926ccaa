// Effect clips in the layer loop: a filter or a pan-and-zoom attached to a visual clip is applied
// to the layer beneath it (the pending picture-in-picture overlay, else `base`), and its output
// replaces that layer. The effect object is kept in the clip's state so that its shader and
// constants are set up once and its own state (a motion's direction) lasts from frame to frame.
//
// The kind of object follows from the preset: motion presets by their parent id, the two legacy
// shaders by name, tilt-shift by its id, and every other shader through the generic builder. An
// object of another kind already in the clip's state (the preset changed) draws nothing until the
// state is dropped, which the media processor does when it recomposes after a change.

#include "engine/compose/videoprocessor.h"

#include "engine/compose/rendercontext.h"
#include "foundation/propertykeys.h"
#include "render/directional.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/motion.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/tiltshift.h"
#include "render/transformation.h"

#include <QVariant>
#include <QVariantMap>

namespace PK = PropertyKeys;

namespace {

const QString shaderIdKey = QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}");
const QString parentIdKey = QStringLiteral("{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}");
const QString motionParentId = QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}");
const QString tiltShiftId = QStringLiteral("{1BC1F04F-8494-4804-AF65-C76978BACD40}");
// This shader animates with the position in the document rather than the time into the clip.
const QString absoluteTimeShaderId = QStringLiteral("{DAEB6609-222E-400E-AAFA-6B6BAE56151A}");

} // namespace

QVariantHash videoprocessor::effectProperties(const DocClip &clip)
{
    const QVariant value = clip.property(PK::EffectProperties);
    if (value.userType() == QMetaType::QVariantHash)
        return value.toHash();
    QVariantHash properties;
    if (value.userType() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            properties.insert(it.key(), it.value());
        return properties;
    }
    // Any other associative value, entry by entry with its keys as strings.
    if (value.canConvert(QMetaType::QVariantHash) || value.canConvert(QMetaType::QVariantMap)) {
        QAssociativeIterable entries = value.value<QAssociativeIterable>();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            properties.insert(it.key().toString(), it.value());
    }
    return properties;
}

videoprocessor::EffectKind videoprocessor::effectKindOf(const QVariantHash &properties)
{
    if (properties.value(parentIdKey).toString() == motionParentId)
        return EffectKind::Motion;
    const QString shaderId = properties.value(shaderIdKey).toString();
    if (shaderId.compare(QLatin1String("powerwave.hlsl"), Qt::CaseInsensitive) == 0)
        return EffectKind::Transformation;
    if (shaderId.compare(QLatin1String("directionalblur.hlsl"), Qt::CaseInsensitive) == 0)
        return EffectKind::Directional;
    if (shaderId.compare(tiltShiftId, Qt::CaseInsensitive) == 0)
        return EffectKind::TiltShift;
    return EffectKind::Generic;
}

namespace {

std::shared_ptr<dxeffect> newEffect(videoprocessor::EffectKind kind, const QString &shaderId)
{
    switch (kind) {
    case videoprocessor::EffectKind::Motion:
        return std::make_shared<motion>(shaderId);
    case videoprocessor::EffectKind::Transformation:
        return std::make_shared<transformation>(shaderId);
    case videoprocessor::EffectKind::Directional:
        return std::make_shared<directional>(shaderId);
    case videoprocessor::EffectKind::TiltShift:
        return std::make_shared<tiltshift>();
    case videoprocessor::EffectKind::Generic:
        break;
    }
    return std::make_shared<effectBuilder>(shaderId);
}

bool isOfKind(const std::shared_ptr<dxeffect> &effect, videoprocessor::EffectKind kind)
{
    switch (kind) {
    case videoprocessor::EffectKind::Motion:
        return dynamic_cast<motion *>(effect.get()) != nullptr;
    case videoprocessor::EffectKind::Transformation:
        return dynamic_cast<transformation *>(effect.get()) != nullptr;
    case videoprocessor::EffectKind::Directional:
        return dynamic_cast<directional *>(effect.get()) != nullptr;
    case videoprocessor::EffectKind::TiltShift:
        return dynamic_cast<tiltshift *>(effect.get()) != nullptr;
    case videoprocessor::EffectKind::Generic:
        return dynamic_cast<effectBuilder *>(effect.get()) != nullptr;
    }
    return false;
}

} // namespace

HRESULT videoprocessor::applyEffectClip(const DocClipPtr &clip, Time time, rendercontext &context,
                                        rendertarget **target)
{
    if (!clip || !target || !*target)
        return E_INVALIDARG;
    const Time duration = clip->clipDuration();
    if (!duration.isValid())
        return S_FALSE;
    QVariantHash properties = effectProperties(*clip);
    if (properties.isEmpty() || !properties.contains(shaderIdKey))
        return S_OK;
    const Time elapsed = time - clip->clipPos();
    const float progress = float(elapsed.ticks()) / float(duration.ticks());
    if (properties.contains(EffectKeys::timeMs()))
        properties.insert(EffectKeys::timeMs(), qlonglong(elapsed.ticks() / 10000));

    const QString shaderId = properties.value(shaderIdKey).toString();
    const EffectKind kind = effectKindOf(properties);
    ClipRenderState &state = context.clipState(clip->uuid());
    std::shared_ptr<dxeffect> effect = state.effect;
    if (effect && !isOfKind(effect, kind))
        return S_OK;
    if (!effect)
        effect = newEffect(kind, shaderId);

    switch (kind) {
    case EffectKind::Motion:
        effect->setProgress(progress);
        static_cast<motion *>(effect.get())->setProperties(properties);
        break;
    case EffectKind::Directional:
        effect->setProgress(progress);
        // The legacy directional blur reads its parameters through the motion interface.
        break;
    case EffectKind::Transformation:
        effect->setProgress(progress);
        break;
    case EffectKind::TiltShift:
        if (!properties.contains(EffectKeys::parameter1()) || !properties.contains(EffectKeys::parameter2())) {
            state.effect = effect;
            return S_OK;
        }
        static_cast<tiltshift *>(effect.get())
            ->setRange(int(properties.value(EffectKeys::parameter1()).toUInt()),
                       int(properties.value(EffectKeys::parameter2()).toUInt()));
        break;
    case EffectKind::Generic:
        if (shaderId.compare(absoluteTimeShaderId, Qt::CaseInsensitive) == 0)
            properties.insert(EffectKeys::timeMs(), qlonglong(time.ticks() / 10000));
        static_cast<effectBuilder *>(effect.get())->setProperties(properties, 0, progress);
        break;
    }

    rendertarget *output = nullptr;
    HRESULT hr = context.engine()->targetPool()->acquire(&output);
    if (FAILED(hr) || !output)
        return FAILED(hr) ? hr : E_FAIL;
    gpu::Texture *inputs[] = {(*target)->shaderResourceView()};
    hr = effect->apply(context.engine(), inputs, 1, output->renderTargetView(), true);
    state.effect = effect;
    if (FAILED(hr)) {
        output->release();
        return hr;
    }
    output->setRect(QRect(0, 0, output->width(), output->height()));
    (*target)->release();
    *target = output;
    return S_OK;
}
