/*
 * Keeps a stack of two views, the engine's video and an audio cover, in a centred rectangle fitted
 * to an aspect ratio. A resize or a changed ratio leads to updateGeometryOfStack(), which places
 * the stack and announces the new rectangle. Switching between video and cover changes only the
 * visible page, so both share that geometry.
 */
#include "pages/rendercontainer.h"

#include "pages/audiocoverwidget.h"
#include "pages/videorender.h"
#include "uilib/helpers/uihelpers.h"

#include <QMouseEvent>
#include <QStackedWidget>

#include <cmath>

RenderContainer::RenderContainer(QWidget *parent, double aspect)
    : CWidgetBase(parent)
    , m_aspect(aspect)
{
    setMinimumSize(64, 64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(this, &CWidgetBase::resized, this, &RenderContainer::updateGeometryOfStack);
    m_stack = new QStackedWidget(this);
    m_video = new videorender(m_stack);
    m_cover = new AudioCoverWidget(m_stack);
    for (QWidget *view : {static_cast<QWidget *>(m_video), static_cast<QWidget *>(m_cover)}) {
        view->setFocusPolicy(Qt::NoFocus);
        // Ignored size hints leave the rectangle to updateGeometryOfStack() alone.
        view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_stack->addWidget(view);
    }
    m_stack->setCurrentWidget(m_video);
}

RenderContainer::~RenderContainer() = default;

void RenderContainer::setAspect(double aspect)
{
    // An unchanged ratio causes no relayout and no renderGeometryChanged().
    if (qFuzzyCompare(m_aspect, aspect))
        return;
    m_aspect = aspect;
    updateGeometryOfStack();
}

void RenderContainer::updateRender()
{
    m_video->update();
}

void RenderContainer::showAudioCover(const QString &path)
{
    m_cover->setFile(path);
    m_stack->setCurrentWidget(m_cover);
}

void RenderContainer::showVideo()
{
    // The page is switched first, so the cover's file is replaced while the cover is out of view.
    m_stack->setCurrentWidget(m_video);
    m_cover->setFile(QString());
}

QRect RenderContainer::renderGeometry() const
{
    return m_stack->geometry();
}

void RenderContainer::mousePressEvent(QMouseEvent *event)
{
    // buttons() must equal the left button alone: a left press while another button is held is
    // ignored, as is one on the bars around the picture.
    if (isEnabled() && event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton &&
        m_stack->geometry().contains(event->pos())) {
        emit playerClicked();
        return;
    }
    event->ignore();
}

// Both sides even, as the engine's frames are: the height first, then the width from the ratio of
// the rectangle placed before the rounding.
void RenderContainer::updateGeometryOfStack()
{
    const QRect area = contentsRect();
    const QSize wanted = QSize(int(area.height() * m_aspect), area.height()).scaled(area.size(), Qt::KeepAspectRatio);
    QRect placed = alignRect(Qt::AlignHCenter | Qt::AlignVCenter, area, wanted, true);
    // A zero height gives ratio 0 instead of a division by zero. Example: 1001x563 has a ratio
    // near 1.778; the height drops to 562, the width becomes int(999.2) = 999, then 998.
    const double ratio = placed.height() > 0 ? double(placed.width()) / placed.height() : 0.0;
    if (placed.height() % 2)
        placed.setHeight(placed.height() - 1);
    int width = int(placed.height() * ratio);
    if (width % 2)
        --width;
    placed.setWidth(width);
    m_stack->setGeometry(placed);
    emit renderGeometryChanged(placed);
}
