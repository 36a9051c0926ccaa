#pragma once

#include <QColor>

// The eight colours of a drawn part, one per interaction state. Hover and pressed colours are overlays
// laid over the idle colour; a disabled colour that is invalid fades the part, a transparent one hides
// it, any other is blended to.
class CStateColors
{
public:
    enum Index {
        Normal = 0,
        Hover,
        Pressed,
        Disabled,
        Checked,
        CheckedHover,
        CheckedPressed,
        CheckedDisabled,
        Count
    };

    CStateColors();
    // The same colour idle and checked, no overlays, faded when disabled.
    CStateColors(const QColor &color); // NOLINT(google-explicit-constructor): a colour reads as a set
    CStateColors(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled,
                 const QColor &checked, const QColor &checkedHover, const QColor &checkedPressed,
                 const QColor &checkedDisabled);

    const QColor &at(int index) const { return m_colors[index]; }
    void set(int index, const QColor &color) { m_colors[index] = color; }

    const QColor &normal() const { return m_colors[Normal]; }
    const QColor &hover() const { return m_colors[Hover]; }
    const QColor &pressed() const { return m_colors[Pressed]; }
    const QColor &disabled() const { return m_colors[Disabled]; }
    const QColor &checked() const { return m_colors[Checked]; }
    const QColor &checkedHover() const { return m_colors[CheckedHover]; }
    const QColor &checkedPressed() const { return m_colors[CheckedPressed]; }
    const QColor &checkedDisabled() const { return m_colors[CheckedDisabled]; }

    bool operator==(const CStateColors &other) const;
    bool operator!=(const CStateColors &other) const { return !(*this == other); }

private:
    QColor m_colors[Count];
};
