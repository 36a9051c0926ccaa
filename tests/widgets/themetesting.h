// Shared by the theme's tests: colours written as the theme's tables write them, a fixture that runs
// each case under the editor's theme, and pictures of widgets in a chosen state.
#pragma once

#include "uilib/anim/canimationwidget.h"
#include "uilib/paint/cstatecolors.h"
#include "widgets/kvstyle.h"
#include "widgets/themeinstaller.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace themetest {

inline QColor hex(const char *name)
{
    return QColor(QString::fromLatin1(name));
}

// "white 20%": white with its alpha fraction set to 0.2.
inline QColor whiteF(double alpha)
{
    QColor color(Qt::white);
    color.setAlphaF(alpha);
    return color;
}

inline QColor blackF(double alpha)
{
    QColor color(Qt::black);
    color.setAlphaF(alpha);
    return color;
}

// "w30", "b24": alpha out of 255.
inline QColor white8(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

inline QColor black8(int alpha)
{
    return QColor(0, 0, 0, alpha);
}

const QColor kNone;
const QColor kClear(Qt::transparent);

// The running theme's colours the tests name most, and what widgets are painted over in pictures.
const QColor kAccent = hex("#FFAF01");  // colour 0
const QColor kConfirm = hex("#00B56D"); // colour 1000
const QColor kBackdrop(0x10, 0x30, 0x50);

// The colour a widget writes its text in (its foreground role).
inline QColor textColorOf(const QWidget &widget)
{
    return widget.palette().color(QPalette::Active, widget.foregroundRole());
}

// The theme's text colour at its faded opacity (0.57).
inline QColor fadedLightText()
{
    QColor color = hex("#F4F4F4");
    color.setAlphaF(0.57);
    return color;
}

inline CStateColors set8(const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled,
                         const QColor &checked, const QColor &checkedHover, const QColor &checkedPressed,
                         const QColor &checkedDisabled)
{
    return CStateColors(normal, hover, pressed, disabled, checked, checkedHover, checkedPressed, checkedDisabled);
}

// "x / y / z / none, repeated": the same three for the resting and the checked states.
inline CStateColors repeated(const QColor &normal, const QColor &hover, const QColor &pressed)
{
    return CStateColors(normal, hover, pressed, kNone, normal, hover, pressed, kNone);
}

// Each case runs under a freshly installed editor theme, owned by the case and gone after it.
class ThemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_owner = std::make_unique<QObject>();
        m_style = ThemeInstaller::install(m_owner.get());
    }
    void TearDown() override { m_owner.reset(); }

    KvStyle &theme() const { return *m_style; }

private:
    std::unique_ptr<QObject> m_owner;
    KvStyle *m_style = nullptr;
};

enum class Look { Normal, Hover, Pressed, Checked, Disabled };

// Puts the state animation at the resting end of a state, as a user sees it once the move ended.
inline void showLook(CAnimationWidget *animation, Look look)
{
    animation->setHoveredProgress(look == Look::Hover || look == Look::Pressed ? 1.0 : 0.0);
    animation->setPressedProgress(look == Look::Pressed ? 1.0 : 0.0);
    animation->setChecked(look == Look::Checked, false);
    animation->setCheckedProgress(look == Look::Checked ? 1.0 : 0.0);
    animation->setDisabledProgress(look == Look::Disabled ? 1.0 : 0.0);
}

// The widget and its children painted over an opaque backdrop, at a device pixel ratio.
inline QImage picture(QWidget &widget, const QColor &backdrop, double ratio = 1.0)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(backdrop);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour of a pixel, in logical coordinates of a picture.
inline QColor pixelAt(const QImage &image, int x, int y)
{
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

// Colours from painting differ from the asked ones by a rounding step at most.
inline bool nearColor(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace themetest

inline void PrintTo(const QColor &color, std::ostream *os)
{
    if (!color.isValid())
        *os << "none";
    else
        *os << color.name(QColor::HexArgb).toStdString();
}

inline void PrintTo(const CStateColors &colors, std::ostream *os)
{
    for (int i = 0; i < CStateColors::Count; ++i) {
        *os << (i ? " / " : "");
        PrintTo(colors.at(i), os);
    }
}
