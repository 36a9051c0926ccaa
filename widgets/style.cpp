/*
 * Answers the theme's look-ups for numbers, sizes, margins, colours, animations and icons, one
 * switch per kind of value, with other ids passed on to Cpalette. The application's metrics sit in
 * one table indexed by id. Some answers ask for further ids: colour sets start from colours or
 * from other sets, and margins 1005 from a metric. Those chains must stay free of cycles, since an
 * id that leads back to itself would recurse without end. Apart from the source of the dialog flag
 * nothing is stored, so each call builds its result anew.
 */
#include "widgets/style.h"

#include "uilib/csystemtools.h"
#include "uilib/paint/colorfunctions.h"

#include <iterator>

namespace {

// The application's metrics, ids 1000 to 1068 in order.
const int kApplicationMetrics[] = {
    0,  5,   4,    6,    0,   0,     3,   5,  12,  20, // 1000
    11, 8,   8,    500,  6,   20,    0,   10, 500, 50, // 1010
    35, 49,  1400, 6,    2,   16,    4,   5,  1,   50, // 1020
    35, 15,  48,   5000, 100, 1000,  100, 14, 23,  16, // 1030
    8,  8,   7,    778,  13,  10000, 400, 14, 2,   7,  // 1040
    20, 1,   1000, 1000, 500, 0,     2,   22, 10,  6,  // 1050
    43, 750, 2000, 2,    12,  12,    16,  24, 16,      // 1060
};
constexpr int kFirstApplicationId = 1000;
// The last id follows from the number of entries: 1000 + 69 - 1 = 1068.
constexpr int kLastApplicationMetric = kFirstApplicationId + int(std::size(kApplicationMetrics)) - 1;
// Catches a value added or dropped, which would shift the ids after it; two swapped values still
// pass.
static_assert(kLastApplicationMetric == 1068, "the metric table runs from 1000 to 1068");

// Alpha is a fraction from 0 to 1 here, so white(0.2) is one fifth opaque.
QColor white(double alpha = 1.0)
{
    return withAlpha(QColor(0xFF, 0xFF, 0xFF), alpha);
}

QColor black(double alpha = 1.0)
{
    return withAlpha(QColor(0, 0, 0), alpha);
}

// A valid colour with alpha 0, unlike the invalid QColor below, so isValid tells the two apart.
const QColor kTransparent(Qt::transparent);
const QColor kNone; // a state without a colour of its own

// The same three colours for the resting and the checked states, no disabled colours.
CStateColors repeated(const QColor &normal, const QColor &hover, const QColor &pressed)
{
    return CStateColors(normal, hover, pressed, kNone, normal, hover, pressed, kNone);
}

// Without a start and an end the value runs from 0 to 1. Both are variants, so a preset can run
// between two colours as well, as 1008 does.
AnimationParams eased(QEasingCurve::Type forward, int forwardMs, QEasingCurve::Type backward, int backwardMs,
                      const QVariant &start = 0.0, const QVariant &end = 1.0)
{
    return AnimationParams(forward, forwardMs, backward, backwardMs, start, end);
}

} // namespace

Style::Style(QObject *parent)
    : Cpalette(parent)
{
}

Style::~Style() = default;

void Style::setDialogFlagSource(std::function<bool()> source)
{
    m_dialogFlag = std::move(source);
}

bool Style::dialogFlag() const
{
    // The source is asked on each call, so the answer can change between two calls. Calling an
    // empty std::function would throw, hence the test.
    return m_dialogFlag ? m_dialogFlag() : true;
}

QString Style::styleId() const
{
    return QStringLiteral("__Style");
}

QString Style::styleName() const
{
    return QStringLiteral("__Style");
}

QString Style::styleTitle() const
{
    return QString();
}

bool Style::isDark() const
{
    return true;
}

int Style::metric(int role) const
{
    switch (role) {
    case 0:
    case 7:
    case 19:
        return 0;
    case 1:
        return 48;
    case 2:
    case 3:
    case 22:
        return 2;
    case 13:
        return 1;
    case 25:
        return 32;
    default:
        break;
    }
    // Both bounds are needed because the role becomes an index: 1010 reads entry 10, which is 11,
    // while 999 and 1069 go to the library.
    if (role >= kFirstApplicationId && role <= kLastApplicationMetric)
        return kApplicationMetrics[role - kFirstApplicationId];
    return Cpalette::metric(role);
}

double Style::opacity(int role) const
{
    return role == 1000 ? 0.3 : Cpalette::opacity(role);
}

QSize Style::defaultSize(int role) const
{
    switch (role) {
    case 0:
        return QSize(79, 32);
    case 1000:
        return QSize(25, 25);
    case 1001:
        return QSize(231, 231);
    case 1002:
        return QSize(137, 81);
    case 1003:
        return QSize(196, 196);
    case 1004:
        return QSize(112, 112);
    case 1005:
        return QSize(179, 179);
    case 1006:
        return QSize(168, 26);
    case 1007:
        return QSize(168, 236);
    case 1008:
        return QSize(20, 20);
    case 1009:
        return QSize(32, 32);
    case 1010:
        return QSize(20, 0);
    case 1011:
        return QSize(0, -41); // a slide upwards: the caller takes the negative height as it is
    case 1012:
        return QSize(48, 48);
    // Read by applyRoundButton, which skips an empty size, so kind 1060 keeps its icon size unless
    // a subclass answers a real one.
    case 1013:
        return QSize(0, 0);
    default:
        return Cpalette::defaultSize(role);
    }
}

QMargins Style::margins(int role) const
{
    switch (role) {
    case 6:
        return QMargins(11, 4, 11, 4);
    case 1000:
        return QMargins(5, 5, 5, 5);
    case 1001:
        return QMargins(6, 6, 6, 6);
    case 1002:
        return QMargins(8, 8, 8, 8);
    case 1003:
    case 1004:
        return QMargins(8, 2, 8, 3);
    case 1005: {
        // Metric 1010 is 11 here, so all four sides get 11.
        const int m = metric(1010);
        return QMargins(m, m, m, m);
    }
    case 1006:
        return QMargins(10, 0, 0, 8);
    case 1007:
        return QMargins(1, 1, 2, 2);
    case 1008:
    case 1014:
        return QMargins(0, 0, 0, 0);
    case 1009:
        return QMargins(0, 0, 0, 13);
    case 1010:
        return QMargins(16, 47, 16, 0);
    case 1011:
        return QMargins(22, 22, 8, 0);
    case 1012:
        return QMargins(18, 13, 13, 13);
    case 1013:
        return QMargins(16, 16, 16, 8);
    case 1015:
        return QMargins(0, 0, 12, 8);
    case 1016:
        return QMargins(0, 8, 0, 8);
    case 1017:
        return QMargins(10, 16, 10, 14);
    case 1018:
        return QMargins(26, 16, 0, 0);
    case 1019:
        return QMargins(0, 0, 6, 6);
    case 1020:
        return QMargins(5, 2, 5, 2);
    case 1021:
        return QMargins(16, 8, 32, 8);
    case 1022:
        return QMargins(16, 7, 32, 0);
    case 1023:
        return QMargins(20, 20, 20, 20);
    case 1024:
        return QMargins(16, 40, 32, 9);
    default:
        return Cpalette::margins(role);
    }
}

QColor Style::color(int role) const
{
    switch (role) {
    case 0:
        return QColor(0xFD, 0xD4, 0x00);
    case 1:
        return white(0.2);
    case 2:
    case 1023:
    case 1024:
        return QColor(0x29, 0x29, 0x29);
    case 3:
        return white(0.12);
    case 4:
        return black(0.5);
    case 6:
        // Six percent brighter than role 2: 41 per channel becomes about 43. Role 13 does the same
        // with 30 percent and gets about 53.
        return color(2).lighter(106);
    case 7:
        return QColor(0x74, 0x75, 0x75);
    case 9:
    case 1008:
    case 1011:
    case 1012:
    case 1022:
        return white();
    case 12:
        return QColor(0x97, 0x97, 0x97);
    case 13:
        return color(2).lighter(130);
    case 19:
        return QColor(0xFF, 0x37, 0x3A);
    case 21:
    case 1001:
        return QColor(0x55, 0x55, 0x55);
    case 1000:
        return QColor(0x00, 0x78, 0xD7);
    case 1002:
    case 1003:
    case 1004:
        return QColor(0x0E, 0x0E, 0x0E);
    case 1005:
        return QColor(0x78, 0x48, 0xA8);
    case 1006:
        return color(1000);
    case 1007:
    case 1010:
        return black();
    case 1009:
        return QColor(0xE4, 0x39, 0x39);
    case 1013:
    case 1014:
    case 1020:
        return QColor(0x3C, 0x3C, 0x3C);
    case 1015:
    case 1017:
        return QColor(0x7E, 0x7E, 0x7E);
    case 1016:
    case 1018:
    case 1027:
        return QColor(0x5B, 0x5B, 0x5B);
    // The fourth value is alpha: 128 is about half opaque, and the 192 of role 1025 about three
    // quarters. The message overlays take their faces from these two roles.
    case 1019:
        return QColor(22, 22, 22, 128);
    case 1021:
        return QColor(0x1D, 0x1D, 0x1D);
    case 1025:
        return QColor(22, 22, 22, 192);
    case 1026:
        return QColor(0x52, 0x52, 0x52);
    case 1028:
        // Role 17 has no case in this switch, so the library's colour is used unless a subclass
        // has its own.
        return color(17);
    case 1029:
        return color(1014);
    default:
        return Cpalette::color(role);
    }
}

// The eight colours of a set are normal, hover, pressed and disabled, then the same four for the
// checked state. Sets that start from another set take over its later changes in the slots they do
// not replace.
CStateColors Style::stateColors(int role) const
{
    switch (role) {
    case 0: {
        const QColor accent = color(0);
        const QColor pressed = pressedOverlayColor(accent);
        return CStateColors(kTransparent, accent, pressed, kNone, pressed, kTransparent, kTransparent, kNone);
    }
    case 1: {
        const QColor pressed = pressedOverlayColor(kTransparent);
        return CStateColors(kTransparent, hoverOverlayColor(kTransparent), pressed, kNone, pressed, pressed, pressed,
                            kNone);
    }
    case 3:
        return stateColors(1004);
    case 4:
        return CStateColors(kTransparent, white(0.08), kTransparent, white(0.08), white(0.04), kTransparent,
                            kTransparent, white(0.08));
    case 5:
        return CStateColors(white(0.3), white(0.3), kTransparent, white(0.3), white(0.6), kTransparent, kTransparent,
                            white(0.3));
    case 1000: {
        // Only the resting colour differs from set 1001: white goes from 0.3 to 0.5 and the other
        // seven slots stay as they are.
        CStateColors set = stateColors(1001);
        set.set(CStateColors::Normal, white(0.5));
        return set;
    }
    case 1001: {
        const CStateColors field = stateColors(5);
        // Normal, hover and both disabled slots follow set 5; pressed, checked and the two checked
        // pointer states are given here.
        return CStateColors(field.normal(), field.hover(), white(0.2), field.disabled(), white(0.2), kTransparent,
                            black(0.1), field.checkedDisabled());
    }
    case 1002: {
        const QColor accent = color(0);
        // QColor::darker divides the brightness, so 130 leaves about 77 percent of it and 160
        // leaves 62.5 percent.
        return repeated(accent, accent.darker(130), accent.darker(160));
    }
    case 1003: {
        const QColor accent = color(0);
        return repeated(accent, accent.lighter(130), accent.darker(130));
    }
    case 1004: {
        const QColor accent = color(0);
        // White at rest and the accent once hovered or checked; a checked button under the pointer
        // goes one step further, to the lighter accent.
        return CStateColors(white(), accent, accent.darker(130), kNone, accent, accent.lighter(130), accent.darker(130),
                            kNone);
    }
    case 1005: {
        const QColor accent = color(0);
        // The resting colour passes through three sets: 5 gives white at 0.3, 1001 keeps it and
        // 1000 raises it to 0.5, which is what arrives here.
        return CStateColors(stateColors(1000).normal(), accent, accent.darker(130), kNone, accent, kTransparent,
                            kTransparent, kNone);
    }
    case 1006: {
        const QColor accent = color(1000);
        return repeated(accent, accent.darker(120), accent.darker(140));
    }
    case 1007: {
        const QColor accent = color(1000);
        return repeated(accent, accent.lighter(120), accent.darker(140));
    }
    case 1008: {
        const QColor accent = color(1000);
        return CStateColors(white(), accent, accent.darker(120), kNone, accent, accent.lighter(120), accent.darker(120),
                            kNone);
    }
    case 1009:
        return CStateColors(kTransparent, black(0.2), black(0.2), black(0.02), black(0.2), kTransparent, kTransparent,
                            black(0.02));
    case 1010:
        return CStateColors(black(0.3), black(0.3), kTransparent, black(0.2), black(0.6), kTransparent, kTransparent,
                            black(0.2));
    case 1011: {
        const QColor gold(0xC6, 0xAD, 0x2E);
        const QColor accent = color(0);
        return CStateColors(kTransparent, gold, accent, kNone, kTransparent, gold, accent, kNone);
    }
    case 1012: {
        const QColor face = color(1018);
        // Normal and hover share the face, so only a press shows.
        return repeated(face, face, face.darker(130));
    }
    default:
        return Cpalette::stateColors(role);
    }
}

ArrowGeometry Style::arrowGeometry(int type) const
{
    if (type != 0)
        return Cpalette::arrowGeometry(type);
    ArrowGeometry arrow;
    arrow.size = QSize(14, 8);
    arrow.margins = QMargins(0, 1, 1, 0);
    arrow.direction = ArrowGeometry::Down;
    arrow.lineWidth = 2.0;
    return arrow;
}

// Each preset gives the curve and the milliseconds for the way forward, then for the way back:
// 1000 takes 200 ms forward and 500 ms back.
AnimationParams Style::animationParams(int preset) const
{
    switch (preset) {
    case 1000:
    case 1013:
        return eased(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500);
    case 1012:
        return eased(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 500, 0.2, 1.0);
    case 1001:
    case 1003:
    case 1005:
    case 1006:
        return eased(QEasingCurve::OutCubic, 150, QEasingCurve::InCubic, 150);
    case 1002:
        return eased(QEasingCurve::OutCubic, 150, QEasingCurve::InCubic, 500);
    case 1004:
        // The value falls from 1.0 to 0.7 going forward and rises again on the way back.
        return eased(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 200, 1.0, 0.7);
    case 1007:
        return eased(QEasingCurve::OutCubic, 900, QEasingCurve::InCubic, 900);
    case 1008:
        return eased(QEasingCurve::OutCubic, 200, QEasingCurve::Linear, 1000, QColor(Qt::transparent),
                     QColor(255, 127, 127, 48));
    case 1009:
        return eased(QEasingCurve::InExpo, 200, QEasingCurve::InExpo, 500);
    case 1010:
        return eased(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 200);
    case 1011:
        return eased(QEasingCurve::InCubic, 200, QEasingCurve::OutCubic, 200);
    case 1014:
        return eased(QEasingCurve::OutCubic, 200, QEasingCurve::InCubic, 900);
    default:
        return Cpalette::animationParams(preset);
    }
}

QString Style::iconPath(int role) const
{
    switch (role) {
    case 4:
        return QStringLiteral(":/svg/cross-12.svg");
    case CSystemTools::ErrorIcon:
        // A box that tells of a failure must not look like a question or a notice.
        return QStringLiteral(":/svg/message-failure.svg");
    default:
        return Cpalette::iconPath(role);
    }
}
