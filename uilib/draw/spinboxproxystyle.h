#pragma once

#include <QProxyStyle>
#include <QStyleOptionSpinBox>

class CSpinBoxDraw;

// Lays a spin box out the way its drawing part paints it: the edit field inside the frame, the step
// arrows in a column at the right meeting at the centre line, and the step buttons disabled at the
// range limits. Everything else is the application style's.
class SpinBoxProxyStyle : public QProxyStyle
{
public:
    explicit SpinBoxProxyStyle(CSpinBoxDraw *panel);
    ~SpinBoxProxyStyle() override;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

private:
    int arrowColumnWidth(const QStyleOptionSpinBox *option) const;

    CSpinBoxDraw *m_panel;
};
