#include "widgets/listminimumrows.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QListView>

ListMinimumRows::ListMinimumRows(QAbstractItemView *view, int rows)
    : QObject(view)
    , m_view(view)
    , m_rows(rows)
{
    view->installEventFilter(this);
    follow();
}

int ListMinimumRows::heightOfRows(const QAbstractItemView *view, int rows)
{
    const QAbstractItemModel *model = view->model();
    if (!model || model->rowCount(view->rootIndex()) == 0 || rows <= 0)
        return 0;
    // The tallest of the first items stands for a row (the tiles of a list share one height).
    int row = 0;
    const int sample = qMin(model->rowCount(view->rootIndex()), 8);
    for (int i = 0; i < sample; ++i)
        row = qMax(row, view->sizeHintForRow(i));
    if (row <= 0)
        return 0;
    const auto *list = qobject_cast<const QListView *>(view);
    const int spacing = list ? list->spacing() : 0;
    const int gridHeight = list ? list->gridSize().height() : 0;
    const int step = gridHeight > 0 ? gridHeight : row + spacing;
    // The frame and the margins around the viewport, as the view has laid them out.
    const int around = qMax(2 * view->frameWidth(), view->height() - view->viewport()->height());
    return spacing + rows * step + around;
}

bool ListMinimumRows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Show:
            update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ListMinimumRows::follow()
{
    QObject::disconnect(m_modelReset);
    QObject::disconnect(m_rowsInserted);
    QObject::disconnect(m_rowsRemoved);
    m_model = m_view->model();
    if (QAbstractItemModel *model = m_model) {
        m_modelReset = connect(model, &QAbstractItemModel::modelReset, this, [this] { update(); });
        m_rowsInserted = connect(model, &QAbstractItemModel::rowsInserted, this, [this] { update(); });
        m_rowsRemoved = connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { update(); });
    }
    update();
}

void ListMinimumRows::update()
{
    // A model set after this object was made: follow it from now on.
    if (m_view->model() != m_model)
        return follow();
    const int height = heightOfRows(m_view, m_rows);
    if (height > 0 && m_view->minimumHeight() != height)
        m_view->setMinimumHeight(height);
}
