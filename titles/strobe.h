#pragma once

#include "titles/texteffect.h"

// The "Strobe" title: a narrow window sweeps back and forth over the glyphs and hides those it passes over, while the
// whole title flickers and finally goes out.
class strobe : public texteffect
{
public:
    static constexpr char PresetId[] = "{17B6848D-1220-4A0F-A67C-A8CF7F08D17A}";

    strobe();
    void buildTimeline() override;

private:
    QVector<TextAnimation> m_templates;
};
