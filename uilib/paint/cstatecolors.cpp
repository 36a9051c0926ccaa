/*
 * Fills and compares the colour slots that stateColor reads.
 */
#include "uilib/paint/cstatecolors.h"

CStateColors::CStateColors()
    : CStateColors(QColor(Qt::transparent))
{
}

CStateColors::CStateColors(const QColor &color)
{
    for (QColor &member : m_colors)
        member = QColor(Qt::transparent);
    m_colors[Normal] = color;
    m_colors[Checked] = color;
    // Must follow the loop: left transparent, these two would hide a disabled part instead of
    // fading it.
    m_colors[Disabled] = QColor();
    m_colors[CheckedDisabled] = QColor();
}

// The array is filled by position, so the parameter order has to match the Index enum.
CStateColors::CStateColors(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled,
                           const QColor &checked, const QColor &checkedHover, const QColor &checkedPressed,
                           const QColor &checkedDisabled)
    : m_colors{normal, hover, pressed, disabled, checked, checkedHover, checkedPressed, checkedDisabled}
{
}

bool CStateColors::operator==(const CStateColors &other) const
{
    for (int i = 0; i < Count; ++i) {
        if (m_colors[i] != other.m_colors[i])
            return false;
    }
    return true;
}
