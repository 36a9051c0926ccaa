/*
 * Declares a radio button icon that is styled from outside and drawn for each animation state.
 * applyStyle() passes the icon to the palette, the setters store the values, and animatedPixmap()
 * reads them when it next paints.
 */
#pragma once

#include "uilib/cicon.h"
#include "uilib/paint/cstatecolors.h"
#include "uilib/style/cdrawable.h"

namespace CAnimationIcon {

// The radio button: a circle whose dot grows from the centre as the button becomes checked.
class RadioIcon : public CIcon, public CDrawable
{
public:
    RadioIcon();

    // No image file has to be loaded, so the icon is valid from construction on.
    bool isValid() const override { return true; }
    QPixmap animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &color,
                           const CAnimationState &state) const override;
    void applyStyle() override;

    void setDotInset(int inset) { m_dotInset = inset; }
    void setBorderWidth(int width) { m_borderWidth = width; }
    void setFillColors(const CStateColors &colors) { m_fillColors = colors; }
    void setBorderColors(const CStateColors &colors) { m_borderColors = colors; }
    void setDotColors(const CStateColors &colors) { m_dotColors = colors; }

    int dotInset() const { return m_dotInset; }
    int borderWidth() const { return m_borderWidth; }
    CStateColors fillColors() const { return m_fillColors; }
    CStateColors borderColors() const { return m_borderColors; }
    CStateColors dotColors() const { return m_dotColors; }

private:
    // Distance from each side of the box to the dot; at 0 the dot is as large as the box.
    int m_dotInset = 0;
    int m_borderWidth = 0;
    CStateColors m_fillColors;
    CStateColors m_borderColors;
    CStateColors m_dotColors;
};

} // namespace CAnimationIcon
