#include "app/startup/memoryreserve.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<void *> reserveSlots[MemoryReserve::BlockCount];
std::new_handler previous = nullptr;

} // namespace

void MemoryReserve::reserve()
{
    for (std::atomic<void *> &slot : reserveSlots) {
        void *block = std::malloc(BlockSize);
        // Touched, so that the pages are really the process's and freeing them gives memory back.
        if (block)
            std::memset(block, 0, BlockSize);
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
