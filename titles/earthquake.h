#pragma once

#include "titles/texteffect.h"

#include <QVector>

// The "Earthquake" title: the text shakes with a directional blur whose direction and strength
// change at random every 5 frames (and vary within those frames), and fades out over the last 5 %.
// The frames are counted on the clock, not by the draws: a preview at its own rate, a preview
// after a seek and an export must show the same shake at the same moment. The random value of a
// group of 5 frames comes from the effect's seed and the group's number alone.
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

    // One frame of the shake lasts one frame of a 30 fps export, whatever rate the frames are
    // drawn at.
    static constexpr qint64 ShakeFrameTicks = Time::TicksPerSecond / 30;

    struct ShakeFrame
    {
        int group = 0; // which group of 5 frames, and so which random value
        int k = 0;     // the frame's place in its group, 0 to 4
    };
    // The frame of the shake at a time since the animation started (before it, the first frame).
    static ShakeFrame shakeFrameAt(Time sinceStart);
    // The random value of a group of 5 frames, in [0, 1).
    static double groupValue(quint32 seed, int group);

    // The passes for random value b on frame k of its group: none at b <= 0.4 (the text is drawn
    // straight into the output).
    static QVector<BlurPass> blurPasses(double b, int k);

private:
    QVector<TextAnimation> m_templates;
};
