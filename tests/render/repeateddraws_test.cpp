// Every shipped filter and transition, drawn as the composition draws it, gives the same picture
// whatever its targets held before: the pool hands out targets with earlier frames in them, the
// effect keeps its own targets from frame to frame, and inputs with transparent parts (a picture
// with alpha, a picture-in-picture layer) must not let any of that show through.
//
// Each preset draws once on a new engine (the reference), then, with the same effect object as a
// clip keeps it, an earlier frame of other inputs, and then the frame again twice, each time over
// the pool's free targets and the output target filled with a colour of their own first.

#include "library/medialibraryitem.h"
#include "platform/gpu/gpudevice.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/motion.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/shadercache.h"
#include "render/tiltshift.h"
#include "render/transitionfactory.h"
#include "storage/presetfile.h"
#include "tests/support/glcontext.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QSize kDrawSize(40, 24);
constexpr float kDrawProgress = 0.4f;
const QString kMotionFolder = QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}");
const QString kParentIdKey = QStringLiteral("{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}");

struct ShippedPreset
{
    QString file;
    QVariantHash properties;
    bool transition = false;
};

std::vector<ShippedPreset> shippedPresets()
{
    std::vector<ShippedPreset> presets;
    for (const QString &folder : {QStringLiteral(":/builtin/effects"), QStringLiteral(":/builtin/transitions")}) {
        QDirIterator files(folder, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (file.endsWith(QLatin1String("#order.json")))
                continue;
            bool ok = false;
            const MediaLibraryItem item = presetItemFromJson(readPresetJson(file), -1, &ok);
            // "No effect", "None" and "Random" name no shader that ships: nothing is drawn for them.
            const QString shader = item.properties.value(LibraryItemKeys::ShaderId).toString();
            if (!ok || shader.isEmpty() || !QFile::exists(shadercache::resourceName(shader)))
                continue;
            presets.push_back({file, item.properties, folder.endsWith(QLatin1String("transitions"))});
        }
    }
    return presets;
}

// Straight colours with alpha, premultiplied: a transparent band, a half-transparent ramp and an
// opaque part, placed differently in the two inputs of a transition.
QImage transparentPicture(bool secondInput)
{
    QImage image(kDrawSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kDrawSize.height(); ++y) {
        for (int x = 0; x < kDrawSize.width(); ++x) {
            const int along = secondInput ? y * kDrawSize.width() / kDrawSize.height() : x;
            int alpha = 255;
            if (along < kDrawSize.width() / 3)
                alpha = 0;
            else if (along < 2 * kDrawSize.width() / 3)
                alpha = 60 + 4 * (along - kDrawSize.width() / 3);
            const QColor colour = secondInput ? QColor(40, 200, 90 + 3 * x) : QColor(220, 60 + 4 * y, 30);
            image.setPixel(x, y, qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), alpha)));
        }
    }
    return image;
}

// The effect object of a preset and its per-frame set-up, as the composition makes and drives them.
class PresetDraw
{
public:
    explicit PresetDraw(const ShippedPreset &preset)
        : m_preset(preset)
    {
        const QString shader = preset.properties.value(LibraryItemKeys::ShaderId).toString();
        if (preset.transition) {
            auto geometric = std::make_unique<transitionFactory>(shader);
            if (geometric->isSupported()) {
                geometric->setProgress(kDrawProgress);
                m_effect = std::move(geometric);
                return;
            }
        } else if (preset.properties.value(kParentIdKey).toString() == kMotionFolder) {
            auto pan = std::make_unique<motion>(shader);
            pan->setProgress(kDrawProgress);
            pan->setProperties(preset.properties);
            m_effect = std::move(pan);
            return;
        } else if (shader == tiltshift::shaderId()) {
            auto band = std::make_unique<tiltshift>();
            band->setRange(preset.properties.value(EffectKeys::parameter1()).toInt(),
                           preset.properties.value(EffectKeys::parameter2()).toInt());
            m_effect = std::move(band);
            return;
        }
        auto builder = std::make_unique<effectBuilder>(shader);
        QVariantHash properties = preset.properties;
        // The time of a time-driven preset: 1.2 s into the clip.
        if (properties.contains(EffectKeys::timeMs()) ||
            shader == QLatin1String("{DAEB6609-222E-400E-AAFA-6B6BAE56151A}"))
            properties.insert(EffectKeys::timeMs(), qlonglong(1200));
        builder->setProperties(properties, 0, kDrawProgress);
        m_effect = std::move(builder);
    }

    QImage draw(kvtest::GlContext &gl, gpu::Texture *target, const std::vector<gpu::Texture *> &inputs)
    {
        const int count = m_preset.transition ? 2 : 1;
        const HRESULT hr = m_effect->apply(gl.engine(), inputs.data(), count, target, true);
        EXPECT_TRUE(SUCCEEDED(hr)) << "HRESULT " << hr;
        gl.engine()->flush();
        return gl.readBack(target);
    }

private:
    const ShippedPreset &m_preset;
    std::unique_ptr<dxeffect> m_effect;
};

// Fills the free targets of the pool, and the target, with one opaque colour.
void dirty(kvtest::GlContext &gl, gpu::Texture *target, QRgb colour)
{
    const float r = qRed(colour) / 255.0f, g = qGreen(colour) / 255.0f, b = qBlue(colour) / 255.0f;
    rendertargetpool *pool = gl.engine()->targetPool();
    std::vector<rendertargetptr> held;
    // More than any effect takes at once; the pool hands them out again after they are released.
    for (int i = 0; i < 6; ++i) {
        rendertarget *acquired = nullptr;
        ASSERT_TRUE(SUCCEEDED(pool->acquire(&acquired)));
        held.emplace_back(acquired);
        gl.device()->clear(acquired->renderTargetView(), r, g, b, 1.0f);
    }
    gl.device()->clear(target, r, g, b, 1.0f);
}

} // namespace

TEST(RepeatedDraws, EveryFilterAndTransitionDrawsTheSamePictureOverDirtyTargets)
{
    const std::vector<ShippedPreset> presets = shippedPresets();
    ASSERT_GE(presets.size(), size_t(40)) << "the shipped filters, motion presets and transitions";
    for (const ShippedPreset &preset : presets) {
        SCOPED_TRACE(preset.file.toStdString());
        QImage reference;
        {
            kvtest::GlContext fresh(kDrawSize);
            ASSERT_TRUE(fresh.isValid());
            auto a = fresh.upload(transparentPicture(false));
            auto b = fresh.upload(transparentPicture(true));
            auto target = fresh.createTarget(kDrawSize);
            PresetDraw once(preset);
            reference = once.draw(fresh, target.get(), {a.get(), b.get()});
        }
        ASSERT_FALSE(reference.isNull());

        kvtest::GlContext gl(kDrawSize);
        ASSERT_TRUE(gl.isValid());
        auto a = gl.upload(transparentPicture(false));
        auto b = gl.upload(transparentPicture(true));
        auto earlierA = gl.upload(kvtest::solidImage(kDrawSize, qRgba(255, 255, 0, 255)));
        auto earlierB = gl.upload(kvtest::solidImage(kDrawSize, qRgba(0, 0, 255, 255)));
        auto target = gl.createTarget(kDrawSize);
        PresetDraw kept(preset);
        kept.draw(gl, target.get(), {earlierA.get(), earlierB.get()});
        for (const QRgb dirt : {qRgba(255, 0, 255, 255), qRgba(0, 255, 0, 255)}) {
            dirty(gl, target.get(), dirt);
            const QImage again = kept.draw(gl, target.get(), {a.get(), b.get()});
            EXPECT_EQ(kvtest::maxChannelDifference(again, reference), 0)
                << "over targets filled with #" << std::hex << dirt;
        }
    }
}
