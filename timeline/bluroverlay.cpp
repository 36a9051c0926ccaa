#include "timeline/bluroverlay.h"

#include "uilib/paint/paintprimitives.h"
#include "widgets/clipwidgetsselectionpainter.h"

#include <QPainter>

BlurOverlay::BlurOverlay(QWidget *scrollArea, ClipWidgetsSelectionPainter *selectionPainter, QWidget *parent)
    : QWidget(parent)
    , m_scrollArea(scrollArea)
    , m_selectionPainter(selectionPainter)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

BlurOverlay::~BlurOverlay() = default;

void BlurOverlay::setOpacity(double opacity)
{
    m_opacity = opacity;
}

void BlurOverlay::invalidate()
{
    // Hiding and showing the selection frame for the grab announces a change that is not one.
    if (m_grabbing)
        return;
    m_blurred = QPixmap();
    m_overlay = QPixmap();
    update();
}

void BlurOverlay::grab()
{
    if (!m_scrollArea)
        return;
    m_grabbing = true;
    const QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren;
    // The frame is laid over sharp, so it must not be blurred into the picture below.
    const bool painterShown = m_selectionPainter && m_selectionPainter->isVisible();
    if (painterShown)
        m_selectionPainter->hide();
    m_blurred = grabWidgetPixmap(m_scrollArea, m_blurRadius, flags);
    if (painterShown)
        m_selectionPainter->show();
    // The painter covers the whole strip, which grows with the project: only the part in view is taken.
    const QRect inView = m_selectionPainter ? visiblePainterRect() : QRect();
    if (!inView.isEmpty()) {
        m_overlay = grabWidgetPixmap(m_selectionPainter, 0, flags, inView);
        m_overlayOffset = m_selectionPainter->mapToGlobal(inView.topLeft()) - m_scrollArea->mapToGlobal(QPoint());
    } else {
        m_overlay = QPixmap(1, 1);
        m_overlay.fill(Qt::transparent);
        m_overlayOffset = QPoint();
    }
    m_grabbing = false;
    ++m_grabCount;
}

QRect BlurOverlay::visiblePainterRect() const
{
    const QPoint areaOrigin = m_selectionPainter->mapFromGlobal(m_scrollArea->mapToGlobal(QPoint()));
    return QRect(areaOrigin, m_scrollArea->size()) & m_selectionPainter->rect();
}

void BlurOverlay::paintEvent(QPaintEvent *)
{
    if (m_grabbing)
        return;
    if (m_blurred.isNull() || m_overlay.isNull())
        grab();
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(0, 0, m_blurred);
    painter.drawPixmap(m_overlayOffset, m_overlay);
}
