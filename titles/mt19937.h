#pragma once

#include <array>
#include <cstdint>

// The 32-bit Mersenne Twister with the standard seeding, written out so that the shuffled glyph
// orders of the text presets never depend on a library's version: the same seed must give the
// same order on every machine and in every release, or saved titles would animate differently.
class Mt19937
{
public:
    explicit Mt19937(uint32_t seed = 5489u);

    void seed(uint32_t value);
    uint32_t next();

private:
    void twist();

    std::array<uint32_t, 624> m_state{};
    int m_index = 624;
};
