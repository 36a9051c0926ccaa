#pragma once

#include <cstddef>
#include <cstdint>

// Questions about the process's own address space, answered from /proc/self/maps. Reads the file
// with plain system calls into a buffer on the stack: the hook engine asks while other threads are
// stopped, so nothing here may allocate.
class ProcessMemoryMap
{
public:
    static constexpr uintptr_t kPageSize = 4096;

    // True when every byte of [address, address + size) lies in mappings that may execute.
    static bool isExecutable(uintptr_t address, size_t size);
    // The PROT_* flags of the mapping holding address, or -1 when it is not mapped.
    static int protection(uintptr_t address);

    // The free page nearest to target within [lowest, highest], searched below target first and
    // then above it. Returns 0 when there is none.
    struct FreePages
    {
        uintptr_t below = 0; // highest free page below the target, 0 when none
        uintptr_t above = 0; // lowest free page above the target, 0 when none
    };
    static FreePages freePagesNear(uintptr_t target, uintptr_t lowest, uintptr_t highest);
};
