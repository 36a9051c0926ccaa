#include "engine/import/heapsettings.h"

#include <malloc.h>
#include <mutex>

namespace {

// glibc's ceiling for the mapping threshold on 64-bit systems.
constexpr int MapThresholdBytes = 32 * 1024 * 1024;
constexpr int TrimThresholdBytes = 64 * 1024 * 1024;

} // namespace

void settleHeapForMedia()
{
    static std::once_flag settled;
    std::call_once(settled, [] {
        mallopt(M_MMAP_THRESHOLD, MapThresholdBytes);
        mallopt(M_TRIM_THRESHOLD, TrimThresholdBytes);
    });
}
