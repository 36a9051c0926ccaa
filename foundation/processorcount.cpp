/*
 * Asks the kernel for the calling thread's affinity mask, falling back to Qt's count when that
 * fails.
 */
#include "foundation/processorcount.h"

#include <QThread>

#include <sched.h>

int usableProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return count;
    }
    return std::max(1, QThread::idealThreadCount());
}
