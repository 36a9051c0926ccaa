#pragma once

#include "uilib/cicon.h"
#include "uilib/paint/cstatecolors.h"
#include "uilib/style/cdrawable.h"

namespace CAnimationIcon {

// The on/off switch: a pill-shaped track whose knob slides across as the switch turns on, while the
// glyph in the knob fades from a cross to a check mark (changing at the middle of the movement). The
// glyph takes the track's colour.
class ToggleIcon : public CIcon, public CDrawable
{
public:
    ToggleIcon();

    bool isValid() const override { return true; }
    QPixmap animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &color,
                           const CAnimationState &state) const override;
    void applyStyle() override;

    void setKnobInset(int inset) { m_knobInset = inset; }
    void setTrackColors(const CStateColors &colors) { m_trackColors = colors; }
    void setKnobColors(const CStateColors &colors) { m_knobColors = colors; }

    int knobInset() const { return m_knobInset; }
    CStateColors trackColors() const { return m_trackColors; }
    CStateColors knobColors() const { return m_knobColors; }

    // The SVG text of the glyph at a checked progress, in the track colour of that moment.
    static QString glyphSvg(double checkedProgress, const QColor &trackColor);

private:
    int m_knobInset = 0;
    CStateColors m_trackColors;
    CStateColors m_knobColors;
};

} // namespace CAnimationIcon
