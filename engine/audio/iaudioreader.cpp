/*
 * Runs a recorded seek once, swapping its position for NoPendingSeek atomically.
 */
#include "engine/audio/iaudioreader.h"

int IAudioReader::performPendingSeek()
{
    const std::int64_t pending = m_pendingSeekTicks.exchange(NoPendingSeek);
    if (pending == NoPendingSeek)
        return 0;
    return seek(pending);
}
