#pragma once

#include "engine/zepcore.h"

#include <QVector>

// The fill state of a frame queue, smoothed over the last five queued frames: below 25 % the
// preview must wait (Low), above 90 % it plays freely (Normal), in between nothing is announced.
//
// Owned by the frame-cache thread; depth() may be read from any thread through its owner's copy.
class cachestatemeter
{
public:
    enum class Change { None, BecameLow, BecameNormal };

    // The fill after a frame was queued.
    Change addFill(int queuedFrames, int queueLimit);
    // The same with the fill already in percent.
    Change addPercentage(int fillPercent);
    // After the queue was emptied for a fresh position.
    void clearHistory();

    int depth() const { return m_depth; }
    ZEPCore::CacheState state() const { return m_state; }

    static constexpr int HistoryLength = 5;

private:
    QVector<int> m_history;
    qint64 m_sum = 0;
    int m_depth = 0;
    ZEPCore::CacheState m_state = ZEPCore::Low;
};
