#pragma once

#include "titles/texteffect.h"

// The "Vacation" title: glyphs swing in rotated and growing from below on the right, hold, and swing out again, with a
// soft shadow and close uniform lines.
class vacation : public texteffect
{
public:
    static constexpr char PresetId[] = "{051C16CA-892B-4015-88C3-BB7FF245C4BA}";

    vacation();
    void buildTimeline() override;

private:
    QVector<TextAnimation> m_templates;
};
