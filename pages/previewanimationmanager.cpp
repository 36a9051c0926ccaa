/*
 * Animates the hovered tile by stamping a start time into the source model and then announcing
 * decoration changes on a timer, so the view asks for the picture again. The handlers work on
 * source-model indexes and drop one that belongs to another model, such as after the view's model
 * was swapped.
 */
#include "pages/previewanimationmanager.h"

#include "library/medialibrarymodel.h"
#include "pages/medialibraryview.h"
#include "uilib/style/cpalette.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QDateTime>

PreviewAnimationManager::PreviewAnimationManager(QAbstractItemView *view, QObject *parent)
    : ListViewHoverManager(view, parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { onTick(); });
    // Sets the interval that the plain start() in indexEntered reuses, so a later change of the
    // theme metric is not picked up.
    m_timer.start(Cpalette::current()->metric(1019));
}

PreviewAnimationManager::~PreviewAnimationManager() = default;

QAbstractItemModel *PreviewAnimationManager::sourceModel() const
{
    QAbstractItemModel *model = view()->model();
    // Only one proxy layer is unwrapped; behind stacked proxies, source indexes would fail the
    // model checks.
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model))
        return proxy->sourceModel();
    return model;
}

void PreviewAnimationManager::indexEntered(const QModelIndex &sourceIndex)
{
    QAbstractItemModel *model = sourceModel();
    if (!model || sourceIndex.model() != model)
        return;
    model->setData(sourceIndex, QDateTime::currentMSecsSinceEpoch(), MediaLibraryModel::PreviewStartRole);
    // The timer runs from construction; a photo or audio item hovered first must not repaint.
    if (sourceIndex.data(MediaLibraryModel::IsVideoRole).toBool())
        m_timer.start();
    else
        m_timer.stop();
}

void PreviewAnimationManager::onTick()
{
    const QModelIndex index = hoveredIndex();
    QAbstractItemModel *model = sourceModel();
    if (!index.isValid() || !model || index.model() != model)
        return;
    // No data changes here; a proxy in between maps the signal to its own row for the view.
    emit model->dataChanged(index, index, {Qt::DecorationRole});
}

void PreviewAnimationManager::indexLeft(const QModelIndex &sourceIndex)
{
    QAbstractItemModel *model = sourceModel();
    if (!model || sourceIndex.model() != model)
        return;
    model->setData(sourceIndex, 0, MediaLibraryModel::PreviewStartRole);
    m_timer.stop();
    if (auto *libraryView = qobject_cast<MediaLibraryView *>(view()))
        emit libraryView->indexLeaved(sourceIndex);
}
