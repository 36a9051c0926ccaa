// The looks of the buttons and button faces by style type.
#include "widgets/ithemedoverlay.h"
#include "widgets/style.h"

#include "uilib/draw/cbuttondraw.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cuifont.h"
#include "uilib/widgets/cbutton.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace {

const QColor kTransparent(Qt::transparent);
// An invalid colour, which marks a state without one of its own; kTransparent is valid and has
// alpha 0.
const QColor kNone;

// Alpha runs from 0 to 255 in this file, unlike the fractions in style.cpp: black(24) is about 9
// percent opaque, while a fraction such as 0.2 would be cut to 0 and leave nothing to see.
QColor black(int alpha)
{
    return QColor(0, 0, 0, alpha);
}

QColor white(int alpha)
{
    return QColor(255, 255, 255, alpha);
}

CStateColors repeated(const QColor &normal, const QColor &hover, const QColor &pressed)
{
    return CStateColors(normal, hover, pressed, kNone, normal, hover, pressed, kNone);
}

// One colour in every state but the two disabled ones, which have none of their own.
CStateColors everyActiveState(const QColor &color)
{
    return repeated(color, color, color);
}

CStateColors allEight(const QColor &color)
{
    return CStateColors(color, color, color, color, color, color, color, color);
}

// Null when the face is not itself a CButton, so checkable and exclusive settings are left out for
// such a face.
CButton *asButton(CButtonDraw *button)
{
    return dynamic_cast<CButton *>(button);
}

// This helper and the next two do nothing when widget() returns null, so colours and paddings
// still reach a face without a widget.
void setSizePolicy(CButtonDraw *button, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    if (QWidget *widget = button->widget())
        widget->setSizePolicy(horizontal, vertical);
}

void setFixedSize(CButtonDraw *button, const QSize &size)
{
    if (QWidget *widget = button->widget())
        widget->setFixedSize(size);
}

void setPointingHand(CButtonDraw *button)
{
    if (QWidget *widget = button->widget())
        widget->setCursor(Qt::PointingHandCursor);
}

void setCheckable(CButtonDraw *button, bool checkable)
{
    if (CButton *widget = asButton(button))
        widget->setCheckable(checkable);
}

} // namespace

void Style::ensureDropShadow(QWidget *widget, const QColor &color, double blurRadius)
{
    if (!widget)
        return;
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(widget->graphicsEffect());
    if (!shadow) {
        // Another kind of effect is left alone, because setGraphicsEffect would delete the one
        // installed.
        if (widget->graphicsEffect())
            return;
        shadow = new QGraphicsDropShadowEffect(widget);
        widget->setGraphicsEffect(shadow);
    }
    // Runs for a new and for an existing shadow alike, so styling the widget again updates the
    // colour and blur of the same effect.
    shadow->setOffset(0, 0);
    shadow->setColor(color);
    shadow->setBlurRadius(blurRadius);
}

// Many kinds start from a simpler kind by calling this method again and then change what differs,
// so the adjustments have to follow the inner call, which could overwrite them. Kind 1013, for
// example, goes to 16, which starts from the library's look, and then gets its border. The inner
// calls are virtual and reach a subclass first.
void Style::applyButton(CButtonDraw *button, int styleType, const QString &iconName)
{
    if (!button)
        return;
    // Resets the tint for a widget that had an untinted kind before. Nested calls to applyButton
    // pass here too, so the untinted kinds have to switch it off after their base look, not
    // before.
    button->setIconTinted(true);
    switch (styleType) {
    case 11:
    case 1000:
    case 1001:
    case 1002:
    case 1003:
    case 1004:
    case 1005:
    case 1006:
    case 1007:
    case 1008:
        applyFramedButton(button, styleType, iconName);
        break;
    case 16:
    case 19:
        Cpalette::applyButton(button, styleType, iconName);
        button->setIconTinted(false);
        button->setSpacing(13);
        if (QWidget *widget = button->widget())
            widget->setFixedHeight(40);
        break;
    case 18:
        Cpalette::applyButton(button, styleType, iconName);
        // At rest the indicator is white at 0.5 and its border white at 0.3.
        button->setIndicatorColors(stateColors(1000));
        button->setBorderColors(stateColors(1001));
        button->setTextColors(CStateColors(fadedTextColor()));
        break;
    case 20:
        applyButton(button, 1001, iconName);
        break;
    case 21:
        applyButton(button, 1000, iconName);
        break;
    case 26:
        Cpalette::applyButton(button, styleType, iconName);
        button->setTextColors(stateColors(1005));
        break;
    case 1009:
        applyButton(button, 12, iconName);
        button->setPadding(QMargins(5, 5, 5, 5));
        setSizePolicy(button, QSizePolicy::Fixed, QSizePolicy::Preferred);
        break;
    case 1010:
    case 1011: {
        applyButton(button, 12, iconName);
        const QColor face = color(1001);
        button->setBackgroundColors(repeated(face, black(24), black(46)));
        button->setIconColors(CStateColors(textColor()));
        const int side = styleType == 1010 ? 22 : 32;
        setFixedSize(button, QSize(side, side));
        break;
    }
    case 1012:
    case 1013:
        applyButton(button, 16, iconName);
        button->setBorderColors(allEight(color(12)));
        // QMargins runs left, top, right, bottom: 1012 has its line on top and 1013 at the bottom.
        // The tint stays off, as kind 16 left it.
        button->setBorderWidths(styleType == 1012 ? QMargins(0, 1, 0, 0) : QMargins(0, 0, 0, 1));
        break;
    case 1014: {
        applyButton(button, 10, iconName);
        applyEditPanel(button);
        // Only the right padding survives from the two looks above; it is read after both have
        // run, so it is the value they leave.
        button->setPadding(QMargins(0, 0, button->padding().right(), 0));
        button->setSpacing(6);
        button->setTextColors(CStateColors(fadedTextColor()));
        button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        button->setIconTinted(false);
        button->setIconColors(allEight(kNone));
        break;
    }
    case 1015:
        applyButton(button, 22, iconName);
        button->setPadding(QMargins(5, 0, 5, 0));
        button->setMargins(QMargins(0, 0, metric(1012), 0));
        // As wide as its text asks, yet free to shrink and grow: a fixed width would hand the title
        // bar that holds it a minimum width no screen has.
        if (QWidget *widget = button->widget()) {
            widget->setMinimumWidth(0);
            widget->setMaximumWidth(QWIDGETSIZE_MAX);
            // The width is set once from the hint and the height is kept; with the limits lifted,
            // a layout can change the width later.
            widget->resize(widget->sizeHint().width(), widget->height());
        }
        break;
    case 1016:
        applyButton(button, 1002, iconName);
        button->setPadding(QMargins(8, 0, 8, 0));
        if (QWidget *widget = button->widget())
            widget->setFixedHeight(26);
        break;
    case 1017:
    case 1018:
        applyTabButton(button, styleType, iconName);
        break;
    case 1037:
    case 1038:
        applyCloseButton(button, styleType);
        break;
    case 1039:
    case 1043:
    case 1044:
    case 1046:
    case 1048:
    case 1053:
    case 1055:
    case 1056:
    case 1062:
    case 1072:
        applyTextButton(button, styleType, iconName);
        break;
    case 1045:
    case 1051:
    case 1064:
        Cpalette::applyButton(button, styleType, iconName);
        applyMessageOverlay(button, styleType);
        break;
    case 1054:
        applyOutlinedButton(button, iconName);
        break;
    case 1058:
    case 1060:
    case 1061:
    case 1063:
        applyRoundButton(button, styleType, iconName);
        break;
    case 1067: // the mode choices of the project package dialog: the theme's radio buttons
        applyButton(button, 14, iconName);
        break;
    default:
        Cpalette::applyButton(button, styleType, iconName);
        break;
    }
}

// Filled buttons: the dialog and footer buttons (confirm, cancel, accent, blue, red, dark, green) and
// the transparent kind 11, all with the same light text and corner radius.
void Style::applyFramedButton(CButtonDraw *button, int styleType, const QString &iconName)
{
    // The library sees kind 11 for all of these, not their own numbers. Face and text then start
    // from shared defaults, each case replaces only what differs, and the setters after the switch
    // apply the result once.
    Cpalette::applyButton(button, 11, iconName);
    CStateColors face(kTransparent, black(24), black(46), kNone, kTransparent, black(24), black(46), kNone);
    CStateColors text(color(17));
    switch (styleType) {
    case 11:
        face = repeated(kTransparent, white(60), white(30));
        break;
    case 1000:
        face = stateColors(1006);
        break;
    case 1001:
        // Only the resting face changes; hover and pressed keep the translucent blacks above, and
        // checked stays transparent.
        face.set(CStateColors::Normal, color(1001));
        break;
    case 1002:
    case 1003: {
        face = stateColors(1002);
        const QColor dark = color(16);
        text = CStateColors(dark, kTransparent, kTransparent, dark, dark, kTransparent, kTransparent, dark);
        break;
    }
    case 1004:
        face.set(CStateColors::Normal, QColor(0x1E, 0x80, 0xC7));
        break;
    case 1005:
        face.set(CStateColors::Normal, QColor(0xB0, 0x38, 0x20));
        break;
    case 1006:
        face.set(CStateColors::Normal, QColor(0xDD, 0x39, 0x23));
        // Without this the checked face would be the transparent default; with it the button goes
        // from red to the grey of colour 1001 while checked.
        face.set(CStateColors::Checked, color(1001));
        break;
    case 1007:
    case 1008:
        face.set(CStateColors::Normal, styleType == 1007 ? QColor(0x26, 0x26, 0x26) : QColor(0x84, 0xC7, 0x46));
        button->setPadding(QMargins(30, 0, 30, 0));
        break;
    default:
        break;
    }
    button->setBackgroundColors(face);
    button->setTextColors(text);
    // Metric 19 is 0 in this theme, so the corners of 1003 differ from the others only under a
    // subclass that answers another radius; 1003 stays square there too.
    button->setCornerRadii(CornerRadii(styleType == 1003 ? 0 : metric(19)));
}

// Tabs: an underline in the text's colours that shows under the hovered and the checked tab.
void Style::applyTabButton(CButtonDraw *button, int styleType, const QString &iconName)
{
    applyButton(button, 1009, iconName);
    // Copied before kind 1018 changes the text colours, so its underline keeps the colours that
    // kind 1009 gave the text.
    CStateColors underline = button->textColors();
    underline.set(CStateColors::Normal, kTransparent);
    button->setBorderColors(underline);
    button->setBorderWidths(QMargins(0, 0, 0, 3));
    if (CButton *widget = asButton(button)) {
        widget->setCheckable(true);
        widget->setExclusive(true);
    }
    if (styleType != 1018)
        return;
    button->setTextColors(stateColors(1005));
    // Replaces the 5 pixel padding that kind 1009 set on all sides; the fixed vertical policy
    // below replaces its preferred one.
    button->setPadding(QMargins(6, 8, 6, 6));
    setSizePolicy(button, QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The cross on a black disc that closes a tile or a panel; it turns red under the pointer.
void Style::applyCloseButton(CButtonDraw *button, int styleType)
{
    // The icon is fixed, so a name given to applyButton does not reach this look.
    applyButton(button, 12, QStringLiteral(":/svg/cross-15.svg"));
    button->setBackgroundColors(everyActiveState(black(255)));
    const QColor light(Qt::white);
    const QColor hover(0xFF, 0x61, 0x61);
    const QColor pressed(0xE4, 0x39, 0x39);
    button->setTextColors(repeated(light, hover, pressed));
    button->setShowAnimation(animationParams(1000));
    setPointingHand(button);
    // Kind 1037 is a fixed 25 by 25. Kind 1038 gets no size here, only a 10 by 10 icon and a
    // corner radius of 5.
    if (styleType == 1037) {
        setFixedSize(button, defaultSize(1000));
    } else {
        button->setIconSize(QSize(10, 10));
        button->setCornerRadii(CornerRadii(metric(1001)));
    }
}

// Small text and icon buttons of the tiles, the player, the timeline and the lists.
void Style::applyTextButton(CButtonDraw *button, int styleType, const QString &iconName)
{
    const QColor accent = color(0);
    const QColor accentDark = accent.darker(125);
    switch (styleType) {
    case 1039: {
        Cpalette::applyButton(button, styleType, iconName);
        const QColor face = color(1007);
        button->setBackgroundColors(repeated(face, face.lighter(120), face.lighter(110)));
        button->setCornerRadii(CornerRadii(metric(1001)));
        button->setTextColors(repeated(color(1008), accent, accentDark));
        // Margins 1003 are 8 pixels at the sides, 2 above and 3 below; the font set next takes its
        // size, 12, from metric 1008.
        button->setPadding(margins(1003));
        button->setFont(CUiFont::font(metric(1008), 50));
        setCheckable(button, true);
        setPointingHand(button);
        setSizePolicy(button, QSizePolicy::Fixed, QSizePolicy::Fixed);
        break;
    }
    case 1043: {
        applyButton(button, 12, QStringLiteral(":/svg/burger.svg"));
        button->setBackgroundColors(stateColors(1009));
        // Metric 1030 makes the button 35 by 35; the icon is the burger whatever name came in.
        const int side = metric(1030);
        setFixedSize(button, QSize(side, side));
        break;
    }
    case 1044:
    case 1046:
    case 1048: {
        applyButton(button, 10, iconName);
        // A default for the three kinds: 1048 replaces it below with preferred in both directions,
        // while 1044 and 1046 also fix the width, at 32 and 60.
        setSizePolicy(button, QSizePolicy::Fixed, QSizePolicy::Preferred);
        button->setBackgroundColors(everyActiveState(kTransparent));
        const QColor light(Qt::white);
        if (styleType == 1044) {
            button->setTextColors(
                CStateColors(light, accent, accentDark, kNone, accentDark, accentDark, accentDark, kNone));
            if (QWidget *widget = button->widget())
                widget->setFixedWidth(32);
        } else if (styleType == 1046) {
            button->setPadding(QMargins(2, 0, 0, 0));
            button->setTextColors(repeated(light, accent, accentDark));
            if (QWidget *widget = button->widget())
                widget->setFixedWidth(60);
            setCheckable(button, true);
        } else {
            button->setTextColors(CStateColors(light, accent, accentDark, kNone, accent, accentDark, kNone, kNone));
            setSizePolicy(button, QSizePolicy::Preferred, QSizePolicy::Preferred);
            setCheckable(button, true);
        }
        break;
    }
    case 1053:
        applyButton(button, 12, iconName);
        button->setBackgroundColors(
            repeated(QColor(0x32, 0x32, 0x32), QColor(0x29, 0x29, 0x29), QColor(0x29, 0x29, 0x29)));
        button->setTextColors(stateColors(1008));
        setFixedSize(button, QSize(32, 32));
        break;
    case 1055: {
        applyButton(button, 10, iconName);
        button->setPadding(QMargins(3, 3, 3, 3));
        const QColor dark(0x22, 0x22, 0x22);
        button->setBackgroundColors(repeated(kTransparent, dark, dark.darker(110)));
        const QColor error = color(19);
        // Invisible at rest: the colour is transparent until the pointer is over the button, then
        // the red of colour 19.
        button->setTextColors(repeated(kTransparent, error, error.darker(110)));
        setPointingHand(button);
        break;
    }
    case 1056: {
        applyButton(button, 12, iconName);
        button->setMargins(QMargins(4, 0, 0, 0));
        button->setTextColors(CStateColors(QColor(Qt::white)));
        const QColor chip = withAlpha(Qt::white, 0.15);
        button->setBackgroundColors(repeated(chip, withAlpha(Qt::white, 0.25), chip));
        setFixedSize(button, QSize(20, 16));
        setPointingHand(button);
        break;
    }
    case 1062: {
        applyButton(button, 17, iconName);
        // Starts from the pressed accent of set 0, made ten percent lighter, and uses it for
        // hover, pressed and checked alike, so those states share one face.
        const QColor pressed = stateColors(0).pressed().lighter(110);
        button->setBackgroundColors(
            CStateColors(kTransparent, pressed, pressed, kNone, pressed, pressed, pressed, kNone));
        break;
    }
    case 1072: {
        Cpalette::applyButton(button, styleType, iconName);
        // Set 1005 has the accent for hover and for checked, but a half opaque white at rest,
        // which would draw a line beside every idle button; so that slot is cleared.
        CStateColors marker = stateColors(1005);
        marker.set(CStateColors::Normal, kTransparent);
        button->setBorderColors(marker);
        const QColor hover(0x22, 0x22, 0x22);
        const QColor chosen(0x1D, 0x1D, 0x1D);
        button->setBackgroundColors(CStateColors(kTransparent, hover, chosen, kNone, chosen, chosen, chosen, kNone));
        button->setBorderWidths(QMargins(3, 0, 0, 0));
        button->setMargins(QMargins(1, 0, 0, 0));
        break;
    }
    default:
        break;
    }
}

// An outlined accent button that fills with the accent under the pointer and while checked.
void Style::applyOutlinedButton(CButtonDraw *button, const QString &iconName)
{
    applyButton(button, 10, iconName);
    // The accent with its lighter and darker tones. The checked slots below all use the plain
    // accent, so a checked button does not change under the pointer.
    const CStateColors s = stateColors(1003);
    const QColor dark = color(16);
    button->setBorderWidths(QMargins(1, 1, 1, 1));
    button->setIconPosition(4);
    button->setSpacing(7);
    button->setPadding(QMargins(7, 0, 7, 0));
    button->setMargins(QMargins(0, 0, 0, 1));
    button->setBorderColors(
        CStateColors(s.normal(), s.hover(), s.pressed(), kNone, s.normal(), s.normal(), s.normal(), kNone));
    // The same colours as the border except at rest, where the face is clear and only the outline
    // shows.
    button->setBackgroundColors(
        CStateColors(kTransparent, s.hover(), s.pressed(), kNone, s.normal(), s.normal(), s.normal(), kNone));
    // Accent text on the clear face and dark text on the filled ones; a change to the fills above
    // has to be matched here.
    button->setTextColors(CStateColors(s.normal(), dark, dark, kNone, dark, dark, dark, kNone));
    setSizePolicy(button, QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (QWidget *widget = button->widget())
        widget->setFixedHeight(24);
}

// Round accent buttons (the timeline's add and play buttons, the player's round controls).
void Style::applyRoundButton(CButtonDraw *button, int styleType, const QString &iconName)
{
    applyButton(button, 12, iconName);
    const QColor accent = color(0);
    const QColor light = accent.lighter(125);
    const QColor dark = accent.darker(125);
    button->setBackgroundColors(CStateColors(Qt::white, light, dark, kNone, dark, dark, dark, kNone));
    button->setTextColors(everyActiveState(QColor(Qt::black)));
    setPointingHand(button);
    switch (styleType) {
    case 1058:
        button->setShowAnimation(animationParams(1000));
        setFixedSize(button, QSize(24, 24));
        break;
    case 1060:
    case 1061: {
        // Metric 1063 is 2, so the ring is 2 pixels wide; it is grey at rest and black in the
        // other active states.
        const int border = metric(1063);
        button->setBorderWidths(QMargins(border, border, border, border));
        const QColor ring(Qt::black);
        button->setBorderColors(CStateColors(color(1026), ring, ring, kNone, ring, ring, ring, kNone));
        button->setIconTinted(false);
        if (styleType == 1060) {
            setFixedSize(button, defaultSize(1012));
            const QSize iconSize = defaultSize(1013);
            if (!iconSize.isEmpty())
                button->setIconSize(iconSize);
            setCheckable(button, true);
        } else {
            button->setMargins(QMargins(2, 2, 2, 6));
            setFixedSize(button, QSize(32, 35));
        }
        break;
    }
    case 1063:
        button->setBorderWidths(QMargins(0, 0, 0, 0));
        if (QWidget *widget = button->widget()) {
            // A right click then emits customContextMenuRequested instead of going to the widget's
            // own context menu handler, so a menu needs a connection to that signal.
            widget->setContextMenuPolicy(Qt::CustomContextMenu);
            widget->setFixedSize(32, 32);
            ensureDropShadow(widget, QColor(Qt::darkGray), 20);
        }
        break;
    default:
        break;
    }
    // Has to follow the switch: the radius is half of the width that setFixedSize has just set, 12
    // for 1058, 24 for 1060 and 16 for 1061 and 1063.
    if (QWidget *widget = button->widget())
        button->setCornerRadii(CornerRadii(widget->width() / 2));
}

// The short messages laid over the full-screen player, the volume control and the main window.
void Style::applyMessageOverlay(CButtonDraw *button, int styleType)
{
    // One record per kind, so that the setters below are the same for all three. The values in the
    // braces follow the order of these members, so a member moved or inserted here has to be moved
    // or inserted in each record.
    struct Look
    {
        int colorId;
        int radius;
        int padding;
        int animation;
        int fontSize;
        int minimumHeight;
        int alignment;
        int hideDelayMs;
        QMargins placement;
    };
    // The look of kind 1045. The radius is half the minimum height, 35 of 70, which makes the ends
    // half circles at that height; the other two records keep to this with 25 of 50 and 30 of 60.
    Look look{1019, 35, 30, 1007, 36, 70, Qt::AlignTop | Qt::AlignHCenter, 3000, QMargins(37, 37, 37, 37)};
    if (styleType == 1051)
        look = {1019, 25, 25, 1007, 24, 50, Qt::AlignCenter, 1500, QMargins(25, 25, 25, 25)};
    else if (styleType == 1064)
        look = {1025,
                30,
                30,
                1014,
                24,
                60,
                Qt::AlignTop | Qt::AlignRight,
                2000,
                QMargins(0, metric(1060) + margins(1024).top() + 10, 30, 0)};
    // For kind 1064 the top placement margin works out as 43 + 40 + 10 = 93, from metric 1060 and
    // margins 1024, so it moves with both.
    button->setBackgroundColors(CStateColors(color(look.colorId)));
    button->setCornerRadii(CornerRadii(look.radius));
    button->setTextColors(CStateColors(QColor(Qt::white)));
    button->setPadding(QMargins(look.padding, 0, look.padding, 0));
    button->setShowAnimation(animationParams(look.animation));
    button->setFont(CUiFont::font(look.fontSize, 50));
    // The overlay interface is looked up at run time: a button without it keeps the colours,
    // padding, animation and font set above, but gets no minimum height, alignment, hide delay or
    // placement.
    auto *overlay = dynamic_cast<IThemedOverlay *>(button);
    if (!overlay)
        return;
    if (QWidget *widget = button->widget())
        widget->setMinimumHeight(look.minimumHeight);
    overlay->setAlignment(look.alignment);
    overlay->setHideDelay(look.hideDelayMs);
    overlay->setPlacementMargins(look.placement);
}
