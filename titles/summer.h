#pragma once

#include "titles/texteffect.h"

// The "Summer" title: glyphs grow in from the right, left to right, hold, and shrink away again, with a soft shadow.
class summer : public texteffect
{
public:
    static constexpr char PresetId[] = "{36F1F477-2353-48A4-9DA1-B77C7CF85686}";

    summer();
    void buildTimeline() override;

private:
    QVector<TextAnimation> m_templates;
};
