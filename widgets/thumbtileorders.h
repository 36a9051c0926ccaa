#pragma once

#include "widgets/thumbkey.h"

#include <QHash>
#include <QImage>
#include <QPair>
#include <QString>
#include <QVector>

#include <mutex>

// Tiles waiting for the source picture of one request, shared by the thumbnail cache (GUI thread) and
// the generator's workers: the cache orders the tiles a request's picture is wanted for, the worker
// that finishes the picture makes them beside it, and the cache takes them in with the picture, so
// that no tile is scaled on the GUI thread in the middle of a frame. A tile ordered after its picture
// was finished is made by the cache when it is asked for, as before.
//
// Threads: every member under m_lock.
class ThumbTileOrders
{
public:
    using Tiles = QVector<QPair<QString, QImage>>;

    // Once per tile (`tileKey` is its key string): a tile ordered again is not made twice.
    void order(const QString &requestKey, const QString &tileKey, const ThumbKey &tile);
    // The tiles ordered for the request, each with its key string, taken out.
    QVector<QPair<QString, ThumbKey>> takeOrders(const QString &requestKey);
    // The tiles made for the request, each with its key string.
    void deliver(const QString &requestKey, Tiles tiles);
    Tiles takeDelivered(const QString &requestKey);
    // Drops what waits for the request: its picture will not be taken in.
    void forget(const QString &requestKey);

private:
    std::mutex m_lock;
    QHash<QString, QVector<QPair<QString, ThumbKey>>> m_orders;
    QHash<QString, Tiles> m_delivered;
};
