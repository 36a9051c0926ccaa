/*
 * Stores the edge's attributes and passes changes on: repaintWindow() makes the window draw again,
 * and signals report changes that affect the shadow. The top-level window is looked up once, at
 * construction, and held by a guarded pointer, so values can still be stored when there is no
 * widget or it is gone.
 */
#include "uilib/windows/cborder.h"

#include "uilib/paint/colorfunctions.h"
#include "uilib/windows/cplatformintegration.h"

#include <QWidget>

CBorder::CBorder(CPlatformIntegration *parent, QWidget *widget)
    : QObject(parent)
    , m_window(widget ? widget->window() : nullptr)
{
}

int CBorder::width() const
{
    // The stored width is kept: with 1 set, a maximised window gets 0 here and 1 again once it is
    // restored.
    if (m_window && (m_window->isMaximized() || m_window->isFullScreen()))
        return 0;
    return m_width;
}

void CBorder::setWidth(int width)
{
    if (m_width == width)
        return;
    m_width = width;
    repaintWindow();
}

void CBorder::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    repaintWindow();
}

void CBorder::setCornerRadii(const CornerRadii &radii)
{
    if (m_radii == radii)
        return;
    m_radii = radii;
    repaintWindow();
    emit shapeChanged();
}

QBrush CBorder::background() const
{
    if (!m_window)
        return QBrush();
    return m_window->palette().brush(m_window->backgroundRole());
}

void CBorder::setBackground(const QBrush &brush)
{
    // Compared with the window's palette, since no copy of the brush is kept here.
    if (!m_window || background() == brush)
        return;
    setWidgetBackgroundBrush(m_window, brush);
    repaintWindow();
}

void CBorder::setShadowColor(const QColor &color)
{
    if (m_shadowColor == color)
        return;
    m_shadowColor = color;
    repaintWindow();
    // The colour has its own signal, so slots on shapeChanged() do not hear of it.
    emit shadowColorChanged(color);
}

void CBorder::setShadowSize(int size)
{
    if (m_shadowSize == size)
        return;
    m_shadowSize = size;
    repaintWindow();
    emit shapeChanged();
}

void CBorder::setShadowOffset(int offset)
{
    if (m_shadowOffset == offset)
        return;
    m_shadowOffset = offset;
    repaintWindow();
    emit shapeChanged();
}

void CBorder::setPointer(int side, int alignment)
{
    // Only recorded: unlike the setters above, this neither repaints nor emits a signal.
    m_pointer = Pointer{side, alignment};
}

void CBorder::clearPointer()
{
    m_pointer = Pointer();
}

void CBorder::repaintWindow()
{
    if (m_window)
        m_window->update();
}
