/*
 * Keeps pictures in a map ordered by position, and each method holds the one mutex for its whole
 * access, so no thread sees a put, take or clear half done.
 */
#include "engine/export/directframestore.h"

extern "C" {
#include <libavutil/frame.h>
}

void DirectFrameStore::put(qint64 position, Picture picture)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pictures[position] = std::move(picture);
}

void DirectFrameStore::forget(qint64 position)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pictures.erase(position);
}

DirectFrameStore::Picture DirectFrameStore::take(qint64 position)
{
    Picture picture;
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_pictures.find(position);
    if (found != m_pictures.end())
        picture = std::move(found->second);
    // Runs on a miss too: with 10, 20 and 30 held, take(25) returns an empty picture and leaves
    // only 30.
    m_pictures.erase(m_pictures.begin(), m_pictures.upper_bound(position));
    return picture;
}

void DirectFrameStore::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pictures.clear();
}

int DirectFrameStore::size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(m_pictures.size());
}
