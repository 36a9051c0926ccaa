#pragma once

#include <cstdint>

// Builds the code of one trampoline slot for a function about to be patched: its first
// instructions moved so that they still do the same from their new place, a jump back into the
// function after them, and the relay jump to the replacement that the patched entry jumps to.
// Pure apart from reading the target's bytes; nothing is written into executable memory here.
class TrampolineBuilder
{
public:
    static constexpr int kSlotSize = 64;
    static constexpr int kMaxCopiedBytes = 50; // the relay's 14 bytes follow
    static constexpr int kMaxInstructions = 8;
    static constexpr int kPatchSize = 5; // E9 and a 32-bit displacement

    struct Result
    {
        uint8_t code[kSlotSize] = {};
        int relayOffset = 0;
        bool patchAbove = false; // the jump goes into the padding before the target
        int instructionCount = 0;
        uint8_t oldOffsets[kMaxInstructions] = {}; // instruction starts in the target
        uint8_t newOffsets[kMaxInstructions] = {}; // where each starts in the trampoline
    };

    // isExecutable answers for the bytes before the target when the function is too short to take
    // the jump itself. False when the first instructions cannot be moved.
    static bool build(const uint8_t *target, uintptr_t slotAddress, const void *replacement,
                      bool (*isExecutable)(uintptr_t address, uintptr_t size), Result &result);
};
