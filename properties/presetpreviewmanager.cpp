/*
 * Follows the pointer over a list's viewport, remembers the item under it, and shows the button
 * only while that item is also the view's current one. The setters for the button, the offset and
 * the enabled flag merely store their value, and a change of the current item is not watched;
 * updateButton must be called for any of these to take effect at once.
 */
#include "properties/presetpreviewmanager.h"

#include "uilib/widgets/cbutton.h"

#include <QAbstractItemView>
#include <QMouseEvent>

PresetPreviewManager::PresetPreviewManager(QAbstractItemView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    if (view) {
        // Without tracking, moves arrive only while a mouse button is held.
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
    }
}

PresetPreviewManager::~PresetPreviewManager() = default;

void PresetPreviewManager::setHoveredIndex(const QModelIndex &index)
{
    m_hovered = index;
    updateButton();
}

bool PresetPreviewManager::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view || watched != m_view->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter: {
        const QPoint at = m_view->viewport()->mapFromGlobal(QCursor::pos());
        const QPoint pointer = event->type() == QEvent::MouseMove ? static_cast<QMouseEvent *>(event)->pos() : at;
        const QModelIndex index = m_view->indexAt(pointer);
        // Moves within one item change nothing, so the button is updated only when the item
        // changes.
        if (index != QModelIndex(m_hovered))
            setHoveredIndex(index);
        break;
    }
    case QEvent::Leave:
        // The button is a child of the viewport: entering it leaves the viewport, but not the item.
        if (m_button && m_button->isVisible() &&
            m_button->geometry().contains(m_view->viewport()->mapFromGlobal(QCursor::pos())))
            break;
        if (m_hovered.isValid())
            setHoveredIndex(QModelIndex());
        break;
    default:
        break;
    }
    // The event is only observed; the view still gets it.
    return false;
}

void PresetPreviewManager::updateButton()
{
    if (!m_button)
        return;
    if (!m_enabled || !m_view) {
        m_button->hide();
        return;
    }
    const QModelIndex hovered = m_hovered;
    const bool show = hovered.isValid() && hovered == m_view->currentIndex();
    if (show) {
        // The place is set even when the button is already visible, so a further call follows an
        // item that has moved.
        m_button->move(m_view->visualRect(hovered).topLeft() + m_offset);
        m_button->raise();
    }
    if (show != m_button->isVisible())
        m_button->setVisible(show, true);
}

void PresetPreviewManager::setButton(CButton *button)
{
    m_button = button;
}
