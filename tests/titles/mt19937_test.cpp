#include "titles/mt19937.h"

#include <gtest/gtest.h>
#include <random>

// The generator must be the standard one bit for bit: the orders of saved titles depend on it.
TEST(Mt19937, MatchesTheStandardEngineForSeveralSeeds)
{
    for (uint32_t seed : {0u, 4u, 15u, 5489u, 4294967295u}) {
        Mt19937 ours(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(ours.next(), reference()) << "seed " << seed << " output " << i;
    }
}

TEST(Mt19937, TenThousandthOutputOfTheDefaultSeedIsTheStandardValue)
{
    Mt19937 generator;
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = generator.next();
    EXPECT_EQ(value, 4123659995u);
}
