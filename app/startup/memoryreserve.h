#pragma once

#include <cstddef>
#include <new>

// An emergency reserve of memory for the moment an allocation first fails: ten blocks of 4 MiB taken
// at entry. The new-handler frees them all at once (the last first) and puts the previous handler
// back, so the allocation that failed is retried with room to spare, and a later failure goes to the
// previous handler. Process-wide; reserve() and installHandler() run on the main thread before any
// other thread exists; the handler runs on whichever thread's allocation failed first.
class MemoryReserve
{
public:
    static constexpr int BlockCount = 10;
    static constexpr std::size_t BlockSize = 4194304;

    // Fills the slots from the first to the tenth. A slot whose block cannot be had stays empty.
    static void reserve();
    // Installs the reserve's new-handler, keeping the handler it replaces.
    static void installHandler();
    // Blocks still held.
    static int heldBlocks();
    // The handler that was in force before installHandler.
    static std::new_handler previousHandler();
    // The new-handler itself.
    static void releaseReserve();
};
