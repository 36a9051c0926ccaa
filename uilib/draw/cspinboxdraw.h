#pragma once

#include "uilib/draw/cpaneldraw.h"

#include <memory>

class CDrawArrow;
class CPaintContext;
class QStyleOptionSpinBox;

// The themed frame of a spin box with its two step arrows stacked at the right edge. On a real spin
// box it installs a proxy style, so that Qt lays the edit field and the step buttons out exactly
// where the frame and the arrows are drawn (hover and press tests then match the picture).
class CSpinBoxDraw : public CPanelDraw
{
public:
    explicit CSpinBoxDraw(QWidget *spinBox);
    ~CSpinBoxDraw() override;

    CDrawArrow *upArrow() const { return m_upArrow.get(); }
    CDrawArrow *downArrow() const { return m_downArrow.get(); }

    void paintArrows(CPaintContext &context, const QStyleOptionSpinBox *option);

private:
    std::unique_ptr<CDrawArrow> m_upArrow;
    std::unique_ptr<CDrawArrow> m_downArrow;
};
