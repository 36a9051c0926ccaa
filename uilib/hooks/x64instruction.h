#pragma once

#include <cstdint>

// One decoded x86-64 instruction: how long it is and where its parts sit. The hook engine only needs
// lengths, branch offsets and RIP-relative displacements, so operands are not interpreted beyond
// that. Legacy, REX, VEX and EVEX encodings are measured; an encoding that does not exist in 64-bit
// mode is reported as an error, so that nothing built from it is ever executed.
struct X64Instruction
{
    enum Prefix : uint32_t {
        PrefixRepne = 1u << 0,       // F2
        PrefixRep = 1u << 1,         // F3
        PrefixLock = 1u << 2,        // F0
        PrefixSegment = 1u << 3,     // 2E 36 3E 26 64 65
        PrefixOperandSize = 1u << 4, // 66
        PrefixAddressSize = 1u << 5, // 67
    };

    enum class OpcodeMap : uint8_t {
        OneByte,     // the primary map
        TwoByte,     // 0F xx
        ThreeByte38, // 0F 38 xx
        ThreeByte3A, // 0F 3A xx
        Extended,    // VEX or EVEX maps beyond the three above
    };

    uint8_t length = 0; // 1 to 15
    bool error = false;
    uint32_t prefixes = 0;
    uint8_t rex = 0;  // 0 when absent
    bool vex = false; // a VEX (C4, C5) or EVEX (62) instruction: opcode is then of that map
    OpcodeMap map = OpcodeMap::OneByte;
    uint8_t opcode = 0;  // the first opcode byte (0F for the two-byte map)
    uint8_t opcode2 = 0; // the byte after 0F (or the map's opcode for VEX and three-byte maps)

    bool hasModRm = false;
    uint8_t modRm = 0;
    uint8_t mod = 0;
    uint8_t reg = 0;
    uint8_t rm = 0;
    bool hasSib = false;
    uint8_t sib = 0;

    uint8_t displacementSize = 0; // 0, 1, 2 or 4 bytes
    int32_t displacement = 0;
    uint8_t immediateSize = 0;        // bytes of all immediates together (ENTER has two: 2 + 1)
    uint64_t immediate = 0;           // the first immediate, zero-extended
    bool immediateIsRelative = false; // a branch offset relative to the next instruction

    // A memory operand addressed relative to the next instruction (ModRM mod 0, rm 5).
    bool isRipRelative() const { return hasModRm && mod == 0 && rm == 5; }
    // Offset from the instruction start of the 32-bit displacement of a RIP-relative operand.
    int ripDisplacementOffset() const { return length - immediateSize - 4; }
    // The signed branch offset of a relative jump or call.
    int64_t relativeOffset() const;
};

// Decodes the instruction at code. Reads at most 15 bytes, fewer when the instruction is shorter.
X64Instruction decodeX64Instruction(const uint8_t *code);
