/*
 * Paints a layer that covers its parent window and marks the area for a drop. Callers hand over
 * that area with setParams and the strength of the lighting with setHighlight; both store the
 * value and schedule a repaint, so paintEvent works from stored state alone. updateStyle replaces
 * the built-in frame width, corner radius and highlight colours with the palette's; the
 * constructor does not call it.
 */
#include "widgets/dropindicator.h"

#include "uilib/events/ceventgeom.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace {
// The preset of the indicator's own fade in and out.
constexpr int kShowAnimation = 1001;
constexpr int kInsideColor = 1013;
constexpr int kFrameWidth = 1014;
constexpr int kCornerRadius = 1016;
} // namespace

DropIndicator::DropIndicator(QWidget *mainWindow)
    : QWidget(mainWindow)
    , CAnimationShow2(this)
    , m_font(makeFont(32, 50, QStringLiteral("Tahoma")))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps Qt from showing this child together with its parent window.
    hide();
    if (mainWindow) {
        setGeometry(mainWindow->rect());
        auto *watcher = new CEventGeom(mainWindow, CEventGeom::InParent);
        connect(watcher, &CEventGeom::geometryChanged, this, [this] { followWindow(); });
    }
}

DropIndicator::~DropIndicator() = default;

void DropIndicator::followWindow()
{
    // A child is placed in its parent's coordinates, so rect() is used and not geometry(): a
    // window at (200, 100) of 800 x 600 gives (0, 0, 800, 600).
    if (QWidget *window = parentWidget())
        setGeometry(window->rect());
}

void DropIndicator::setParams(const DropIndicatorParams &params)
{
    m_params = params;
    update();
}

void DropIndicator::setHighlight(double highlight)
{
    m_highlight = highlight;
    update();
}

QRect DropIndicator::frameRect() const
{
    return m_params.rect.marginsRemoved(m_params.insets);
}

void DropIndicator::updateStyle()
{
    if (Cpalette *palette = Cpalette::current()) {
        setShowAnimation(palette->animationParams(kShowAnimation));
        m_insideColor = palette->color(kInsideColor);
        m_highlightedFrameColor = palette->color(0);
        m_highlightedTextColor = palette->color(0);
        m_frameWidth = palette->metric(kFrameWidth);
        m_cornerRadius = palette->metric(kCornerRadius);
    }
    update();
}

void DropIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_params.rect.isEmpty()) {
        painter.fillRect(rect(), m_dimColor);
        return;
    }
    const QRect frame = frameRect();
    const QColor frameColor = blendColors(m_frameColor, m_highlightedFrameColor, m_highlight);
    // The pen is centred on the frame's edge, so half its width falls inside. At width 6, inside
    // is the frame less 3 on each side: the dimming runs under the stroke to its inner edge, where
    // the fill starts.
    const double half = m_frameWidth / 2.0;
    const QRectF inside = QRectF(frame).adjusted(half, half, -half, -half);
    if (m_params.dimOutside) {
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath hole;
        hole.addRect(inside);
        painter.fillPath(outside.subtracted(hole), m_dimColor);
    }
    if (m_params.fillInside) {
        const QColor fill = blendColors(QColor(Qt::transparent), m_insideColor, m_highlight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        if (m_cornerRadius < 1) {
            painter.drawRect(inside);
        } else {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawRoundedRect(inside, m_cornerRadius, m_cornerRadius);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }
    QPen pen(frameColor, m_frameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setBrush(Qt::NoBrush);
    if (m_cornerRadius < 1) {
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(frame);
    } else {
        // Dash lengths count in pen widths: 8 at width 6 is 48 pixels, and the square caps add 3
        // at each end, so 54 are drawn and 42 left open.
        pen.setDashPattern({8, 8});
        painter.setPen(pen);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawRoundedRect(frame, m_cornerRadius, m_cornerRadius);
    }
    if (!m_params.text.isEmpty()) {
        painter.setFont(m_font);
        painter.setPen(blendColors(m_textColor, m_highlightedTextColor, m_highlight));
        painter.drawText(frame, Qt::AlignCenter, m_params.text);
    }
}
