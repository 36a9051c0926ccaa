#pragma once

#include "pages/listviewhovermanager.h"

#include <QTimer>

class QAbstractItemModel;

// The animated preview of a hovered video in the media library: entering an item stamps its
// preview start time; while a video stays hovered the tile is repainted at the theme's preview
// interval, and the thumbnail cache then hands out the next frame of the video's strip. Leaving the
// item clears the stamp, stops the repaints and tells the view, which lets the engine drop the strip.
class PreviewAnimationManager : public ListViewHoverManager
{
public:
    PreviewAnimationManager(QAbstractItemView *view, QObject *parent);
    ~PreviewAnimationManager() override;

    const QTimer &timer() const { return m_timer; }

protected:
    void indexEntered(const QModelIndex &sourceIndex) override;
    void indexLeft(const QModelIndex &sourceIndex) override;

private:
    QAbstractItemModel *sourceModel() const;
    void onTick();

    QTimer m_timer;
};
