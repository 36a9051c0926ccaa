#include "app/startup/memoryreserve.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<void *> reserveSlots[MemoryReserve::BlockCount];
std::new_handler previous = nullptr;

// Makes every page of the block the process's own. The kernel fills the whole pages in one call
// where it can (a touch of each page is a fault apiece, some ten thousand for the reserve, a
// measurable part of a start on a virtual machine); the ends and older kernels are written.
void touch(void *block, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = std::uintptr_t(block);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + size) & ~(page - 1);
    if (last > first && madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE) == 0) {
        std::memset(block, 0, first - start);
        std::memset(reinterpret_cast<void *>(last), 0, start + size - last);
        return;
    }
#endif
    std::memset(block, 0, size);
}

} // namespace

void MemoryReserve::reserve()
{
    for (std::atomic<void *> &slot : reserveSlots) {
        void *block = std::malloc(BlockSize);
        // Touched, so that the pages are really the process's and freeing them gives memory back.
        if (block)
            touch(block, BlockSize);
        slot.store(block);
    }
}

void MemoryReserve::installHandler()
{
    previous = std::set_new_handler(&MemoryReserve::releaseReserve);
}

int MemoryReserve::heldBlocks()
{
    int held = 0;
    for (const std::atomic<void *> &slot : reserveSlots)
        held += slot.load() ? 1 : 0;
    return held;
}

std::new_handler MemoryReserve::previousHandler()
{
    return previous;
}

void MemoryReserve::releaseReserve()
{
    for (int i = BlockCount - 1; i >= 0; --i) {
        if (void *block = reserveSlots[i].exchange(nullptr))
            std::free(block);
    }
    std::set_new_handler(previous);
}
