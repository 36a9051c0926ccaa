/*
 * Splits one x86-64 instruction into prefixes, opcode, ModRM, displacement and immediate, and so
 * finds its length. decodeX64Instruction pulls the bytes through a Reader in encoded order, looks
 * the opcode up in a table for its operand layout, and hands C4, C5 and 62 to decodeVector. The
 * order matters: some immediates have a size that depends on the prefixes and on ModRM.reg, so
 * those must be read first. A bad encoding sets the error flag instead of stopping the decoder at
 * once, and length is filled in either way.
 */
#include "uilib/hooks/x64instruction.h"

#include <array>

// The property tables follow the Intel 64 opcode maps, as seen from 64-bit mode. They are built at
// compile time from the ranges the maps group opcodes in, which is easier to check against the
// manual than 768 hand-typed entries.

namespace {

// Names a kind rather than a byte count, because the count can depend on prefixes, REX.W or ModRM,
// which a table indexed by the opcode cannot know. immediateBytes turns the kind into a size.
enum class Immediate : uint8_t {
    None,
    Byte,
    Word,
    WordOrDword,  // 16 bits with the 66 prefix, else 32
    WordThenByte, // ENTER
    RelativeByte,
    RelativeWordOrDword,
    DirectAddress,    // A0-A3: 64 bits, 32 with the 67 prefix
    WordDwordOrQword, // B8-BF: 64 bits with REX.W
    Group,            // decided by ModRM.reg (F6, F7, C6, C7)
};

struct OpcodeProperties
{
    bool modRm = false;
    Immediate immediate = Immediate::None;
    bool invalid = false;
};

constexpr bool isLegacyPrefix(uint8_t b)
{
    switch (b) {
    case 0xF2:
    case 0xF3:
    case 0xF0:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x26:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
        return true;
    default:
        return false;
    }
}

constexpr OpcodeProperties oneByteProperties(unsigned op)
{
    OpcodeProperties p;
    if (op < 0x40) {
        // This range repeats one pattern every eight opcodes: four ModRM forms, then two with an
        // immediate for the accumulator. For example 2B has low 3 and takes ModRM, while 2D has
        // low 5 and takes a 16- or 32-bit immediate. 0F also lands here with low 7, but
        // decodeX64Instruction replaces its entry before testing invalid.
        const unsigned low = op & 7;
        p.modRm = low < 4;
        if (low == 4)
            p.immediate = Immediate::Byte;
        else if (low == 5)
            p.immediate = Immediate::WordOrDword;
        // PUSH/POP of segment registers, DAA, DAS, AAA, AAS and the segment prefixes.
        p.invalid = low >= 6;
        return p;
    }
    if (isLegacyPrefix(static_cast<uint8_t>(op)) || (op >= 0x40 && op <= 0x4F)) {
        p.invalid = true; // only reachable as "opcode" after a REX prefix
        return p;
    }
    // C4, C5 and 62 have no case because decodeX64Instruction sends them to decodeVector without
    // consulting this table.
    switch (op) {
    case 0x60:
    case 0x61:
    case 0x82:
    case 0x9A:
    case 0xCE:
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xEA:
        p.invalid = true;
        return p;
    case 0x63:
    case 0x84:
    case 0x85:
    case 0x86:
    case 0x87:
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8D:
    case 0x8E:
    case 0x8F:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
    case 0xFE:
    case 0xFF:
        p.modRm = true;
        return p;
    case 0x68:
    case 0xA9:
        p.immediate = Immediate::WordOrDword;
        return p;
    case 0x69:
    case 0x81:
        p.modRm = true;
        p.immediate = Immediate::WordOrDword;
        return p;
    case 0x6A:
    case 0xA8:
    case 0xCD:
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:
        p.immediate = Immediate::Byte;
        return p;
    case 0x6B:
    case 0x80:
    case 0x83:
    case 0xC0:
    case 0xC1:
        p.modRm = true;
        p.immediate = Immediate::Byte;
        return p;
    // RET and RETF carry a 16-bit stack count whatever the operand size, so they must not share
    // WordOrDword.
    case 0xC2:
    case 0xCA:
        p.immediate = Immediate::Word;
        return p;
    case 0xC6:
    case 0xC7:
    case 0xF6:
    case 0xF7:
        p.modRm = true;
        p.immediate = Immediate::Group;
        return p;
    case 0xC8:
        p.immediate = Immediate::WordThenByte;
        return p;
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3:
    case 0xEB:
        p.immediate = Immediate::RelativeByte;
        return p;
    case 0xE8:
    case 0xE9:
        p.immediate = Immediate::RelativeWordOrDword;
        return p;
    default:
        break;
    }
    if (op >= 0x70 && op <= 0x7F)
        p.immediate = Immediate::RelativeByte;
    else if (op >= 0xA0 && op <= 0xA3)
        p.immediate = Immediate::DirectAddress;
    else if (op >= 0xB0 && op <= 0xB7)
        p.immediate = Immediate::Byte;
    else if (op >= 0xB8 && op <= 0xBF)
        p.immediate = Immediate::WordDwordOrQword;
    else if (op >= 0xD8 && op <= 0xDF)
        p.modRm = true; // x87
    return p;
}

constexpr OpcodeProperties twoByteProperties(unsigned op)
{
    OpcodeProperties p;
    // The default is the reverse of the one-byte table: an opcode takes ModRM unless a case below
    // clears it. The entries for 38 and 3A are never used, since those bytes lead to a third
    // opcode byte with properties of its own.
    p.modRm = true;
    switch (op) {
    case 0x04:
    case 0x0A:
    case 0x0C:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27:
    case 0x36:
    case 0x39:
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x7A:
    case 0x7B:
    case 0xA6:
    case 0xA7:
        p.modRm = false;
        p.invalid = true;
        return p;
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0B:
    case 0x0E:
    case 0x77:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA8:
    case 0xA9:
    case 0xAA:
        p.modRm = false;
        return p;
    case 0x0F: // 3DNow!: the opcode comes as a trailing byte
    case 0x70:
    case 0x71:
    case 0x72:
    case 0x73:
    case 0xA4:
    case 0xAC:
    case 0xBA:
    case 0xC2:
    case 0xC4:
    case 0xC5:
    case 0xC6:
        p.immediate = Immediate::Byte;
        return p;
    default:
        break;
    }
    if (op >= 0x30 && op <= 0x37)
        p.modRm = false;
    else if (op >= 0x80 && op <= 0x8F) {
        // The long conditional jumps have an offset but no ModRM: 0F 84 with a 32-bit offset is 6
        // bytes long.
        p.modRm = false;
        p.immediate = Immediate::RelativeWordOrDword;
    } else if (op >= 0xC8 && op <= 0xCF)
        p.modRm = false;
    return p;
}

template<OpcodeProperties (*Make)(unsigned)> constexpr std::array<OpcodeProperties, 256> makeTable()
{
    // Every index from 0 to 255 is filled, so any byte can index the table without a range check.
    std::array<OpcodeProperties, 256> table{};
    for (unsigned op = 0; op < 256; ++op)
        table[op] = Make(op);
    return table;
}

constexpr auto kOneByte = makeTable<oneByteProperties>();
constexpr auto kTwoByte = makeTable<twoByteProperties>();

// Opcodes of the VEX/EVEX 0F map that carry an 8-bit immediate.
bool vexMapOneHasImmediate(uint8_t op)
{
    // Shorter than the list in twoByteProperties: 0F, A4, AC and BA take an immediate byte there
    // but not here.
    return (op >= 0x70 && op <= 0x73) || op == 0xC2 || (op >= 0xC4 && op <= 0xC6);
}

// Instructions that accept a lock prefix (memory form only).
bool acceptsLock(const X64Instruction &in)
{
    // Locking applies to a memory write, so a register operand (mod 3) rules it out before the
    // opcode matters.
    if (!in.hasModRm || in.mod == 3)
        return false;
    if (in.map == X64Instruction::OpcodeMap::OneByte) {
        const uint8_t op = in.opcode;
        // The row (op >> 3) is the operation and the low bits are the operand form; 0 and 1 write
        // to the ModRM operand. So 01 passes, 03 fails because its destination is a register, and
        // 39 fails because row 7 is CMP.
        if (op < 0x40 && (op & 7) < 2 && (op >> 3) != 7) // ADD OR ADC SBB AND SUB XOR (not CMP)
            return true;
        switch (op) {
        case 0x80:
        case 0x81:
        case 0x83:
            return in.reg != 7;
        case 0x86:
        case 0x87:
            return true;
        case 0xF6:
        case 0xF7:
            // NOT and NEG; the other members of the group do not write their operand.
            return in.reg == 2 || in.reg == 3;
        case 0xFE:
        case 0xFF:
            return in.reg <= 1;
        default:
            return false;
        }
    }
    if (in.map == X64Instruction::OpcodeMap::TwoByte) {
        switch (in.opcode2) {
        case 0xAB:
        case 0xB3:
        case 0xBB:
        case 0xB0:
        case 0xB1:
        case 0xC0:
        case 0xC1:
            return true;
        case 0xBA:
            // BTS, BTR and BTC; BT, which is reg 4, only reads.
            return in.reg >= 5;
        case 0xC7:
            return in.reg == 1;
        default:
            return false;
        }
    }
    return false;
}

// Operand forms that the one- and two-byte maps leave undefined in 64-bit mode.
bool isInvalidForm(const X64Instruction &in)
{
    if (in.map == X64Instruction::OpcodeMap::OneByte) {
        switch (in.opcode) {
        case 0x8C:
            return in.reg > 5;
        case 0x8E:
            return in.reg > 5 || in.reg == 1; // CS cannot be loaded
        case 0x8D:
            return in.mod == 3; // LEA needs an address
        case 0x8F:
            return in.reg != 0;
        case 0xC6:
        case 0xC7:
            // Besides MOV (reg 0), the single ModRM value F8 is defined: XABORT for C6 and XBEGIN
            // for C7.
            return in.reg != 0 && in.modRm != 0xF8;
        case 0xFE:
            return in.reg > 1;
        case 0xFF:
            // reg 3 and 5 are the far call and jump, whose pointer must come from memory.
            return in.reg == 7 || ((in.reg == 3 || in.reg == 5) && in.mod == 3);
        default:
            return false;
        }
    }
    if (in.map == X64Instruction::OpcodeMap::TwoByte) {
        switch (in.opcode2) {
        case 0xB2:
        case 0xB4:
        case 0xB5:
            return in.mod == 3; // far pointer loads
        case 0xC7:
            return in.reg == 1 && in.mod == 3;
        default:
            return false;
        }
    }
    return false;
}

// A cursor over the code bytes that stops reading at the 15-byte limit but keeps counting, so
// callers need no check after each read and can test overrun once at the end.
class Reader
{
public:
    explicit Reader(const uint8_t *code)
        : m_code(code)
    {
    }
    // Position 15 is still valid, being the longest legal instruction. Asking for a sixteenth byte
    // moves it to 16.
    bool overrun() const { return m_position > 15; }
    int position() const { return m_position; }
    // Past 15 bytes nothing more is read: the instruction is too long anyway.
    uint8_t next() { return m_position < 15 ? m_code[m_position++] : (++m_position, 0); }
    // Looking ahead does not advance the count. The 0 given at the limit is neither a legacy
    // prefix nor REX, so the prefix tests in decodeX64Instruction end there.
    uint8_t peek() const { return m_position < 15 ? m_code[m_position] : 0; }
    uint64_t littleEndian(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(next()) << (8 * i);
        return value;
    }

private:
    const uint8_t *m_code;
    int m_position = 0;
};

void readModRm(Reader &r, X64Instruction &in, bool registerOnly)
{
    in.hasModRm = true;
    in.modRm = r.next();
    in.mod = in.modRm >> 6;
    in.reg = (in.modRm >> 3) & 7;
    in.rm = in.modRm & 7;
    if (registerOnly || in.mod == 3)
        return;
    // rm 4 means that a SIB byte follows, and it comes before the displacement. In 8B 44 24 08,
    // ModRM 44 gives mod 1 and rm 4, 24 is the SIB byte and 08 the displacement.
    if (in.rm == 4) {
        in.hasSib = true;
        in.sib = r.next();
        // SIB base 5 with mod 0 means no base register, and a 32-bit displacement takes its place.
        if (in.mod == 0 && (in.sib & 7) == 5)
            in.displacementSize = 4;
    }
    if (in.mod == 1)
        in.displacementSize = 1;
    else if (in.mod == 2 || (in.mod == 0 && in.rm == 5))
        in.displacementSize = 4;
    // A size of 0 reads nothing. The bytes arrive zero-extended, so the casts below restore the
    // sign: F8 becomes -8.
    const uint64_t raw = r.littleEndian(in.displacementSize);
    if (in.displacementSize == 1)
        in.displacement = static_cast<int8_t>(raw);
    else if (in.displacementSize == 4)
        in.displacement = static_cast<int32_t>(static_cast<uint32_t>(raw));
}

// Returns the size of the first immediate and puts that of a second one in secondBytes. The
// prefixes, rex and ModRM fields of in must be filled before the call.
int immediateBytes(const X64Instruction &in, Immediate kind, bool &relative, int &secondBytes)
{
    const bool operand16 = in.prefixes & X64Instruction::PrefixOperandSize;
    relative = false;
    secondBytes = 0;
    switch (kind) {
    case Immediate::None:
        return 0;
    case Immediate::Byte:
        return 1;
    case Immediate::Word:
        return 2;
    case Immediate::WordOrDword:
        return operand16 ? 2 : 4;
    case Immediate::WordThenByte:
        secondBytes = 1;
        return 2;
    case Immediate::RelativeByte:
        relative = true;
        return 1;
    case Immediate::RelativeWordOrDword:
        relative = true;
        // With a 66 prefix the offset counts as two bytes, a size TrampolineBuilder::build refuses
        // to move.
        return operand16 ? 2 : 4;
    case Immediate::DirectAddress:
        return (in.prefixes & X64Instruction::PrefixAddressSize) ? 4 : 8;
    case Immediate::WordDwordOrQword:
        // REX.W wins over the 66 prefix: 48 B8 is followed by 8 bytes, B8 alone by 4 and 66 B8 by
        // 2.
        return (in.rex & 0x08) ? 8 : (operand16 ? 2 : 4);
    case Immediate::Group:
        // In F6 and F7 only TEST (reg 0 and 1) has an immediate. F6 C1 has reg 0 and takes one
        // byte; F6 D9 has reg 3 (NEG) and takes none.
        if (in.opcode == 0xF6)
            return in.reg <= 1 ? 1 : 0;
        if (in.opcode == 0xF7)
            return in.reg <= 1 ? (operand16 ? 2 : 4) : 0;
        if (in.opcode == 0xC6)
            return 1;                // MOV or XABORT
        relative = in.modRm == 0xF8; // XBEGIN
        return operand16 ? 2 : 4;
    }
    return 0;
}

// C4 and C5 (VEX) and 62 (EVEX): in 64-bit mode these bytes always start a vector instruction.
void decodeVector(Reader &r, X64Instruction &in, uint8_t escape)
{
    in.vex = true;
    // The C5 form has no map field and implies the 0F map, hence the starting value. C4 carries
    // the map in the low five bits of its first payload byte, 62 in the low three; the other
    // payload bytes are skipped because they do not affect the length.
    unsigned map = 1;
    if (escape == 0xC5) {
        r.next();
    } else if (escape == 0xC4) {
        map = r.next() & 0x1F;
        r.next();
    } else {
        map = r.next() & 0x07;
        r.next();
        r.next();
    }
    in.opcode = escape;
    in.opcode2 = r.next();
    switch (map) {
    case 1:
        in.map = X64Instruction::OpcodeMap::TwoByte;
        break;
    case 2:
        in.map = X64Instruction::OpcodeMap::ThreeByte38;
        break;
    case 3:
        in.map = X64Instruction::OpcodeMap::ThreeByte3A;
        break;
    case 0:
        // There is no map 0, so the operand layout is unknown and reading stops here.
        in.error = true;
        return;
    default:
        in.map = X64Instruction::OpcodeMap::Extended;
        break;
    }
    // VZEROUPPER and VZEROALL are the only VEX instructions without an operand byte.
    const bool noOperands = escape != 0x62 && map == 1 && in.opcode2 == 0x77;
    if (!noOperands)
        readModRm(r, in, false);
    // Map 3 always ends in an immediate byte. It must be counted in immediateSize, or
    // ripDisplacementOffset would point one byte too far.
    if (map == 3 || (map == 1 && vexMapOneHasImmediate(in.opcode2))) {
        in.immediateSize = 1;
        in.immediate = r.next();
    }
    // A vector instruction takes no legacy 66/F2/F3/lock or REX prefix: those live inside it.
    if (in.rex || (in.prefixes & (X64Instruction::PrefixLock | X64Instruction::PrefixRep | X64Instruction::PrefixRepne |
                                  X64Instruction::PrefixOperandSize)))
        in.error = true;
}

} // namespace

int64_t X64Instruction::relativeOffset() const
{
    // The immediate is stored zero-extended, so its sign is restored from its size. EB FE holds FE
    // in one byte, giving -2: a jump to its own start.
    switch (immediateSize) {
    case 1:
        return static_cast<int8_t>(immediate);
    case 2:
        return static_cast<int16_t>(immediate);
    case 4:
        return static_cast<int32_t>(immediate);
    default:
        return static_cast<int64_t>(immediate);
    }
}

X64Instruction decodeX64Instruction(const uint8_t *code)
{
    X64Instruction in;
    Reader r(code);
    // Prefixes may come in any order and repeat; each sets its flag and adds a byte to the length.
    // Fifteen of them leave no room for an opcode, and the next read then counts as an overrun.
    for (int count = 0; count < 16 && isLegacyPrefix(r.peek()) && !r.overrun(); ++count) {
        switch (r.next()) {
        case 0xF2:
            in.prefixes |= X64Instruction::PrefixRepne;
            break;
        case 0xF3:
            in.prefixes |= X64Instruction::PrefixRep;
            break;
        case 0xF0:
            in.prefixes |= X64Instruction::PrefixLock;
            break;
        case 0x66:
            in.prefixes |= X64Instruction::PrefixOperandSize;
            break;
        case 0x67:
            in.prefixes |= X64Instruction::PrefixAddressSize;
            break;
        default:
            in.prefixes |= X64Instruction::PrefixSegment;
            break;
        }
    }
    // REX counts only directly before the opcode, so it is looked for after the legacy prefixes. A
    // legacy prefix after it is taken as the opcode, which the table marks invalid.
    if ((r.peek() & 0xF0) == 0x40) {
        in.rex = r.next();
        if ((r.peek() & 0xF0) == 0x40)
            in.error = true;
    }

    const uint8_t op = r.next();
    if (op == 0xC4 || op == 0xC5 || op == 0x62) {
        decodeVector(r, in, op);
    } else {
        in.opcode = op;
        OpcodeProperties props = kOneByte[op];
        if (op == 0x0F) {
            in.opcode2 = r.next();
            in.map = X64Instruction::OpcodeMap::TwoByte;
            props = kTwoByte[in.opcode2];
            if (in.opcode2 == 0x38 || in.opcode2 == 0x3A) {
                in.map = in.opcode2 == 0x38 ? X64Instruction::OpcodeMap::ThreeByte38
                                            : X64Instruction::OpcodeMap::ThreeByte3A;
                in.opcode2 = r.next();
                // In these two maps the layout follows from the map alone: ModRM always, and an
                // immediate byte for 3A.
                props = OpcodeProperties{
                    true, in.map == X64Instruction::OpcodeMap::ThreeByte3A ? Immediate::Byte : Immediate::None, false};
            }
        }
        if (props.invalid)
            in.error = true;
        if (props.modRm) {
            // MOV to and from control and debug registers ignores mod: the operand is always a register.
            const bool registerOnly =
                in.map == X64Instruction::OpcodeMap::TwoByte && in.opcode2 >= 0x20 && in.opcode2 <= 0x23;
            readModRm(r, in, registerOnly);
        }
        bool relative = false;
        int secondBytes = 0;
        // Has to follow readModRm, since the Group kind looks at ModRM.
        const int bytes = immediateBytes(in, props.immediate, relative, secondBytes);
        in.immediate = r.littleEndian(bytes);
        // The second immediate is read only to advance the position; its value is not kept.
        r.littleEndian(secondBytes);
        // Both immediates must be counted, because ripDisplacementOffset works back from the end.
        // For 81 3D with a 32-bit displacement and immediate, the length is 10 and the
        // displacement starts at 10 - 4 - 4 = 2.
        in.immediateSize = static_cast<uint8_t>(bytes + secondBytes);
        in.immediateIsRelative = relative;
        if (isInvalidForm(in))
            in.error = true;
        if ((in.prefixes & X64Instruction::PrefixLock) && !acceptsLock(in))
            in.error = true;
    }

    if (r.overrun()) {
        in.error = true;
        // The position may have run past 15 here, so the length is held at the limit.
        in.length = 15;
    } else {
        in.length = static_cast<uint8_t>(r.position());
    }
    return in;
}
