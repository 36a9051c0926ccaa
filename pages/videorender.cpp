/*
 * Paints the engine's picture into the widget's contents rectangle, or black while no engine is
 * set.
 */
#include "pages/videorender.h"

#include "engine/playercore.h"

#include <QPainter>

videorender::videorender(QWidget *parent)
    : QWidget(parent)
{
    // The engine fills the whole rectangle every time.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

videorender::~videorender() = default;

void videorender::setPlayerCore(const QSharedPointer<playercore> &core)
{
    m_core = core;
    update();
}

void videorender::paintEvent(QPaintEvent *)
{
    // Qt erases nothing beforehand under WA_OpaquePaintEvent, so the branch without an engine must
    // fill too.
    QPainter painter(this);
    if (m_core)
        m_core->paint(&painter, contentsRect());
    else
        painter.fillRect(contentsRect(), Qt::black);
}
