#pragma once

#include <QColor>
#include <QPalette>

class CStateColors;
struct CAnimationState;
class QBrush;
class QWidget;

// How blendColors moves between two colours.
enum class ColorBlendMode {
    // Each channel, alpha included, in a straight line on the 8-bit values.
    Linear = 0,
    // Colour channels along the square root of the mean of the squares, so that a blend between two
    // bright colours does not pass through a dark one; alpha linearly.
    SquareRoot = 1,
};

// The colour a fraction t (clamped to 0..1) of the way from one colour to the other. Blending from or
// to a transparent colour keeps the other colour's red, green and blue and only moves the alpha, so a
// fade never darkens. An unknown mode blends like SquareRoot.
QColor blendColors(const QColor &from, const QColor &to, double t, int mode = 1);
QColor blendColors(const QColor &from, const QColor &to, double t, ColorBlendMode mode);

// The foreground painted over the background (source-over).
QColor compositeColor(const QColor &background, const QColor &foreground);
inline QColor compositeOver(const QColor &bottom, const QColor &top)
{
    return compositeColor(bottom, top);
}

// The colour to paint now for a colour set and the state of a widget's animation.
QColor stateColor(const CStateColors &colors, const CAnimationState &state);

// Whether text on this colour should be light. Invalid and fully transparent colours are not dark.
bool isDarkColor(const QColor &color);

// A copy of the colour whose alpha is replaced by the fraction (not multiplied).
QColor withAlpha(const QColor &color, double alpha);

// Writers of a widget's QPalette; each changes nothing when the value is already there and nothing
// for a null widget. The roles Base and Window also switch the widget's background auto-fill on.
void setWidgetBackgroundBrush(QWidget *widget, const QBrush &brush);
// Active and inactive groups get the colour, the disabled group the colour at alpha 0.6.
void setWidgetRoleColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);
void setWidgetBackgroundColor(QWidget *widget, const QColor &color);
// The text role of spin boxes, the foreground role of every other widget.
void setWidgetTextColor(QWidget *widget, const QColor &color);
