#pragma once

#include "render/rendertarget.h"
#include "titles/texteffect.h"

// The "Adventure" title: glyphs appear one by one in a random order while the title widens from
// 90 % to its full width, then fade out over the last 5 %; the drawn text is then rippled by a
// displacement picture that slides with the progress.
class adventure : public texteffect
{
public:
    static constexpr char PresetId[] = "{20011B43-75A9-4C15-9A50-D7061F26D4FD}";
    static constexpr char DisplacementShaderId[] = "{BD419152-F8FE-403F-8F33-4567B73A4084}";

    adventure();
    ~adventure() override;

    HRESULT draw(textdevicecontext *context, gpu::Texture *view, float progress, bool clear) override;
    void buildTimeline() override;

    // The displacement picture in a staging target of the engine's pool, once prepared.
    rendertarget *displacementTexture() const { return m_displacement.get(); }
    static QString displacementMapPath();

private:
    HRESULT prepareDisplacement(textdevicecontext *context);

    QVector<TextAnimation> m_templates;
    rendertargetptr m_displacement;
};
