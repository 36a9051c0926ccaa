#pragma once

#include "titles/texteffect.h"

// The "Barcode" title: glyphs slide in from the right like the bars of a scanned code while the words appear one after
// the other in reading order; the whole title fades out over the last 5 %.
class barcode : public texteffect
{
public:
    static constexpr char PresetId[] = "{7D57D456-A34F-47B4-AB89-E6D18FFFDF75}";

    barcode();
    void buildTimeline() override;

private:
    QVector<TextAnimation> m_templates;
};
