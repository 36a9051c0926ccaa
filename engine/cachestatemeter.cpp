/*
 * Averages the latest fill percentages into a depth and announces only the step into Low or
 * Normal, so a lasting state is not reported again.
 */
#include "engine/cachestatemeter.h"

#include <algorithm>

cachestatemeter::Change cachestatemeter::addFill(int queuedFrames, int queueLimit)
{
    // A limit of zero or less counts as full; 3 of 4 gives 75, 5 of 4 is capped at 100.
    const int fill = queueLimit > 0 ? std::min(100, queuedFrames * 100 / queueLimit) : 100;
    return addPercentage(fill);
}

void cachestatemeter::clearHistory()
{
    // m_state is kept, so a low fill after clearing in Low announces nothing.
    m_history.clear();
    m_sum = 0;
    m_depth = 0;
}

cachestatemeter::Change cachestatemeter::addPercentage(int fillPercent)
{
    if (m_history.isEmpty())
        m_sum = 0;
    m_history.append(fillPercent);
    m_sum += fillPercent;
    if (m_history.size() > HistoryLength)
        m_sum -= m_history.takeFirst();
    m_depth = int(m_sum / m_history.size());

    if (m_depth < 25) {
        if (m_state == ZEPCore::Low)
            return Change::None;
        m_state = ZEPCore::Low;
        return Change::BecameLow;
    }
    if (m_depth <= 90) {
        m_state = ZEPCore::BelowNormal;
        return Change::None;
    }
    if (m_state == ZEPCore::Normal)
        return Change::None;
    m_state = ZEPCore::Normal;
    return Change::BecameNormal;
}
