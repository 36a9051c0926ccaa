/*
 * Answers the theme's questions by number: a role or style type with a case here gets a value of
 * its own, and the rest goes to the same method of Style. Most apply methods let Style do its work
 * first and then overwrite single settings, so that order has to stay. The one overlay type
 * handled here is the exception and is set up without Style. Colours come from the five shades and
 * from color(), where role 0 is the amber and role 1000 the green.
 */
#include "widgets/kvstyle.h"

#include "widgets/resizeroverlay.h"

#include "uilib/draw/cbuttondraw.h"
#include "uilib/icons/canimationradioicon.h"
#include "uilib/icons/canimationtoggleicon.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/slider/cslider.h"
#include "uilib/widgets/cbutton.h"

namespace {

// The theme's five shades, darkest first.
const QColor kShade0(0x10, 0x12, 0x15);
const QColor kShade1(0x17, 0x1A, 0x1E);
const QColor kShade2(0x22, 0x26, 0x2C);
const QColor kShade3(0x33, 0x39, 0x42);
const QColor kShade4(0x61, 0x6D, 0x7E);

// A default-constructed QColor is invalid, which is not the same as kTransparent, a valid colour
// with alpha 0. The two must not be swapped.
const QColor kNone;
const QColor kTransparent(Qt::transparent);

} // namespace

KvStyle::KvStyle(QObject *parent)
    : Style(parent)
{
}

KvStyle::~KvStyle() = default;

QString KvStyle::styleId() const
{
    return QStringLiteral("KvStyle");
}

QString KvStyle::styleName() const
{
    return QString();
}

int KvStyle::metric(int role) const
{
    // The cases that share a return are separate roles with the same value today, so changing one
    // alone means moving it to a return of its own. Role 1015 gives 24, for example, while a role
    // without a case gets whatever Style answers.
    switch (role) {
    case 3:
    case 22:
    case 1014:
    case 1056:
    case 1063:
        return 1;
    case 13:
        return 0;
    case 19:
    case 23:
    case 1000:
    case 1005:
    case 1058:
        return 6;
    case 1004:
    case 1016:
        return 8;
    case 1015:
        return 24;
    default:
        return Style::metric(role);
    }
}

QSize KvStyle::defaultSize(int role) const
{
    switch (role) {
    case 1004:
        return QSize(128, 128);
    case 1007:
        return QSize(180, 220);
    case 1012:
        return QSize(32, 32);
    case 1013:
        return QSize(18, 18);
    default:
        return Style::defaultSize(role);
    }
}

QColor KvStyle::color(int role) const
{
    switch (role) {
    case 0:
        return QColor(0xFF, 0xAF, 0x01);
    case 2:
    case 1024:
    case 1029:
        return kShade1;
    case 6:
    case 7:
    case 1014:
    case 1020:
    case 1023:
        return kShade2;
    case 21:
    case 1001:
    case 1015:
    case 1017:
        return kShade4;
    case 1000:
        return QColor(0x00, 0xB5, 0x6D);
    case 1005:
        return QColor(0xCE, 0x44, 0xA2);
    case 1013:
        // Derived from role 0, so a new amber there changes this tint as well.
        return withAlpha(color(0), 0.1);
    case 1016:
    case 1018:
    case 1027:
        return kShade3;
    case 1021:
    case 1026:
        return kShade0;
    default:
        return Style::color(role);
    }
}

void KvStyle::applyButton(CButtonDraw *button, int styleType, const QString &iconName)
{
    if (!button)
        return;
    // Type 1067 is type 14 under another number. The call comes back into this method, so Style is
    // asked for 14 and the case for 14 below runs too. The return keeps Style from being applied
    // again with 1067.
    if (styleType == 1067) {
        applyButton(button, 14, iconName);
        button->setMargins(QMargins(0, 2, 0, 2));
        return;
    }
    // Style goes first, since the cases below replace only parts of what it has set.
    Style::applyButton(button, styleType, iconName);
    switch (styleType) {
    case 14:
        button->setMargins(QMargins(0, 2, 0, 2));
        break;
    // Reads the set back, changes the normal colour alone and writes the set again, so the other
    // states keep the colours Style gave them.
    case 1007: {
        CStateColors face = button->backgroundColors();
        face.set(CStateColors::Normal, kShade1);
        button->setBackgroundColors(face);
        break;
    }
    case 1037:
        button->setCornerRadii(CornerRadii(6));
        break;
    case 1053:
        button->setBackgroundColors(CStateColors(kShade3, kShade1, kShade1, kNone, kShade3, kShade1, kShade1, kNone));
        button->setCornerRadii(CornerRadii(6));
        break;
    default:
        break;
    }
}

void KvStyle::applySlider(CSlider *slider, int styleType)
{
    Style::applySlider(slider, styleType);
    if (!slider || styleType != 1047)
        return;
    // Only type 1047 gets here; the other sliders keep what Style gave them.
    slider->setGrooveSize(2, 1);
    slider->setMarkSize(QSize(1, 12), 0);
}

void KvStyle::applyTrimHandle(CButton *handle, bool lower)
{
    Style::applyTrimHandle(handle, lower);
    if (handle)
        handle->setPadding(QMargins(8, 4, 8, 8));
}

void KvStyle::applyToggleIcons(CIcon *icon)
{
    Style::applyToggleIcons(icon);
    if (!icon)
        return;
    const QColor hover = hoverOverlayColor();
    const QColor pressed = pressedOverlayColor();
    // The green of role 1000, not the amber of role 0.
    const QColor accent = color(1000);
    // The icon's class tells a radio from a toggle, and its name then picks the one variant
    // restyled here. Icons of another class or name keep the look from Style.
    if (auto *radio = dynamic_cast<CAnimationIcon::RadioIcon *>(icon)) {
        if (icon->name() != QLatin1String("RadioIcon1"))
            return;
        radio->setDefaultSize(QSize(20, 20));
        // The disc under the dot, and the ring around it.
        radio->setFillColors(
            CStateColors(kTransparent, hover, pressed, kNone, accent, kTransparent, kTransparent, kNone));
        radio->setBorderColors(
            CStateColors(stateColors(5).normal(), hover, pressed, kNone, accent, accent, accent, kNone));
    } else if (auto *toggle = dynamic_cast<CAnimationIcon::ToggleIcon *>(icon)) {
        if (icon->name() != QLatin1String("ToggleIcon1"))
            return;
        const QColor track = kShade4;
        // The same shade as the track, made fainter through its alpha.
        const QColor trackOff = withAlpha(track, 0.6);
        toggle->setTrackColors(CStateColors(track, hover, pressed, trackOff, accent, hover, pressed, trackOff));
        toggle->setKnobColors(
            CStateColors(kShade2, kTransparent, kTransparent, kNone, kShade2, kTransparent, kTransparent, kNone));
        toggle->setKnobInset(3);
        toggle->setDefaultSize(QSize(40, 24));
    }
}

void KvStyle::applyOverlay(ResizerOverlay *overlay, int styleType)
{
    // A null overlay or another type is left to Style. For type 1071 Style is not called, so the
    // look built below has to be complete in itself.
    if (!overlay || styleType != 1071) {
        Style::applyOverlay(overlay, styleType);
        return;
    }
    // A dashed white frame around a picture darkened outside it, with round green handles whose
    // centres sit on the frame.
    ResizerOverlay::Appearance look;
    // Black at alpha 224 of 255, about 88 percent opaque, so the picture still shows faintly
    // outside the frame.
    look.outsideColor = QColor(0, 0, 0, 224);
    look.grabMargin = 4;
    look.framePenWidth = 1;
    look.frameInset = 0;
    look.frameColor = QColor(Qt::white);
    look.framePenStyle = Qt::DashLine;
    look.handleSize = 12;
    // Minus half the handle size: a 12 pixel handle shifted by 6 has its centre on the frame. The
    // radius of 6 is also half the size and makes the handle round, so the three values change
    // together.
    look.handleOffset = -6;
    look.handlePenWidth = 1;
    look.handleRadius = 6;
    look.handlePenColor = QColor(Qt::white);
    look.handleBrushColor = color(1000);
    overlay->setAppearance(look);
}
