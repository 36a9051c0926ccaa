/*
 * Draws the selection frame as a layer stretched over its parent, at the rectangle kept in
 * m_tileRect. Two CEventGeom watchers, one on the parent and one on the tile, lead to
 * updateSelectionGeometry(), which refits the layer, takes the tile's rectangle afresh and emits
 * invalidated(); paintEvent() only reads the result. setWidget() moves the tile's watcher and
 * focus connections from the old tile to the new one. The frame's width, corner radius and handle
 * size stay zero until updateStyle() has read them from the palette.
 */
#include "widgets/clipwidgetsselectionpainter.h"

#include "uilib/events/ceventgeom.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace {
constexpr int kFrameColors = 1011;
constexpr int kFrameWidth = 1003;
constexpr int kCornerRadius = 1004;
constexpr int kHandleSize = 1012;
} // namespace

ClipWidgetsSelectionPainter::ClipWidgetsSelectionPainter(QWidget *contentWidget)
    : QWidget(contentWidget)
{
    setWidgetRoleColor(this, QPalette::Window, Qt::transparent);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    watchParent();
    updateSelectionGeometry();
}

ClipWidgetsSelectionPainter::~ClipWidgetsSelectionPainter()
{
    // The watcher is made on the tile, not on this layer, so it is deleted here; the guard is null
    // if it has already gone, and deleting null does nothing.
    delete m_tileWatcher.data();
}

void ClipWidgetsSelectionPainter::watchParent()
{
    // Runs again after a reparenting: the watcher of the former parent has to go, or its signals
    // would still drive this layer.
    delete m_parentWatcher.data();
    if (QWidget *parent = parentWidget()) {
        m_parentWatcher = new CEventGeom(parent, CEventGeom::InParent);
        connect(m_parentWatcher.data(), &CEventGeom::geometryChanged, this, [this] { updateSelectionGeometry(); });
        connect(m_parentWatcher.data(), &CEventGeom::visibilityChanged, this, [this] { updateSelectionGeometry(); });
    }
}

void ClipWidgetsSelectionPainter::setWidget(AbstractClipWidgetPtr tile)
{
    // Only a live tile set twice is skipped. When the selected tile has been destroyed, m_tile has
    // cleared itself and equals the empty pointer passed in, yet the old frame still has to be
    // wiped by the update below.
    if (tile == m_tile && tile)
        return;
    delete m_tileWatcher.data();
    if (m_tile) {
        disconnect(m_tile.data(), &AbstractClipWidget::focused, this, nullptr);
        disconnect(m_tile.data(), &AbstractClipWidget::focusLost, this, nullptr);
    }
    m_tile = tile;
    if (m_tile) {
        m_tileWatcher = new CEventGeom(m_tile.data(), CEventGeom::InParent);
        connect(m_tileWatcher.data(), &CEventGeom::geometryChanged, this, [this] { updateSelectionGeometry(); });
        connect(m_tileWatcher.data(), &CEventGeom::visibilityChanged, this, [this] { updateSelectionGeometry(); });
        connect(m_tile.data(), &AbstractClipWidget::focused, this, [this] { update(); });
        connect(m_tile.data(), &AbstractClipWidget::focusLost, this, [this] { update(); });
    }
    // Drawn over the tiles, whichever came later.
    raise();
    // updateSelectionGeometry() repaints only when the rectangle differs, so an empty tile, or one
    // lying exactly where the last did, needs this call.
    update();
    updateSelectionGeometry();
}

void ClipWidgetsSelectionPainter::setDrawsWidget(bool draws)
{
    if (m_drawsWidget == draws)
        return;
    m_drawsWidget = draws;
    update();
}

void ClipWidgetsSelectionPainter::updateStyle()
{
    // Without a palette the values read last stay in force.
    if (Cpalette *palette = Cpalette::current()) {
        m_frameColors = palette->stateColors(kFrameColors);
        m_frameWidth = palette->metric(kFrameWidth);
        m_cornerRadius = palette->metric(kCornerRadius);
        m_handleExtra = palette->defaultSize(kHandleSize).width();
    }
    update();
}

bool ClipWidgetsSelectionPainter::event(QEvent *event)
{
    // The layer must watch and cover its new parent from now on.
    if (event->type() == QEvent::ParentChange) {
        watchParent();
        updateSelectionGeometry();
    }
    return QWidget::event(event);
}

void ClipWidgetsSelectionPainter::updateSelectionGeometry()
{
    // Comes before the mapping below, because mapFromGlobal() depends on where this layer lies.
    if (QWidget *parent = parentWidget()) {
        setGeometry(QRect(QPoint(0, 0), parent->size()));
    }
    if (m_tile) {
        const QPoint topLeft = mapFromGlobal(m_tile->mapToGlobal(QPoint(0, 0)));
        const QRect rect(topLeft, m_tile->size());
        if (rect != m_tileRect) {
            m_tileRect = rect;
            update();
        }
    }
    // Sent even when the rectangle is unchanged, so receivers must cope with repeats.
    Q_EMIT invalidated();
}

void ClipWidgetsSelectionPainter::paintEvent(QPaintEvent *)
{
    if (!m_tile || m_tile->isHidden() || m_tileRect.width() <= 0)
        return;
    QPainter painter(this);
    // The flags leave out DrawChildren, so the tile's child widgets are not rendered.
    if (m_drawsWidget)
        m_tile->render(&painter, m_tileRect.topLeft(), QRegion(), QWidget::DrawWindowBackground);
    // The ratio of what is painted on: a picture made of the widget may have its own.
    const double ratio = painter.paintEngine() && painter.paintEngine()->paintDevice()
                             ? painter.paintEngine()->paintDevice()->devicePixelRatioF()
                             : devicePixelRatioF();
    // The frame runs one frame width outside the tile: a tile at (100, 50) of 80 x 60 with width 2
    // gives (98, 48) of 84 x 64.
    QRectF frame = QRectF(m_tileRect).adjusted(-m_frameWidth, -m_frameWidth, m_frameWidth, m_frameWidth);
    if (isFractionalRatio(ratio))
        frame = snapRectToPixels(ratio, frame);
    const QColor color = m_frameColors.pressed();
    // Rounds the pen to whole device pixels: width 2 at ratio 1.25 is 2.5 device pixels, rounded
    // to 3, which is 2.4 logical.
    const double penWidth = std::round(m_frameWidth * ratio) / ratio;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    drawRoundedRect(&painter, frame, m_cornerRadius);
    if (!m_drawsWidget && !m_handlesHidden)
        paintHandles(painter, frame, color);
}

void ClipWidgetsSelectionPainter::setHandlesHidden(bool hidden)
{
    if (m_handlesHidden == hidden)
        return;
    m_handlesHidden = hidden;
    update();
    Q_EMIT invalidated();
}

// Comes last in paintEvent(), since it replaces the painter's pen, brush and clip without
// restoring them. The tile's answer picks the edges: 1 left, 2 right, 3 both.
void ClipWidgetsSelectionPainter::paintHandles(QPainter &painter, const QRectF &frame, const QColor &color)
{
    const int handles = m_tile->selectionHandles();
    if (handles == 0)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The discs are centred just outside the tile, so the clip leaves about half of each, inside
    // the edge.
    painter.setClipRect(m_tileRect);
    // With a frame width of 3 and an extra of 10 the diameter is 2 * 3 - 2 + 10 = 14.
    const double diameter = 2.0 * m_frameWidth - 2.0 + m_handleExtra;
    const double centreY = frame.center().y();
    const auto disc = [&](double centreX) {
        const QRectF circle(centreX - diameter / 2.0, centreY - diameter / 2.0, diameter, diameter);
        drawRoundedRect(&painter, circle, diameter / 2.0);
    };
    if (handles == 1 || handles == 3)
        disc(m_tileRect.left() - 1);
    // QRect::right() is the last column inside the tile, so + 1 is the first one past it.
    if (handles == 2 || handles == 3)
        disc(m_tileRect.right() + 1);
}
