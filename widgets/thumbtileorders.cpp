/*
 * Holds two tables keyed by request: tiles still to be made and tiles already made. Taking from
 * either one removes the entry, so each order and each result is handed out once.
 */
#include "widgets/thumbtileorders.h"

#include "widgets/thumbkey.h"

#include <algorithm>

void ThumbTileOrders::order(const QString &requestKey, const QString &tileKey, const ThumbKey &tile)
{
    std::lock_guard<std::mutex> lock(m_lock);
    QVector<QPair<QString, ThumbKey>> &tiles = m_orders[requestKey];
    // Looks only at orders not yet taken; after takeOrders() the same tile can be ordered again.
    const bool ordered = std::any_of(tiles.cbegin(), tiles.cend(),
                                     [&](const QPair<QString, ThumbKey> &each) { return each.first == tileKey; });
    if (!ordered)
        tiles.append({tileKey, tile});
}

QVector<QPair<QString, ThumbKey>> ThumbTileOrders::takeOrders(const QString &requestKey)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_orders.take(requestKey);
}

void ThumbTileOrders::deliver(const QString &requestKey, Tiles tiles)
{
    // Without this, operator[] below would leave an empty entry behind for the request.
    if (tiles.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    Tiles &delivered = m_delivered[requestKey];
    // Appended, so a second delivery before the take joins the first.
    delivered += tiles;
}

ThumbTileOrders::Tiles ThumbTileOrders::takeDelivered(const QString &requestKey)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_delivered.take(requestKey);
}

void ThumbTileOrders::forget(const QString &requestKey)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_orders.remove(requestKey);
    m_delivered.remove(requestKey);
}
