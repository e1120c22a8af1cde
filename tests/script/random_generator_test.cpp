/*
 * Compares the generator with std::mt19937, whose sequence for a seed is set by the C++ standard,
 * and checks how outputs are scaled to a range. Two generators advance in step, so one draw too
 * many or too few shows as a mismatch.
 */
#include "script/random_generator.h"

#include <gtest/gtest.h>

#include <random>

namespace Orrin::AngelScriptEngine {
namespace {

TEST(RandomGenerator, NeverSeededStartsWithThePublishedDefaultSeed)
{
    CRandomGenerator generator;
    EXPECT_EQ(generator.Next(), 3499211612u);

    // Beyond two regenerations of the state, against an independent oracle.
    std::mt19937 oracle(5489u);
    // Drops the output already checked above, so that both continue from the second one.
    oracle();
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(generator.Next(), oracle()) << "output " << i + 1;
}

TEST(RandomGenerator, SeedFromAValueMatchesTheStandardInitialisation)
{
    for (const uint32_t seed : {0u, 1u, 0xffffffffu, 20240501u})
    {
        CRandomGenerator generator;
        generator.Seed(seed);
        std::mt19937 oracle(seed);
        // The state holds 624 words, so 1300 outputs go past its second renewal, after output
        // 1248.
        for (int i = 0; i < 1300; ++i)
            ASSERT_EQ(generator.Next(), oracle()) << "seed " << seed << " output " << i;
    }
}

TEST(RandomGenerator, GeneratorsSeededAlikeGiveTheSameSequence)
{
    CRandomGenerator first;
    CRandomGenerator second;
    first.Seed();
    second.Seed(12345u);
    first.Seed(12345u); // reseeding starts over
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(first.Uniform(-3.0, 7.0), second.Uniform(-3.0, 7.0));
}

TEST(RandomGenerator, UniformStaysBetweenItsBoundsInEitherOrder)
{
    CRandomGenerator generator;
    generator.Seed(7u);
    for (int i = 0; i < 5000; ++i)
    {
        const double unit = generator.Uniform(0.0, 1.0);
        ASSERT_GE(unit, 0.0);
        // The upper bound is included: the largest output, 4294967295, maps to it.
        ASSERT_LE(unit, 1.0);
        const double swapped = generator.Uniform(10.0, -10.0);
        ASSERT_GE(swapped, -10.0);
        ASSERT_LE(swapped, 10.0);
        ASSERT_EQ(generator.Uniform(5.0, 5.0), 5.0);
    }
}

TEST(RandomGenerator, UniformMapsTheOutputLinearly)
{
    CRandomGenerator generator;
    CRandomGenerator reference;
    for (int i = 0; i < 10; ++i)
    {
        const double u = reference.Next();
        // The comparison is exact, so the width is scaled before it is multiplied by the output;
        // another order could round differently.
        EXPECT_EQ(generator.Uniform(2.0, 4.0), 2.0 + u * (2.0 * (1.0 / 4294967295.0)));
    }
}

} // namespace
} // namespace Orrin::AngelScriptEngine
