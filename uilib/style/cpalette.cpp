/*
 * Answers questions about the look from numbered tables and pushes the answers into widgets. The
 * public apply methods test their target before they use it, pick table rows by style type and
 * call the target's setters; the private button methods rely on applyButton() for that test. Most
 * values are read through the virtual lookups, so a subclass that overrides a role also changes
 * the widgets that use it, while literals written in an apply method stay fixed. Text and overlay
 * colours depend on how dark a given background is, or on isDark() when there is none to judge.
 */
#include "uilib/style/cpalette.h"

#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationwidget.h"
#include "uilib/cicon.h"
#include "uilib/draw/cbuttondraw.h"
#include "uilib/draw/cdrawarrow.h"
#include "uilib/draw/cspinboxdraw.h"
#include "uilib/edits/clinedit.h"
#include "uilib/edits/ctextedit.h"
#include "uilib/icons/canimationcheckboxicon.h"
#include "uilib/icons/canimationradioicon.h"
#include "uilib/icons/canimationtoggleicon.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/scroll/canimationscrollbar.h"
#include "uilib/slider/cslider.h"
#include "uilib/style/cstyle.h"
#include "uilib/style/cuifont.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cwindow.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPainterPath>

namespace {

QColor black(int alpha)
{
    return QColor(0, 0, 0, alpha);
}

// QColor::name() gives #RRGGBB and drops the alpha, so a translucent colour is laid over the
// background first. Without that step black at alpha 46 would come out as plain #000000.
QString opaqueName(const QColor &color, const QColor &background)
{
    return (color.alpha() == 255 ? color : compositeColor(background, color)).name();
}

// styleSheet() fills the places in this order: border, background, text, disabled text, selected
// item, separator. The disabled:selected rule names two states and so wins over the plain selected
// rule, which keeps a disabled entry free of the highlight.
const char kMenuStyleSheet[] =
    "QMenu {    border: 1px solid %1;    background-color: %2;    color: %3;    padding: 0px;}"
    "QMenu::item {    padding: 3px 35px 3px 20px;    background-color: transparent;}"
    "QMenu::item:disabled {    color: %4;}"
    "QMenu::item:selected {    background-color: %5;}"
    "QMenu::item:disabled:selected {    background-color: transparent;}"
    "QMenu::separator {    height: 1px;    margin-top: 2px;    margin-bottom: 2px;    background: %6;}";

} // namespace

Cpalette::Cpalette(QObject *parent)
    : QObject(parent)
{
}

Cpalette::~Cpalette() = default;

Cpalette *Cpalette::current()
{
    // The registry is asked on each call, so a caller that wants to follow a theme switch should
    // call again and not keep the pointer.
    return CStyle::instance()->currentPalette();
}

QString Cpalette::styleId() const
{
    return QStringLiteral("Cpalette");
}

QString Cpalette::styleName() const
{
    return QStringLiteral("Cpalette");
}

QString Cpalette::styleTitle() const
{
    return QString();
}

bool Cpalette::isDark() const
{
    return false;
}

// An unknown role answers 0, the same as a role whose value really is 0, so a mistyped number
// shows up only as a missing width, size or gap.
int Cpalette::metric(int role) const
{
    switch (role) {
    case 0:
        return 1;
    case 1:
        return 20;
    case 2:
        return 0;
    case 3:
    case 4:
    case 5:
        // Roles 3 to 5 follow 0 to 2: role 4 asks for role 1 and answers 20.
        return metric(role - 3);
    case 6:
        return 1;
    case 7:
    case 8:
    case 9:
        return metric(role - 7);
    case 10:
        return 3;
    case 11:
    case 16:
    case 17:
        return 150;
    case 12:
        return 200;
    case 13:
    case 14:
    case 15:
        // These take two steps: role 14 asks for role 8, which asks for role 1 and answers 20.
        // Overriding role 8 changes 14 too, while overriding role 1 changes 4, 8 and 14.
        return metric(role - 6);
    case 18:
    case 20:
    case 21:
    case 31:
        return 8;
    case 19:
    case 23:
    case 28:
        return 0;
    case 22:
    case 24:
    case 30:
    case 32:
        return 1;
    case 25:
    case 26:
        return 24;
    case 27:
        // The fixed width of style 26 follows the minimum height of edit fields and combo boxes,
        // so both stay at 24 unless a subclass separates them.
        return metric(25);
    case 29:
        return 12;
    case 33:
        return 16;
    case 34:
    case 35:
        return 14;
    default:
        return 0;
    }
}

double Cpalette::opacity(int role) const
{
    switch (role) {
    case 0:
        return 0.6;
    case 1:
        return 0.57;
    default:
        return 0.0;
    }
}

QSize Cpalette::defaultSize(int role) const
{
    return role == 0 ? QSize(92, 36) : QSize(0, 0);
}

// Roles 3 and 5 have no case and come out as zero margins. A filled button therefore has border
// widths of 0 and an icon button has no padding, until a subclass answers these roles.
QMargins Cpalette::margins(int role) const
{
    switch (role) {
    case 0:
        return QMargins(16, 16, 16, 16);
    case 1:
        return QMargins(16, 8, 8, 16);
    case 2:
        return QMargins(4, 4, 4, 4);
    case 4:
        return QMargins(16, 4, 16, 4);
    case 6:
        return QMargins(12, 4, 12, 4);
    case 7:
        return QMargins(8, 0, 8, 0);
    default:
        return QMargins(0, 0, 0, 0);
    }
}

QColor Cpalette::color(int role) const
{
    switch (role) {
    case 1:
        // No background is passed, so isDark() decides: black at alpha 46 on a light theme, white
        // at alpha 60 on a dark one.
        return pressedOverlayColor();
    case 2:
    case 9:
        return QColor(0xFF, 0xFF, 0xFF);
    case 3:
        return black(56);
    case 4:
    case 7:
    case 10:
        // The outline and shadow roles lead back to role 3: 15 asks for 11, then 4, then 3.
        // Overriding role 3 alone therefore changes 4, 7, 8, 10, 11, 14 and 15 as well.
        return color(3);
    case 5:
        return black(isDark() ? 128 : 64);
    case 6:
    case 17:
        return QColor(0xF4, 0xF4, 0xF4);
    case 8:
    case 11:
        return color(4);
    case 12:
        return color(1);
    case 13:
        return color(9);
    case 14:
        return color(10);
    case 15:
        return color(11);
    case 16:
        return QColor(0x2C, 0x2B, 0x30);
    case 18:
        return QColor(0x45, 0x8B, 0xCF);
    case 19:
        return QColor(0xFF, 0x37, 0x3A);
    case 20:
        return QColor(0x47, 0xAD, 0x74);
    case 21:
        return QColor(0x65, 0x65, 0x65);
    default:
        return QColor();
    }
}

// The first four values of a set belong to the unchecked state and the last four to the checked
// one. Hover and pressed are mostly translucent overlays, which is why a set can be shared by
// widgets with different fills.
CStateColors Cpalette::stateColors(int role) const
{
    const QColor hover = hoverOverlayColor();
    const QColor pressed = pressedOverlayColor();
    const QColor invalid;
    const QColor transparent(Qt::transparent);
    switch (role) {
    case 0:
        return CStateColors(transparent, hover, pressed, invalid, pressed, pressed, pressed, invalid);
    case 1:
    case 2:
    case 6:
        // As sets 0 and 5, asked again so that a theme changing those changes these.
        return stateColors(role == 6 ? 5 : 0);
    case 3: {
        const QColor base = color(0);
        return CStateColors(color(21), base, compositeColor(base, pressed), invalid, base, hover,
                            compositeColor(base, pressed), invalid);
    }
    case 4: {
        const QColor white(0xFF, 0xFF, 0xFF);
        const QColor off(0xF4, 0xF4, 0xF4);
        // Edit panels and combo boxes both take their fill from this set and their border from set
        // 5, so a change to either set alters both kinds of field.
        return CStateColors(white, white, white, off, white, white, white, off);
    }
    case 5: {
        const QColor off(0xF1, 0xF1, 0xF1);
        // Only the normal and disabled borders are fixed greys here. Hover, pressed and checked
        // come from the overlays and so change with isDark().
        return CStateColors(QColor(0xE2, 0xE2, 0xE2), hover, pressed, off, pressed, pressed, pressed, off);
    }
    case 7:
        // Both halves are equal, so a checked title bar button looks like an unchecked one.
        return CStateColors(transparent, hover, pressed, invalid, transparent, hover, pressed, invalid);
    case 8: {
        const QColor red(0xE8, 0x11, 0x23);
        const QColor darkRed(0xA9, 0x28, 0x31);
        // The close button uses opaque reds in place of the overlays, so isDark() has no effect on
        // this set.
        return CStateColors(transparent, red, darkRed, invalid, transparent, red, darkRed, invalid);
    }
    case 9:
        return CStateColors(textColor());
    default:
        return CStateColors(invalid);
    }
}

ArrowGeometry Cpalette::arrowGeometry(int type) const
{
    ArrowGeometry geometry;
    switch (type) {
    case 0:
        geometry.size = QSize(8, 5);
        geometry.direction = ArrowGeometry::Down;
        geometry.margins = QMargins(0, 1, 0, 0);
        break;
    case 1:
        geometry.size = QSize(5, 8);
        geometry.direction = ArrowGeometry::Right;
        geometry.margins = QMargins(0, 1, 0, 0);
        break;
    case 2:
        geometry.size = QSize(8, 5);
        geometry.direction = ArrowGeometry::Up;
        // Types 2 and 3 are the two arrows of a spin box, with mirrored margins that put the
        // larger gap on the outer side. Glyph and margins add up to 11 for each (4 + 5 + 2 and 2 +
        // 5 + 4). The pair thus needs 22, which with a border of 1 above and below makes the 24 of
        // metric 25.
        geometry.margins = QMargins(8, 4, 8, 2);
        break;
    case 3:
        geometry.size = QSize(8, 5);
        geometry.direction = ArrowGeometry::Down;
        geometry.margins = QMargins(8, 2, 8, 4);
        break;
    default:
        // A zero size stands for no arrow, so an unknown type draws nothing of its own.
        geometry.size = QSize(0, 0);
        geometry.direction = ArrowGeometry::Down;
        break;
    }
    return geometry;
}

AnimationParams Cpalette::animationParams(int preset) const
{
    // The presets share the range 0.0 to 1.0 and differ in curve and duration alone. Each
    // direction has its own pair: preset 1 takes 200 ms forward and 500 ms back.
    auto params = [](QEasingCurve::Type forward, int forwardMs, QEasingCurve::Type backward, int backwardMs) {
        return AnimationParams(forward, forwardMs, backward, backwardMs, QVariant(0.0), QVariant(1.0));
    };
    switch (preset) {
    case 0:
        return params(QEasingCurve::OutCubic, 500, QEasingCurve::InCubic, 500);
    case 1:
        return params(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500);
    case 2:
        return params(QEasingCurve::OutCubic, 200, QEasingCurve::OutCubic, 200);
    case 3:
        return params(QEasingCurve::OutCubic, 300, QEasingCurve::InCubic, 500);
    case 4:
        return params(QEasingCurve::OutCubic, 150, QEasingCurve::InCubic, 350);
    default:
        return AnimationParams();
    }
}

QString Cpalette::iconPath(int role) const
{
    switch (role) {
    case 0:
    case 6:
    case 7:
    case 8:
    case 9:
        return QStringLiteral("");
    case 1:
        // Roles 1 to 3 answer names, not resource paths. applyToggleIcons() compares an icon's
        // name with the same strings, so a string changed here must be changed there too, or the
        // icon gets no colours or sizes.
        return QStringLiteral("CheckBoxIcon1");
    case 2:
        return QStringLiteral("RadioIcon1");
    case 3:
        return QStringLiteral("ToggleIcon1");
    case 4:
    case 5:
        return QStringLiteral(":/uilib/close-10.svg");
    case 10:
        return QStringLiteral(":/uilib/titlebar-minimize.svg");
    case 11:
        return QStringLiteral(":/uilib/titlebar-maximize.svg");
    case 12:
        return QStringLiteral(":/uilib/titlebar-restore.svg");
    case 13:
        return QStringLiteral(":/uilib/titlebar-close.svg");
    default:
        return QString();
    }
}

void Cpalette::applyWindow(CWindow *window, int styleType)
{
    if (!window)
        return;
    // Each kind takes five colours and metrics from its own row: background, outline colour,
    // outline width, shadow colour, shadow size, shadow offset.
    int colorBase = 2;
    // The bases are the first row numbers, and the code below adds 1 and 2 to them. Style 4 reads
    // colours 9, 10 and 11 and metrics 7, 8 and 9, which gives a white background, an outline 1
    // wide, a shadow of size 20 and an offset of 0. Unlisted style types use the rows at 2 and 0.
    int metricBase = 0;
    switch (styleType) {
    case 1:
    case 2:
        colorBase = 6;
        metricBase = 3;
        break;
    case 3:
    case 4:
        colorBase = 9;
        metricBase = 7;
        break;
    case 5:
        colorBase = 13;
        metricBase = 13;
        break;
    default:
        break;
    }
    CBorder *border = window->border();
    border->setBackground(QBrush(color(colorBase)));
    border->setColor(color(colorBase + 1));
    // Style 6 uses the default rows except for its outline width, which has a role of its own.
    // Both answer 1 here, but a subclass can change one without the other.
    border->setWidth(styleType == 6 ? metric(30) : metric(metricBase));
    border->setShadowColor(color(colorBase + 2));
    border->setShadowSize(metric(metricBase + 1));
    border->setShadowOffset(metric(metricBase + 2));
    // Styles 3 and 4 share their rows; the minimum content width of 200 applies to style 4 alone,
    // and only once a content widget has been set.
    if (styleType == 4 && window->contentWidget())
        window->contentWidget()->setMinimumWidth(metric(12));
}

void Cpalette::applyPanel(CPanelDraw *, int)
{
    // The library's light theme leaves panels as they are; the application's theme styles them.
}

void Cpalette::applyLabel(QLabel *label, int styleType)
{
    if (!label)
        return;
    // Zero and the "none" value of -1 leave the label's colour alone. A positive type with no case
    // below still gets the text colour, and nothing else.
    if (styleType > 0)
        setWidgetTextColor(label, styleType == 8 ? color(19) : textColor());
    switch (styleType) {
    case 7:
        // A default-constructed QFont is the application's font. The comparison avoids a needless
        // setFont() when the theme is applied again.
        if (label->font() != QFont())
            label->setFont(QFont());
        break;
    case 8: {
        const QFont font = CUiFont::font(metric(29), 50);
        if (label->font() != font)
            label->setFont(font);
        label->setAlignment(Qt::Alignment(0xA4));
        // A plain QLabel has no elide mode, so long text is shortened only when the label is a
        // CWidgetText.
        if (auto *text = qobject_cast<CWidgetText *>(label))
            text->setElideMode(Qt::ElideRight);
        break;
    }
    case 9:
        label->setWordWrap(true);
        break;
    case 27: {
        label->setContentsMargins(8, 4, 8, 4);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QFont font = CUiFont::font(12, 75);
        if (label->font() != font)
            label->setFont(font);
        break;
    }
    default:
        break;
    }
}

void Cpalette::applyDelimiter(QWidget *, int)
{
}

namespace {

// A solid fill that darkens under the pointer and the press, and fades when disabled.
CStateColors overlaidFill(const Cpalette &palette, const QColor &fill)
{
    // The overlays are asked for without a background, so they follow the theme's isDark() and not
    // the brightness of the fill.
    const QColor hover = palette.hoverOverlayColor();
    const QColor pressed = palette.pressedOverlayColor();
    return CStateColors(fill, hover, pressed, QColor(), fill, hover, pressed, QColor());
}

// Replaces the checked curve only when it changes, so re-applying a theme does not restart a move.
void setCheckedAnimation(CButton *button, const AnimationParams &params)
{
    // A null button, or one that has no state animation, is skipped here; the caller needs no test
    // of its own.
    CAnimationWidget *animation = button ? button->stateAnimation() : nullptr;
    if (!animation)
        return;
    if (animation->animator()->params("checkedProgress") != params)
        animation->setCheckedAnimation(params);
}

} // namespace

void Cpalette::applyButton(CButtonDraw *button, int styleType, const QString &iconName)
{
    if (!button)
        return;
    // A given name is set each time. An empty name is passed on only while the button has no icon,
    // so applying the theme again does not wipe an icon that was set elsewhere.
    if (!iconName.isEmpty() || !button->icon())
        button->setIcon(iconName);
    switch (styleType) {
    case 11:
    case 20:
    case 21:
        applyFilledButton(button);
        break;
    case 12:
        applyIconButton(button);
        break;
    case 13:
    case 14:
    case 15:
        applyToggleButton(button, styleType, iconName);
        break;
    case 16:
    case 17:
        applyMenuItem(button, styleType == 17);
        break;
    case 18:
        applyComboBox(button);
        break;
    case 19:
        applyComboItem(button);
        break;
    case 22:
    case 23:
    case 24:
    case 25:
        applyTitleBarButton(button, styleType == 25);
        break;
    case 26:
        applyIconButton(button);
        // The mixin may have no widget behind it; cursor and width are then left out. This must
        // follow applyIconButton(), which supplies the rest of the look for style 26.
        if (QWidget *widget = button->widget()) {
            widget->setCursor(Qt::ArrowCursor);
            widget->setFixedWidth(metric(27));
        }
        break;
    case 28:
        applyGreyButton(button);
        break;
    default:
        break;
    }
}

void Cpalette::applyFilledButton(CButtonDraw *button)
{
    button->setBackgroundColors(overlaidFill(*this, color(21)));
    button->setCornerRadii(CornerRadii(metric(19)));
    button->setBorderWidths(margins(3));
    // This is the reverse of textColor(): a light theme takes the light colour 17, which stands
    // out against the dark grey 0x65 of colour 21.
    button->setTextColors(CStateColors(isDark() ? color(16) : color(17)));
    button->setPadding(margins(4));
    if (QWidget *widget = button->widget())
        widget->setMinimumSize(defaultSize(0));
}

void Cpalette::applyIconButton(CButtonDraw *button)
{
    button->setPadding(margins(5));
    button->setTextColors(stateColors(3));
    button->setIconTinted(true);
}

void Cpalette::applyToggleButton(CButtonDraw *button, int styleType, const QString &iconName)
{
    const int iconRole = styleType - 12; // check box 1, radio 2, toggle switch 3
    button->setTextColors(CStateColors(textColor()));
    button->setSpacing(metric(styleType == 14 ? 21 : 20));
    // The default icon is set again on each apply when no name is given, so a subclass that
    // answers another icon for this role takes effect on a theme switch.
    if (iconName.isEmpty())
        button->setIcon(iconPath(iconRole));
    button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (styleType == 13)
        button->setIconTinted(false);
    // The look above works for any CButtonDraw, but checking, size policy and animation belong to
    // CButton. Other users of the mixin stop here.
    auto *widget = dynamic_cast<CButton *>(button);
    if (!widget)
        return;
    widget->setCheckable(true);
    widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (styleType == 14)
        widget->setExclusive(true);
    // The curves below go with the built-in icons; a button with its own icon keeps the checked
    // animation it has.
    if (!iconName.isEmpty())
        return;
    switch (styleType) {
    case 13:
        setCheckedAnimation(widget, AnimationParams(QEasingCurve::Linear, 150, QEasingCurve::InCubic, 150, 0.0, 1.0));
        break;
    case 14:
        setCheckedAnimation(widget, AnimationParams(QEasingCurve::InCubic, 150, QEasingCurve::InCubic, 150, 0.0, 1.0));
        break;
    default:
        // applyButton() passes 13 to 15 only, so this branch serves style 15, the toggle switch.
        setCheckedAnimation(widget, AnimationParams(QEasingCurve::Linear, 150, QEasingCurve::Linear, 150, 0.0, 1.0));
        break;
    }
}

void Cpalette::applyMenuItem(CButtonDraw *button, bool submenu)
{
    // The item's normal fill is transparent, so the text is judged against colour 9, the
    // background that the menu style sheet uses too.
    const CStateColors text(textColorOn(color(9)));
    button->setBackgroundColors(stateColors(0));
    button->setTextColors(text);
    button->setPadding(margins(6));
    button->setSecondTextColors(CStateColors(withAlpha(textColorOn(color(9)), opacity(1))));
    button->setSecondTextPlacement(1);
    button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (auto *widget = dynamic_cast<CButton *>(button)) {
        widget->setExclusive(true);
        widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // Style 16 leaves the indicator as it is; style 17 adds the arrow pointing right in the text
    // colour.
    if (submenu) {
        button->setIndicatorGeometry(arrowGeometry(1), ArrowGeometry());
        button->setIndicatorColors(text);
    }
}

void Cpalette::applyComboBox(CButtonDraw *button)
{
    const CStateColors background = stateColors(4);
    // The text is judged against the normal fill of set 4, white in this theme, and not against
    // isDark(). A subclass that overrides set 4 with a dark fill gets light text without more
    // work.
    const QColor text = textColorOn(background.normal());
    button->setBackgroundColors(background);
    button->setBorderColors(stateColors(5));
    button->setBorderWidths(QMargins(metric(22), metric(22), metric(22), metric(22)));
    button->setCornerRadii(CornerRadii(metric(23)));
    button->setIndicatorGeometry(arrowGeometry(0), ArrowGeometry());
    button->setIndicatorColors(stateColors(6));
    button->setTextColors(CStateColors(text));
    button->setPadding(margins(7));
    button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    button->setSecondTextColors(CStateColors(withAlpha(text, opacity(1))));
    if (QWidget *widget = button->widget())
        widget->setMinimumHeight(metric(25));
}

void Cpalette::applyComboItem(CButtonDraw *button)
{
    const CStateColors background = stateColors(1);
    // The normal fill of set 1 is transparent and says nothing about brightness, so the choice
    // falls back on isDark().
    const QColor text = textColorOn(background.normal());
    const int grow = metric(22);
    button->setBackgroundColors(background);
    button->setIndicatorGeometry(arrowGeometry(0), ArrowGeometry());
    button->setIndicatorColors(CStateColors(QColor(Qt::transparent)));
    button->setBorderColors(CStateColors(QColor(Qt::transparent)));
    button->setTextColors(CStateColors(text));
    button->setSecondTextColors(CStateColors(withAlpha(text, opacity(1))));
    button->setSecondTextPlacement(1);
    // Margins 7 are 8, 0, 8, 0, and adding 1 on each side gives 9, 1, 9, 1. That equals the combo
    // box's border of 1 plus its padding, so an item's text lines up with the text of the closed
    // box.
    button->setPadding(margins(7) + QMargins(grow, grow, grow, grow));
    button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (auto *widget = dynamic_cast<CButton *>(button)) {
        widget->setExclusive(true);
        widget->setPressableWhenChecked(true);
        widget->setCheckable(true);
        widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
}

void Cpalette::applyTitleBarButton(CButtonDraw *button, bool closeButton)
{
    button->setTextColors(stateColors(9));
    button->setIconTinted(true);
    button->setBackgroundColors(stateColors(closeButton ? 8 : 7));
    // The size is a literal, so a subclass cannot change it through metric() or defaultSize().
    if (QWidget *widget = button->widget())
        widget->setFixedSize(48, 32);
}

void Cpalette::applyGreyButton(CButtonDraw *button)
{
    // The value equals colour 21, but overriding that role changes the filled buttons and not this
    // one. The text below is judged against this grey, whatever the theme.
    const QColor grey(0x65, 0x65, 0x65);
    button->setBackgroundColors(overlaidFill(*this, grey));
    button->setCornerRadii(CornerRadii(6));
    button->setBorderWidths(QMargins(1, 1, 1, 1));
    button->setBorderColors(CStateColors(grey));
    button->setTextColors(CStateColors(textColorOn(grey)));
    button->setPadding(QMargins(8, 4, 8, 4));
}

// Line edits, text edits and spin boxes share this base look. Their apply methods call it first
// and then make their own changes, since it sets the padding and would overwrite an earlier one.
void Cpalette::applyEditPanel(CPanelDraw *panel)
{
    if (!panel)
        return;
    panel->setBackgroundColors(stateColors(4));
    panel->setBorderColors(stateColors(5));
    const int border = metric(22);
    panel->setBorderWidths(QMargins(border, border, border, border));
    panel->setCornerRadii(CornerRadii(metric(23)));
    panel->setPadding(margins(7));
    QWidget *widget = panel->widget();
    if (!widget)
        return;
    // The role the field's text is drawn with, also where it is not the foreground role (text edits).
    setWidgetRoleColor(widget, QPalette::Text, textColor());
    // Scroll areas such as a text edit get no minimum height from the theme; the other fields get
    // 24.
    if (!qobject_cast<QAbstractScrollArea *>(widget))
        widget->setMinimumHeight(metric(25));
}

void Cpalette::applyLineEdit(CLinEdit *edit, int styleType)
{
    if (!edit)
        return;
    applyEditPanel(edit);
    edit->setButtonsSpacing(metric(24));
    switch (styleType) {
    case 30:
        edit->addClearButton(false);
        break;
    case 31:
        edit->addClearButton(true);
        break;
    case 32:
        // Style 32 uses the echo mode of QLineEdit itself, while style 33 hands the matter to the
        // edit's own password mode.
        edit->setEchoMode(QLineEdit::Password);
        break;
    case 33:
        edit->setPasswordMode(1);
        break;
    default:
        break;
    }
}

void Cpalette::applyTextEdit(CTextEdit *edit, int styleType)
{
    if (!edit)
        return;
    applyEditPanel(edit);
    // Other style types leave the auto height setting untouched.
    if (styleType == 35)
        edit->setAutoHeight(true);
}

void Cpalette::applySpinBox(CSpinBoxDraw *spinBox, int styleType)
{
    if (!spinBox)
        return;
    applyEditPanel(spinBox);
    if (styleType != 36)
        return;
    // Read after applyEditPanel(), which has just set 8, 0, 8, 0. Clearing the right side gives 8,
    // 0, 0, 0, so the arrows can reach the border; their own geometry already has 8 at each side.
    QMargins padding = spinBox->padding();
    padding.setRight(0);
    spinBox->setPadding(padding);
    spinBox->upArrow()->setIndicatorGeometry(arrowGeometry(2), ArrowGeometry());
    spinBox->downArrow()->setIndicatorGeometry(arrowGeometry(3), ArrowGeometry());
    spinBox->upArrow()->setIndicatorColors(stateColors(6));
    spinBox->downArrow()->setIndicatorColors(stateColors(6));
}

void Cpalette::applySlider(CSlider *slider, int styleType)
{
    if (!slider || styleType != 37)
        return;
    const bool horizontal = slider->orientation() == Qt::Horizontal;
    // The handle's long side lies across the groove, so width and height swap with the
    // orientation. The minimum size set at the end uses the same 24 to leave room for it.
    const QSize handleSize = horizontal ? QSize(8, 24) : QSize(24, 8);
    slider->setGrooveSize(2, 0);
    slider->setColors(color(1), color(1));
    slider->setClickMode(0);
    CButton *handle = slider->handle();
    const QColor base = color(0);
    // Unlike the filled buttons, the overlays are judged against the handle's own colour; isDark()
    // decides only if that colour is invalid or fully transparent.
    handle->setBackgroundColors(CStateColors(base, hoverOverlayColor(base), pressedOverlayColor(base), QColor(), base,
                                             hoverOverlayColor(base), pressedOverlayColor(base), QColor()));
    // Half of the shorter side, 8 / 2 = 4 in both orientations, rounds the ends fully.
    handle->setCornerRadii(CornerRadii(std::min(handleSize.width(), handleSize.height()) / 2));
    handle->setFixedSize(handleSize);
    if (horizontal)
        slider->setMinimumHeight(24);
    else
        slider->setMinimumWidth(24);
}

void Cpalette::applyProgressBar(CProgressBar *, int)
{
}

void Cpalette::applyScrollArea(QWidget *, int)
{
}

void Cpalette::applyScrollView(QAbstractScrollArea *, int)
{
    // The library's light theme leaves scroll areas and list views with their own bars.
}

void Cpalette::applyScrollBar(QWidget *scrollBar, int styleType)
{
    // The cast accepts any widget and yields null for a null pointer or another kind of scroll
    // bar, so one test covers both.
    auto *bar = qobject_cast<CAnimationScrollBar *>(scrollBar);
    if (!bar || styleType != 40)
        return;
    // The hover and pressed members act as overlays over the normal one.
    const QColor tone = isDark() ? QColor(Qt::white) : QColor(Qt::black);
    auto shade = [&tone](int alpha) {
        QColor color = tone;
        color.setAlpha(alpha);
        return color;
    };
    const bool dark = isDark();
    bar->setGrooveColor(shade(dark ? 30 : 24));
    // On a light theme the handle is black at alpha 92. With ordinary blending, the hover overlay
    // of 24 raises that to 92 + 24 × (1 − 92/255), about 107.
    const QColor normal = shade(dark ? 60 : 92);
    const QColor hover = shade(dark ? 60 : 24);
    const QColor pressed = shade(dark ? 30 : 46);
    bar->setHandleColors(CStateColors(normal, hover, pressed, QColor(), normal, hover, pressed, QColor()));
}

void Cpalette::applyStyleSheet(QWidget *widget, int kind)
{
    if (!widget)
        return;
    // A kind that has no sheet gives an empty string, which clears a sheet the widget had. The
    // comparison matters because setStyleSheet() makes Qt polish the widget and its children
    // again.
    const QString sheet = styleSheet(kind);
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

QString Cpalette::styleSheet(int kind) const
{
    if (kind != 41)
        return QString();
    // The sheet holds opaque colours only: translucent ones are laid over the menu's background first.
    const QColor background = color(9);
    // The arguments go into a single arg() call, which replaces the places in one pass. The
    // selected colour is the pressed overlay: black at 46 over white leaves 255 − 46 = 209, or
    // #d1d1d1.
    return QString::fromLatin1(kMenuStyleSheet)
        .arg(opaqueName(color(10), background), opaqueName(background, background),
             opaqueName(textColorOn(background), background), opaqueName(color(12), background),
             opaqueName(stateColors(0).checked(), background), opaqueName(color(12), background));
}

void Cpalette::applyInnerShadow(CShadowInner *, int)
{
    // Hook: the inner shadow's change (style 42: size metric 1, colour 4).
}

void Cpalette::applyToggleIcons(CIcon *icon)
{
    if (!icon)
        return;
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor transparent(Qt::transparent);
    const QColor invalid;
    // The check box and radio icons use these fixed black overlays; the toggle further down asks
    // for overlays that follow isDark().
    const QColor hover = black(24);
    const QColor pressed = black(46);
    const CStateColors set5 = stateColors(5);
    if (auto *checkBox = dynamic_cast<CAnimationIcon::CheckBoxIcon *>(icon)) {
        // An icon of this class under another name keeps its own settings. The radio and toggle
        // branches apply the same rule.
        if (icon->name() != QLatin1String("CheckBoxIcon1"))
            return;
        checkBox->setDefaultSize(QSize(18, 18));
        checkBox->setBorderWidth(1);
        checkBox->setCornerRadius(2);
        checkBox->setCheckWidth(1.4);
        // The tick is given in the coordinates of the 18 by 18 icon: down to the right from (4.5,
        // 10) to (7.5, 13), then up to (14, 6). A new default size needs new points.
        QPainterPath path(QPointF(4.5, 10));
        path.lineTo(7.5, 13);
        path.lineTo(14, 6);
        checkBox->setCheckPath(path);
        checkBox->setFillColors(CStateColors(white, hover, pressed, hover, color(0), hover, pressed, hover));
        checkBox->setBorderColors(CStateColors(set5.normal(), set5.hover(), set5.checkedPressed(), pressed, color(0),
                                               hover, pressed, pressed));
        // The tick is visible in the checked half only. Its hover and pressed values are
        // transparent, so as overlays they add nothing to the white.
        checkBox->setCheckColors(
            CStateColors(transparent, transparent, transparent, transparent, white, transparent, transparent, pressed));
    } else if (auto *radio = dynamic_cast<CAnimationIcon::RadioIcon *>(icon)) {
        if (icon->name() != QLatin1String("RadioIcon1"))
            return;
        radio->setDefaultSize(QSize(18, 18));
        radio->setDotInset(5);
        radio->setBorderWidth(1);
        radio->setFillColors(
            CStateColors(transparent, hover, pressed, invalid, color(0), transparent, transparent, invalid));
        radio->setBorderColors(
            CStateColors(set5.normal(), hover, pressed, invalid, set5.normal(), hover, pressed, invalid));
        radio->setDotColors(
            CStateColors(transparent, transparent, transparent, invalid, white, transparent, transparent, invalid));
    } else if (auto *toggle = dynamic_cast<CAnimationIcon::ToggleIcon *>(icon)) {
        if (icon->name() != QLatin1String("ToggleIcon1"))
            return;
        const QColor track = color(21);
        // The factor equals opacity role 0 but is written out, so overriding that role does not
        // change the disabled track.
        const QColor trackOff = withAlpha(track, 0.6);
        toggle->setTrackColors(CStateColors(track, hoverOverlayColor(), pressedOverlayColor(), trackOff, color(0),
                                            hoverOverlayColor(), pressedOverlayColor(), trackOff));
        toggle->setKnobColors(CStateColors(white));
        toggle->setKnobInset(3);
        toggle->setDefaultSize(QSize(28, 18));
    }
}

bool Cpalette::isDarkBackground(const QColor &background) const
{
    // An invalid or fully transparent colour tells nothing about brightness, so the theme decides.
    // Any alpha above 0 counts as a real background, and a translucent colour is judged as it
    // stands, without being laid over anything.
    if (background.isValid() && background.alpha() > 0)
        return isDarkColor(background);
    return isDark();
}

QColor Cpalette::textColor() const
{
    return isDark() ? color(17) : color(16);
}

QColor Cpalette::fadedTextColor() const
{
    return withAlpha(textColor(), opacity(1));
}

QColor Cpalette::textColorOn(const QColor &background) const
{
    return isDarkBackground(background) ? color(17) : color(16);
}

QColor Cpalette::hoverOverlayColor(const QColor &background) const
{
    // A dark background is lightened with white and a light one darkened with black. The default
    // argument is an invalid colour, so a call without a background follows isDark().
    return isDarkBackground(background) ? QColor(255, 255, 255, 30) : black(24);
}

QColor Cpalette::pressedOverlayColor(const QColor &background) const
{
    // The alphas, 60 and 46, are about twice those of the hover overlay, so a press shows more
    // strongly than the pointer alone.
    return isDarkBackground(background) ? QColor(255, 255, 255, 60) : black(46);
}
