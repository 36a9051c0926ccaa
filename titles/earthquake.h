#pragma once

#include "titles/texteffect.h"

#include <QVector>

// The "Earthquake" title: the text shakes with a directional blur whose direction and strength
// change at random every 5 frames (and vary within those frames), and fades out over the last 5 %.
// The random values come from the effect's seed and the number of the group of 5 frames, so the
// same clip shakes the same way in every render.
class earthquake : public texteffect
{
public:
    static constexpr char PresetId[] = "{C928710E-4874-4791-9127-A9DD4648CBB0}";
    static constexpr char DirectionalBlurShaderId[] = "{7347DF16-EB79-4A89-AECA-4F51AEC6215E}";

    // One draw of the directional blur: from the text (or the other working target) into a
    // working target, or into the output when `intoView`.
    struct BlurPass
    {
        float angle = 0.0f;
        float amount = 0.0f;
        bool intoView = false;
    };

    earthquake();

    HRESULT draw(textdevicecontext *context, gpu::Texture *view, float progress, bool clear) override;
    void buildTimeline() override;

    // Advances the frame counter, drawing a new random value every 5 frames; returns the index of
    // the frame within its group of 5.
    int advanceFrame();
    // The random value of a group of 5 frames, in [0, 1).
    static double groupValue(quint32 seed, int group);
    int frameCounter() const { return m_frameCounter; }
    double randomValue() const { return m_randomValue; }

    // The passes for random value b on frame k of its group: none at b <= 0.4 (the text is drawn
    // straight into the output).
    static QVector<BlurPass> blurPasses(double b, int k);

private:
    QVector<TextAnimation> m_templates;
    int m_frameCounter = 0;
    int m_group = 0;
    double m_randomValue = 0.0;
};
