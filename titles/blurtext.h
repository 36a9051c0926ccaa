#pragma once

#include "titles/texteffect.h"

// The "Blur" title: the text is cut into five segments that come into focus glyph by glyph in a random order, 20
// thousandths apart, stay sharp and blur away again, while the whole title shrinks slightly.
class blurtext : public texteffect
{
public:
    static constexpr char PresetId[] = "{931E575B-2E2E-44B1-B64B-450C7E1CFD7E}";

    blurtext();
    void buildTimeline() override;

    // Where the five segments of a text of this length begin, followed by the length.
    static QVector<int> segmentBoundaries(int length);

private:
    QVector<TextAnimation> m_templates;
};
