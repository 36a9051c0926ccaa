#pragma once

#include "uilib/anim/canimationinactive.h"

// The animated hover, press and checked looks of a control, on top of the disabled fade. Edit fields
// (tracking level 2) use the checked progress as their keyboard-focus look. Painting blends the
// state colours and icon images by these progress values.
class CAnimationWidget : public CAnimationInactive
{
    Q_OBJECT
    Q_PROPERTY(double hoveredProgress READ hoveredProgress WRITE setHoveredProgress NOTIFY hoveredProgressChanged)
    Q_PROPERTY(double pressedProgress READ pressedProgress WRITE setPressedProgress NOTIFY pressedProgressChanged)
    Q_PROPERTY(double checkedProgress READ checkedProgress WRITE setCheckedProgress NOTIFY checkedProgressChanged)

public:
    CAnimationWidget(int trackingLevel, QObject *parent = nullptr);
    ~CAnimationWidget() override;

    void setHovered(bool hovered, bool animated);
    void setPressed(bool pressed, bool animated);
    void setChecked(bool checked, bool animated);
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    bool isChecked() const { return m_checked; }

    double hoveredProgress() const { return m_hoveredProgress; }
    double pressedProgress() const { return m_pressedProgress; }
    double checkedProgress() const { return m_checkedProgress; }
    void setHoveredProgress(double value);
    void setPressedProgress(double value);
    void setCheckedProgress(double value);
    bool hasHoverProgress() const;
    bool hasPressedProgress() const;

    // Customised curves survive theme switches. Pressing always follows the theme.
    void setHoveredAnimation(const AnimationParams &params);
    void setCheckedAnimation(const AnimationParams &params);

    void applyStyle() override;

Q_SIGNALS:
    void hoveredProgressChanged(double value);
    void pressedProgressChanged(double value);
    void checkedProgressChanged(double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveState(bool &state, bool value, const char *property, bool animated);

    bool m_hovered = false;
    bool m_pressed = false;
    bool m_checked = false;
    bool m_hoveredAnimationCustomised = false;
    bool m_checkedAnimationCustomised = false;
    double m_hoveredProgress = 0.0;
    double m_pressedProgress = 0.0;
    double m_checkedProgress = 0.0;
};
