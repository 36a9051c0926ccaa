#pragma once

#include "document/docclip.h"
#include "foundation/time.h"
#include "platform/base/hresult.h"
#include "titles/cliprecord.h"
#include "titles/itextlayerhost.h"

#include <QHash>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariantHash>

#include <memory>

class dxengine;
class rendertarget;
class TextProcessor;
class textdevicecontext;
class texteffect;

namespace gpu {
class Device;
}

// Composes the frames of one output: its engine (device, shaders, a target pool of the output
// size), what it keeps per clip between frames, and the drawing of titles. Everything here runs on
// the thread that composes this context's frames.
class rendercontext : public ITextLayerHost
{
public:
    // Switches of the flag word.
    enum Flag { KeepLayerTextures = 0x10, KeepTextTextures = 0x20 };

    // What the context keeps for one clip until the clip is pruned.
    using ClipRecord = ::ClipRecord;

    // The values of a text clip that a title layer reads.
    struct TextClip
    {
        QString uuid;
        // The clip's property table ("Html", "TextPreset", "TextDuration", "TextAnimationSpeed",
        // "TextColor", "TextSize", "TextPosition", "Subtitle").
        QVariantHash properties;
        Time duration = Time::invalid();
        Time clipPos;
        Time startAfterLeftTransition;
        Time durationBetweenTransitions;
    };

    rendercontext(const std::shared_ptr<gpu::Device> &device, const QSize &outputSize);
    ~rendercontext();
    rendercontext(const rendercontext &) = delete;
    rendercontext &operator=(const rendercontext &) = delete;

    dxengine *engine() const override { return m_engine.get(); }
    QSize outputSize() const { return m_outputSize; }
    int flags() const { return m_flags; }
    bool keepTextTextures() const override { return m_flags & KeepTextTextures; }
    bool keepLayerTextures() const override { return m_flags & KeepLayerTextures; }

    // The record of the clip, made on first access.
    ClipRecord &clipData(const QString &clipUuid) override;
    bool hasClipData(const QString &clipUuid) const { return m_clips.contains(clipUuid); }
    int clipDataCount() const { return m_clips.size(); }
    // Drops the records (and their textures) of every clip not in the set.
    void pruneClipData(const QSet<QString> &keep);

    // Draws the titles of the presets that have no animated effect; lives as long as the context.
    TextProcessor *textProcessor() const { return m_textProcessor.get(); }

    // Made and initialised on first use; null while it cannot be (the next call tries again).
    textdevicecontext *textDeviceContext();
    void setScale(float scale);
    float scale() const { return m_scale; }

    // Draws the title of a text clip into the frame: the animated presets through the text device
    // context, the others through the text processor. `frame` may be replaced by another target of
    // the pool: the caller's reference to the old one is then given back, and the caller holds one
    // reference to the new one.
    HRESULT drawTextLayer(const DocClipPtr &clip, Time frameTime, rendertarget **frame);
    // What the title layer reads of a clip, read under the clip's own lock.
    static TextClip textClipOf(const DocClip &clip);

    // The progress (0 to 1) of an animated title at the frame time.
    static float textAnimationProgress(const TextClip &clip, Time frameTime);
    // The text a title shows, from the clip's "Html" (rich text is reduced to its plain text).
    static QString titleText(const QString &html);

private:
    HRESULT drawTextEffect(texteffect *effect, const TextClip &clip, Time frameTime, rendertarget *frame);
    HRESULT drawQtText(const DocClipPtr &clip, Time frameTime, rendertarget **frame);

    std::unique_ptr<dxengine> m_engine;
    QSize m_outputSize;
    int m_flags = 0x31;
    float m_scale = 1.0f;
    QHash<QString, std::shared_ptr<ClipRecord>> m_clips;
    std::unique_ptr<textdevicecontext> m_textDeviceContext;
    std::unique_ptr<TextProcessor> m_textProcessor;
};
