#pragma once

#include "uilib/cicon.h"
#include "uilib/paint/cstatecolors.h"
#include "uilib/style/cdrawable.h"

#include <QPainterPath>

namespace CAnimationIcon {

// The check box of the library's buttons: a rounded box whose check mark is stroked along its path as
// the button becomes checked and fades by colour as it is unchecked. One instance draws every check
// box, each in its own animation state; the palette sets its sizes and colours.
class CheckBoxIcon : public CIcon, public CDrawable
{
public:
    CheckBoxIcon();

    bool isValid() const override { return true; }
    QPixmap animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &color,
                           const CAnimationState &state) const override;
    void applyStyle() override;

    void setBorderWidth(int width) { m_borderWidth = width; }
    void setCornerRadius(int radius) { m_cornerRadius = radius; }
    void setCheckWidth(double width) { m_checkWidth = width; }
    void setCheckPath(const QPainterPath &path);
    void setFillColors(const CStateColors &colors) { m_fillColors = colors; }
    void setBorderColors(const CStateColors &colors) { m_borderColors = colors; }
    void setCheckColors(const CStateColors &colors) { m_checkColors = colors; }

    int borderWidth() const { return m_borderWidth; }
    int cornerRadius() const { return m_cornerRadius; }
    double checkWidth() const { return m_checkWidth; }
    QPainterPath checkPath() const { return m_checkPath; }
    double checkLength() const { return m_checkLength; }
    CStateColors fillColors() const { return m_fillColors; }
    CStateColors borderColors() const { return m_borderColors; }
    CStateColors checkColors() const { return m_checkColors; }

private:
    int m_borderWidth = 0;
    int m_cornerRadius = 0;
    double m_checkWidth = 0.0;
    QPainterPath m_checkPath;
    double m_checkLength = 0.0;
    CStateColors m_fillColors;
    CStateColors m_borderColors;
    CStateColors m_checkColors;
};

} // namespace CAnimationIcon
