#pragma once

#include "foundation/time.h"
#include "platform/base/hresult.h"
#include "render/effect.h"
#include "titles/textanimationrecord.h"

#include <QBrush>
#include <QColor>
#include <QString>
#include <QVector>

#include <memory>

class TextFormat;
class TextLayout;
class textdevicecontext;

namespace gpu {
class Texture;
}

// A title preset animated glyph by glyph: the text is laid out once, its subclass supplies the
// animations of its ranges (buildTimeline), and every draw paints the text at one moment of the
// animation (progress 0 to 1) into a texture through the text device context. Subclasses that
// post-process the drawn text override draw() and call the base to paint.
//
// The format and the layout are made by the first draw and kept: the text, the alignments and the
// font set later do not change them (a colour does, at the next draw). Used by the thread that
// composes the render context's frames.
class texteffect : public effect
{
public:
    ~texteffect() override;

    // The effect of the animated preset with this id, or null for any other preset (those are
    // drawn by the Qt text path).
    static std::unique_ptr<texteffect> create(const QString &presetId);

    void setColor(const QColor &color);
    void setText(const QString &text);
    void setTextAlignment(int alignment);
    void setParagraphAlignment(int alignment);
    // What the presets that move at random draw their values from. The render sets it from the
    // clip, so that every preview and every export of a project shows the same frames.
    void setRandomSeed(quint32 seed) { m_randomSeed = seed; }
    quint32 randomSeed() const { return m_randomSeed; }
    // A seed that stays the same for a clip across runs and machines (FNV-1a of the uuid's UTF-8).
    static quint32 seedOf(const QString &clipUuid);
    // The time since the animation started, for the presets whose motion steps with the clock
    // rather than with the progress. The render sets it before every draw.
    void setAnimationTime(Time sinceStart) { m_animationTime = sinceStart; }
    Time animationTime() const { return m_animationTime; }

    // Paints the text at `progress` into `view` (a render target texture the size of the output).
    // Returns the first failure; nothing is drawn after one.
    virtual HRESULT draw(textdevicecontext *context, gpu::Texture *view, float progress, bool clear);
    virtual void buildTimeline();

    void addAnimation(const TextAnimationRecord &record);
    void clearAnimations();

    const QVector<TextAnimationRecord> &animations() const { return m_animations; }
    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    QString fontFamily() const { return m_fontFamily; }
    float fontSize() const { return m_fontSize; }
    float marginX() const { return m_marginX; }
    float marginY() const { return m_marginY; }
    float shadowOffsetX() const { return m_shadowOffsetX; }
    float shadowOffsetY() const { return m_shadowOffsetY; }
    int textAlignment() const { return m_textAlignment; }
    int paragraphAlignment() const { return m_paragraphAlignment; }
    const TextFormat *textFormat() const { return m_textFormat.get(); }
    const TextLayout *textLayout() const { return m_textLayout.get(); }

protected:
    texteffect(const QString &fontFamily, float fontSize, float shadowOffset = 0.0f);

    // A record over the whole text whose glyph units are the text's characters.
    TextAnimationRecord wholeTextRecord(const TextAnimation &animation) const;

    float m_marginX = 20.0f;
    float m_marginY = 20.0f;
    float m_shadowOffsetX = 0.0f;
    float m_shadowOffsetY = 0.0f;
    float m_fontSize = 128.0f;
    QColor m_color{Qt::white};
    QString m_fontFamily{QStringLiteral("Six Caps")};
    QString m_text;
    int m_textAlignment = 2;
    int m_paragraphAlignment = 2;
    std::unique_ptr<TextLayout> m_textLayout;
    std::unique_ptr<TextFormat> m_textFormat;
    QBrush m_brush{Qt::NoBrush};
    QBrush m_shadowBrush{Qt::NoBrush};
    QVector<TextAnimationRecord> m_animations;
    quint32 m_randomSeed = 0;
    Time m_animationTime;

private:
    HRESULT prepareLayout(textdevicecontext *context);
    HRESULT attachAnimations();
};
