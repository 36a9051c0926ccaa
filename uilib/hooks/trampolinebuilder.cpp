#include "uilib/hooks/trampolinebuilder.h"

#include "uilib/hooks/x64instruction.h"

#include <cstring>

// Relocation rules for the instructions moved out of the patched entry:
// - a RIP-relative operand keeps addressing the same byte: its displacement is recomputed for
//   the new place;
// - calls and jumps that leave the first five bytes become absolute (through a quadword that
//   follows them), since a 32-bit offset from the trampoline may not reach their destination;
// - a branch that stays within the first five bytes is copied as it is, which is right only while
//   every instruction it may cross keeps its length: that is checked.

namespace {

constexpr uint8_t kAbsoluteJumpSize = 14;

void putAddress(uint8_t *at, uint64_t address)
{
    std::memcpy(at, &address, sizeof address);
}

// FF 25 00000000 <address>: jumps through the quadword that follows.
int absoluteJump(uint8_t *out, uint64_t destination)
{
    const uint8_t head[] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
    std::memcpy(out, head, sizeof head);
    putAddress(out + 6, destination);
    return kAbsoluteJumpSize;
}

// FF 15 02000000 EB 08 <address>: calls through the quadword two bytes on, then jumps over it.
int absoluteCall(uint8_t *out, uint64_t destination)
{
    const uint8_t head[] = {0xFF, 0x15, 0x02, 0x00, 0x00, 0x00, 0xEB, 0x08};
    std::memcpy(out, head, sizeof head);
    putAddress(out + 8, destination);
    return 16;
}

// The inverted condition jumps over an absolute jump.
int absoluteConditionalJump(uint8_t *out, uint8_t condition, uint64_t destination)
{
    out[0] = static_cast<uint8_t>(0x71 ^ condition);
    out[1] = 0x0E;
    return 2 + absoluteJump(out + 2, destination);
}

bool isPadding(const uint8_t *bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (bytes[i] != bytes[0] || (bytes[0] != 0x00 && bytes[0] != 0x90 && bytes[0] != 0xCC))
            return false;
    }
    return true;
}

bool isOneByte(const X64Instruction &in, uint8_t opcode)
{
    return !in.vex && in.map == X64Instruction::OpcodeMap::OneByte && in.opcode == opcode;
}

bool isConditionalJump(const X64Instruction &in, uint8_t &condition)
{
    if (in.vex)
        return false;
    if (in.map == X64Instruction::OpcodeMap::OneByte && in.opcode >= 0x70 && in.opcode <= 0x7F) {
        condition = in.opcode & 0x0F;
        return true;
    }
    if (in.map == X64Instruction::OpcodeMap::TwoByte && in.opcode2 >= 0x80 && in.opcode2 <= 0x8F) {
        condition = in.opcode2 & 0x0F;
        return true;
    }
    return false;
}

bool isLoopOrJrcxz(const X64Instruction &in)
{
    return !in.vex && in.map == X64Instruction::OpcodeMap::OneByte && in.opcode >= 0xE0 && in.opcode <= 0xE3;
}

} // namespace

bool TrampolineBuilder::build(const uint8_t *target, uintptr_t slotAddress, const void *replacement,
                              bool (*isExecutable)(uintptr_t, uintptr_t), Result &result)
{
    result = Result();
    const uintptr_t targetAddress = reinterpret_cast<uintptr_t>(target);
    const uintptr_t patchEnd = targetAddress + kPatchSize;
    int oldPos = 0;
    int newPos = 0;
    uintptr_t furthestBranch = 0; // furthest destination inside the patched bytes seen so far
    bool finished = false;

    while (!finished) {
        const uint8_t *instruction = target + oldPos;
        const uintptr_t address = targetAddress + oldPos;
        const X64Instruction in = decodeX64Instruction(instruction);
        if (in.error)
            return false;

        uint8_t emitted[24];
        int emittedSize = in.length;
        std::memcpy(emitted, instruction, in.length);
        uint8_t condition = 0;

        if (oldPos >= kPatchSize) {
            emittedSize = absoluteJump(emitted, address);
            finished = true;
        } else if (in.isRipRelative()) {
            const int64_t absolute = int64_t(address + in.length) + in.displacement;
            const int64_t displacement = absolute - int64_t(slotAddress + newPos + in.length);
            if (displacement < INT32_MIN || displacement > INT32_MAX)
                return false; // the data lies out of reach of the trampoline
            const int32_t newDisplacement = static_cast<int32_t>(displacement);
            std::memcpy(emitted + in.ripDisplacementOffset(), &newDisplacement, 4);
            if (isOneByte(in, 0xFF) && in.reg == 4) // jmp [rip+x]: nothing after it runs
                finished = address >= furthestBranch;
        } else if (isOneByte(in, 0xE8)) {
            if (in.immediateSize != 4)
                return false;
            emittedSize = absoluteCall(emitted, address + in.length + in.relativeOffset());
        } else if (isOneByte(in, 0xE9) || isOneByte(in, 0xEB)) {
            if (in.immediateSize == 2)
                return false;
            const uintptr_t destination = address + in.length + in.relativeOffset();
            if (destination >= targetAddress && destination < patchEnd) {
                if (destination <= address && newPos != oldPos)
                    return false; // a backward branch across moved instructions
                if (destination > furthestBranch)
                    furthestBranch = destination;
            } else {
                emittedSize = absoluteJump(emitted, destination);
                finished = address >= furthestBranch;
            }
        } else if (isConditionalJump(in, condition) || isLoopOrJrcxz(in)) {
            if (in.immediateSize == 2)
                return false;
            const uintptr_t destination = address + in.length + in.relativeOffset();
            if (destination >= targetAddress && destination < patchEnd) {
                if (destination <= address && newPos != oldPos)
                    return false;
                if (destination > furthestBranch)
                    furthestBranch = destination;
            } else if (isLoopOrJrcxz(in)) {
                return false; // only an 8-bit form exists
            } else {
                emittedSize = absoluteConditionalJump(emitted, condition, destination);
            }
        } else if (isOneByte(in, 0xC2) || isOneByte(in, 0xC3)) {
            finished = address >= furthestBranch;
        }

        if (address < furthestBranch && emittedSize != in.length)
            return false;
        if (newPos + emittedSize > kMaxCopiedBytes || result.instructionCount >= kMaxInstructions)
            return false;
        result.oldOffsets[result.instructionCount] = static_cast<uint8_t>(oldPos);
        result.newOffsets[result.instructionCount] = static_cast<uint8_t>(newPos);
        ++result.instructionCount;
        std::memcpy(result.code + newPos, emitted, emittedSize);
        newPos += emittedSize;
        oldPos += in.length;
    }

    // The function ended inside the bytes the jump needs: they may be overwritten only when they
    // are padding; otherwise a long jump in the padding before the function and a short jump back
    // to it at its entry serve.
    if (oldPos < kPatchSize && !isPadding(target + oldPos, kPatchSize - oldPos)) {
        if (oldPos < 2 && !isPadding(target + oldPos, 2 - oldPos))
            return false;
        if (!isExecutable(targetAddress - kPatchSize, kPatchSize) || !isPadding(target - kPatchSize, kPatchSize))
            return false;
        result.patchAbove = true;
    }

    result.relayOffset = newPos;
    absoluteJump(result.code + newPos, reinterpret_cast<uintptr_t>(replacement));
    return true;
}
