#include "uilib/hooks/hookengine.h"

#include "uilib/hooks/privatearray.h"
#include "uilib/hooks/processmemorymap.h"
#include "uilib/hooks/threadfreezer.h"
#include "uilib/hooks/trampolinebuilder.h"

#include <sched.h>
#include <sys/mman.h>
#include <time.h>

#include <atomic>
#include <cstring>

// Trampolines are written into pages of our own within 1 GiB of the functions they serve, so that
// the five-byte relative jump at a patched entry reaches its relay. Each page holds 64 slots of 64
// bytes; its bookkeeping lives apart from it, so the page itself is only ever executable, apart
// from the moment a new slot is written into it. Patched code is made writable (and stays
// executable, since other trampolines or threads may run on that page) only for the copy itself.

namespace {

constexpr uintptr_t kPage = ProcessMemoryMap::kPageSize;
constexpr uintptr_t kReach = uintptr_t(1) << 30;
constexpr int kSlotsPerBlock = int(kPage / TrampolineBuilder::kSlotSize);
constexpr size_t kFirstHookCapacity = 32;
constexpr uintptr_t kLowestAddress = 0x10000;         // below it mmap_min_addr forbids mappings
constexpr uintptr_t kHighestAddress = 0x7FFFFFFFE000; // the top user page of 47-bit address spaces

struct HookEntry
{
    uint8_t *target;
    uint8_t *relay;
    uint8_t *trampoline;
    uint8_t backup[8]; // the bytes the patch overwrites
    bool patchAbove;
    bool enabled;
    bool changing; // its patch changed while the other threads are stopped
    uint8_t instructionCount;
    uint8_t oldOffsets[TrampolineBuilder::kMaxInstructions];
    uint8_t newOffsets[TrampolineBuilder::kMaxInstructions];
};

struct TrampolineBlock
{
    uintptr_t page;
    uint64_t usedSlots; // bit n: slot n holds a trampoline
};

std::atomic<int> g_lock{0};
bool g_initialized = false;
PrivateArray<HookEntry> g_hooks;
PrivateArray<TrampolineBlock> g_blocks;
bool g_fixupEnabling = false; // the state the changing hooks are moving to

class EngineLock
{
public:
    EngineLock()
    {
        for (int attempt = 0;; ++attempt) {
            int expected = 0;
            if (g_lock.compare_exchange_strong(expected, 1))
                return;
            if (attempt < 32) {
                sched_yield();
            } else {
                const timespec oneMs = {0, 1000 * 1000};
                nanosleep(&oneMs, nullptr);
            }
        }
    }
    ~EngineLock() { g_lock.exchange(0); }
    EngineLock(const EngineLock &) = delete;
    EngineLock &operator=(const EngineLock &) = delete;
};

bool isExecutableRange(uintptr_t address, uintptr_t size)
{
    return ProcessMemoryMap::isExecutable(address, size);
}

int findHook(const void *target)
{
    for (size_t i = 0; i < g_hooks.size(); ++i) {
        if (g_hooks[i].target == target)
            return int(i);
    }
    return -1;
}

// Copies bytes over code: each page spanned is made writable for the copy and given back its own
// protection right after.
bool writeCode(uint8_t *address, const uint8_t *bytes, size_t size)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(address) & ~(kPage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(address) + size;
    int protections[2] = {-1, -1};
    const int pages = int((end - first + kPage - 1) / kPage);
    for (int i = 0; i < pages; ++i) {
        protections[i] = ProcessMemoryMap::protection(first + uintptr_t(i) * kPage);
        if (protections[i] < 0)
            return false;
    }
    if (mprotect(reinterpret_cast<void *>(first), uintptr_t(pages) * kPage, PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
        return false;
    std::memcpy(address, bytes, size);
    for (int i = 0; i < pages; ++i)
        mprotect(reinterpret_cast<void *>(first + uintptr_t(i) * kPage), kPage, protections[i]);
    __builtin___clear_cache(reinterpret_cast<char *>(address), reinterpret_cast<char *>(address) + size);
    return true;
}

// --- trampoline slots ------------------------------------------------------------------------

struct ReachWindow
{
    uintptr_t lowest;
    uintptr_t highest; // the last page that may start a block
};

ReachWindow reachOf(uintptr_t target)
{
    ReachWindow window;
    window.lowest = target > kReach && target - kReach > kLowestAddress ? target - kReach : kLowestAddress;
    window.lowest = (window.lowest + kPage - 1) & ~(kPage - 1);
    const uintptr_t top = target + kReach < kHighestAddress ? target + kReach : kHighestAddress;
    window.highest = (top - kPage) & ~(kPage - 1);
    return window;
}

uintptr_t mapPageAt(uintptr_t address)
{
    if (address == 0)
        return 0;
    void *page = mmap(reinterpret_cast<void *>(address), kPage, PROT_READ | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (page == MAP_FAILED)
        return 0;
    if (page != reinterpret_cast<void *>(address)) { // a kernel without MAP_FIXED_NOREPLACE
        munmap(page, kPage);
        return 0;
    }
    return address;
}

uintptr_t newBlockNear(uintptr_t target, const ReachWindow &window)
{
    if (!g_blocks.reserve(g_blocks.size() + 1, 8))
        return 0;
    // The free pages are read afresh for each try: another thread may map one in between.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ProcessMemoryMap::FreePages free = ProcessMemoryMap::freePagesNear(target, window.lowest, window.highest);
        uintptr_t page = mapPageAt(free.below);
        if (!page)
            page = mapPageAt(free.above);
        if (page) {
            g_blocks.append(TrampolineBlock{page, 0}, 8);
            return page;
        }
        if (!free.below && !free.above)
            break;
    }
    return 0;
}

uint8_t *takeSlot(uintptr_t target)
{
    const ReachWindow window = reachOf(target);
    int blockIndex = -1;
    for (size_t i = 0; i < g_blocks.size(); ++i) {
        const TrampolineBlock &block = g_blocks[i];
        if (block.page >= window.lowest && block.page <= window.highest && block.usedSlots != ~uint64_t(0)) {
            blockIndex = int(i);
            break;
        }
    }
    if (blockIndex < 0) {
        if (!newBlockNear(target, window))
            return nullptr;
        blockIndex = int(g_blocks.size()) - 1;
    }
    TrampolineBlock &block = g_blocks[blockIndex];
    int slot = 0;
    while (block.usedSlots & (uint64_t(1) << slot))
        ++slot;
    block.usedSlots |= uint64_t(1) << slot;
    return reinterpret_cast<uint8_t *>(block.page + uintptr_t(slot) * TrampolineBuilder::kSlotSize);
}

void freeSlot(uint8_t *slot)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(slot);
    const uintptr_t page = address & ~(kPage - 1);
    for (size_t i = 0; i < g_blocks.size(); ++i) {
        if (g_blocks[i].page != page)
            continue;
        g_blocks[i].usedSlots &= ~(uint64_t(1) << ((address - page) / TrampolineBuilder::kSlotSize));
        if (g_blocks[i].usedSlots == 0) {
            munmap(reinterpret_cast<void *>(page), kPage);
            g_blocks.removeAt(i);
        }
        return;
    }
}

// --- patching ----------------------------------------------------------------------------------

int setPatch(HookEntry &entry, bool enable)
{
    uint8_t *at = entry.patchAbove ? entry.target - TrampolineBuilder::kPatchSize : entry.target;
    const size_t size = entry.patchAbove ? 7 : 5;
    uint8_t bytes[8];
    if (enable) {
        bytes[0] = 0xE9;
        const int32_t displacement = int32_t(entry.relay - (at + 5));
        std::memcpy(bytes + 1, &displacement, 4);
        if (entry.patchAbove) {
            bytes[5] = 0xEB; // back to the jump just above the entry
            bytes[6] = 0xF9;
        }
    } else {
        std::memcpy(bytes, entry.backup, size);
    }
    if (!writeCode(at, bytes, size))
        return HookMemoryProtection;
    entry.enabled = enable;
    return HookOk;
}

// Runs on each stopped thread before it goes on: an instruction pointer inside bytes that just
// changed is moved to the same instruction in their new home.
uintptr_t fixInstructionPointer(uintptr_t ip)
{
    for (size_t i = 0; i < g_hooks.size(); ++i) {
        const HookEntry &entry = g_hooks[i];
        if (!entry.changing)
            continue;
        const uintptr_t target = reinterpret_cast<uintptr_t>(entry.target);
        const uintptr_t trampoline = reinterpret_cast<uintptr_t>(entry.trampoline);
        if (g_fixupEnabling) {
            for (int k = 0; k < entry.instructionCount; ++k) {
                if (ip == target + entry.oldOffsets[k])
                    return trampoline + entry.newOffsets[k];
            }
        } else {
            if (entry.patchAbove && ip == target - TrampolineBuilder::kPatchSize)
                return target;
            for (int k = 0; k < entry.instructionCount; ++k) {
                if (ip == trampoline + entry.newOffsets[k])
                    return target + entry.oldOffsets[k];
            }
            if (ip == reinterpret_cast<uintptr_t>(entry.relay))
                return target;
        }
    }
    return ip;
}

// Changes the patches of the hooks not yet in the wanted state (only the one at index, or all when
// index is negative) with every other thread stopped; stops at the first failure.
int changeState(int index, bool enable)
{
    size_t first = 0;
    size_t last = g_hooks.size();
    if (index >= 0) {
        first = size_t(index);
        last = first + 1;
    }
    ThreadFreezer::stopOtherThreads();
    g_fixupEnabling = enable;
    int status = HookOk;
    for (size_t i = first; i < last && status == HookOk; ++i) {
        HookEntry &entry = g_hooks[i];
        if (entry.enabled == enable)
            continue;
        status = setPatch(entry, enable);
        entry.changing = status == HookOk;
    }
    ThreadFreezer::resumeOtherThreads(fixInstructionPointer);
    for (size_t i = first; i < last; ++i)
        g_hooks[i].changing = false;
    return status;
}

int setStateLocked(void *target, bool enable)
{
    if (!g_initialized)
        return HookNotInitialized;
    if (!target) {
        bool anyDiffers = false;
        for (size_t i = 0; i < g_hooks.size(); ++i)
            anyDiffers = anyDiffers || g_hooks[i].enabled != enable;
        return anyDiffers ? changeState(-1, enable) : HookOk;
    }
    const int index = findHook(target);
    if (index < 0)
        return HookNotCreated;
    if (g_hooks[index].enabled == enable)
        return enable ? HookEnabled : HookDisabled;
    return changeState(index, enable);
}

int setState(void *target, bool enable)
{
    EngineLock lock;
    return setStateLocked(target, enable);
}

} // namespace

int hookInitialize()
{
    EngineLock lock;
    if (g_initialized)
        return HookAlreadyInitialized;
    if (!g_hooks.reserve(kFirstHookCapacity, kFirstHookCapacity))
        return HookMemoryAllocation;
    g_initialized = true;
    return HookOk;
}

int hookUninitialize()
{
    EngineLock lock;
    if (!g_initialized)
        return HookNotInitialized;
    const int status = setStateLocked(nullptr, false);
    if (status != HookOk)
        return status;
    for (size_t i = 0; i < g_blocks.size(); ++i)
        munmap(reinterpret_cast<void *>(g_blocks[i].page), kPage);
    g_blocks.release();
    g_hooks.release();
    g_initialized = false;
    return HookOk;
}

int hookCreate(void *target, void *replacement, void **trampoline)
{
    EngineLock lock;
    if (!g_initialized)
        return HookNotInitialized;
    const uintptr_t targetAddress = reinterpret_cast<uintptr_t>(target);
    if (!target || !replacement || !isExecutableRange(targetAddress, 1) ||
        !isExecutableRange(reinterpret_cast<uintptr_t>(replacement), 1))
        return HookNotExecutable;
    if (findHook(target) >= 0)
        return HookAlreadyCreated;
    uint8_t *slot = takeSlot(targetAddress);
    if (!slot)
        return HookMemoryAllocation;

    TrampolineBuilder::Result built;
    if (!TrampolineBuilder::build(static_cast<const uint8_t *>(target), reinterpret_cast<uintptr_t>(slot), replacement,
                                  isExecutableRange, built)) {
        freeSlot(slot);
        return HookUnsupportedFunction;
    }
    if (!g_hooks.reserve(g_hooks.size() + 1, kFirstHookCapacity)) {
        freeSlot(slot);
        return HookMemoryAllocation;
    }
    if (!writeCode(slot, built.code, TrampolineBuilder::kSlotSize)) {
        freeSlot(slot);
        return HookMemoryProtection;
    }

    HookEntry entry = {};
    entry.target = static_cast<uint8_t *>(target);
    entry.trampoline = slot;
    entry.relay = slot + built.relayOffset;
    entry.patchAbove = built.patchAbove;
    entry.instructionCount = uint8_t(built.instructionCount);
    std::memcpy(entry.oldOffsets, built.oldOffsets, sizeof entry.oldOffsets);
    std::memcpy(entry.newOffsets, built.newOffsets, sizeof entry.newOffsets);
    if (built.patchAbove)
        std::memcpy(entry.backup, entry.target - TrampolineBuilder::kPatchSize, 7);
    else
        std::memcpy(entry.backup, entry.target, 5);
    g_hooks.append(entry, kFirstHookCapacity);
    if (trampoline)
        *trampoline = slot;
    return HookOk;
}

int hookEnable(void *target)
{
    return setState(target, true);
}

int hookDisable(void *target)
{
    return setState(target, false);
}
