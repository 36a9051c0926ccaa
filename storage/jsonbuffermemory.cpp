#include "storage/jsonbuffermemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// Below this the buffer comes from pages the allocator's heap already holds.
constexpr qint64 LargeBufferBytes = qint64(4) << 20;

} // namespace

void adviseHugePages(char *data, qint64 size)
{
#ifdef MADV_HUGEPAGE
    if (!data || size < LargeBufferBytes)
        return;
    const auto pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (first + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (first + std::uintptr_t(size)) & ~(pageSize - 1);
    // Only the whole pages inside the buffer: a page at either end may hold the allocator's own
    // bookkeeping or a neighbouring block.
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), size_t(end - begin), MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}
