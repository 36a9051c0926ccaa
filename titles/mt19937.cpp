/*
 * Produces a repeatable stream of 32-bit numbers: seed() fills the 624 state words and next()
 * hands them out one by one, tempered, calling twist() to renew them whenever they run out.
 */
#include "titles/mt19937.h"

namespace {
constexpr int StateSize = 624;
constexpr int ShiftSize = 397;
constexpr uint32_t MatrixA = 0x9908b0dfu;
constexpr uint32_t UpperMask = 0x80000000u;
constexpr uint32_t LowerMask = 0x7fffffffu;
} // namespace

Mt19937::Mt19937(uint32_t value)
{
    seed(value);
}

void Mt19937::seed(uint32_t value)
{
    m_state[0] = value;
    for (int i = 1; i < StateSize; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + uint32_t(i);
    // Counts the block as used up, so the first next() twists before drawing.
    m_index = StateSize;
}

void Mt19937::twist()
{
    for (int i = 0; i < StateSize; ++i) {
        const uint32_t y = (m_state[i] & UpperMask) | (m_state[(i + 1) % StateSize] & LowerMask);
        // The loop order matters: from i = 227 the wrapped index reads words this pass has already
        // replaced.
        uint32_t value = m_state[(i + ShiftSize) % StateSize] ^ (y >> 1);
        if (y & 1u)
            value ^= MatrixA;
        m_state[i] = value;
    }
    m_index = 0;
}

uint32_t Mt19937::next()
{
    if (m_index >= StateSize)
        twist();
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}
