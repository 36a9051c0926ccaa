/*
 * Brings mouse signals, scrolling and view events together in setHoveredIndex(), which drops
 * repeats and calls the two hooks. Signals hand over an index directly, while scrolling, focus and
 * showing go through updateFromCursor(), which looks the item up at the cursor.
 */
#include "pages/listviewhovermanager.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCursor>
#include <QEvent>
#include <QScrollBar>

ListViewHoverManager::ListViewHoverManager(QAbstractItemView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    // The view emits entered() for a moving mouse without a pressed button only when tracking is
    // on.
    view->setMouseTracking(true);
    view->installEventFilter(this);
    connect(view, &QAbstractItemView::entered, this, [this](const QModelIndex &index) { setHoveredIndex(index); });
    connect(view, &QAbstractItemView::viewportEntered, this, [this] { setHoveredIndex(QModelIndex()); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateFromCursor(); });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateFromCursor(); });
}

ListViewHoverManager::~ListViewHoverManager() = default;

void ListViewHoverManager::setHoveredIndex(const QModelIndex &viewIndex)
{
    QModelIndex index = viewIndex;
    // Unwraps one proxy; with stacked proxies the index kept is that of the next model down.
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(m_view->model()); proxy && index.isValid())
        index = proxy->mapToSource(index);
    // An item that vanished leaves an invalid index with the flag set: the next invalid one only
    // clears the flag.
    if (QModelIndex(m_hoveredIndex) == index && (!m_hasHover || m_hoveredIndex.isValid()))
        return;
    // indexLeft() runs while hoveredIndex() still gives the old item, indexEntered() once it gives
    // the new one. An item removed from the model gets no indexLeft().
    if (m_hoveredIndex.isValid())
        indexLeft(m_hoveredIndex);
    m_hoveredIndex = index;
    m_hasHover = index.isValid();
    if (m_hoveredIndex.isValid())
        indexEntered(m_hoveredIndex);
}

QModelIndex ListViewHoverManager::viewIndex(const QModelIndex &sourceIndex) const
{
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(m_view->model()))
        return proxy->mapFromSource(sourceIndex);
    return sourceIndex;
}

void ListViewHoverManager::updateFromCursor()
{
    QModelIndex index;
    QWidget *viewport = m_view->viewport();
    if (viewport->isVisible() && m_view->testAttribute(Qt::WA_UnderMouse))
        index = m_view->indexAt(viewport->mapFromGlobal(QCursor::pos()));
    setHoveredIndex(index);
}

void ListViewHoverManager::indexEntered(const QModelIndex &)
{
}

void ListViewHoverManager::indexLeft(const QModelIndex &)
{
}

bool ListViewHoverManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::Show:
            updateFromCursor();
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            setHoveredIndex(QModelIndex());
            break;
        default:
            break;
        }
    }
    // The events are only observed; the view still receives them.
    return QObject::eventFilter(watched, event);
}
