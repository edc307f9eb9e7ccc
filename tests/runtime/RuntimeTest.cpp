// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "Runtime.h"

struct RoundCase {
    const char* Name;
    Extended Value;
    std::int64_t Expected;
};

TEST(Round, NearestWithTiesToEven)
{
    const RoundCase Cases[] = {
        {"half_goes_to_zero", 0.5L, 0},
        {"one_and_half_goes_up_to_two", 1.5L, 2},
        {"two_and_half_goes_down_to_two", 2.5L, 2},
        {"negative_half_goes_to_zero", -0.5L, 0},
        {"negative_one_and_half_goes_to_minus_two", -1.5L, -2},
        {"just_below_half_goes_down", 2.4999999999L, 2},
        {"just_above_half_goes_up", 2.5000000001L, 3},
        {"large_tie_stays_even", 1000000000000.5L, 1000000000000},
        {"beyond_32_bits", 8589934592.7L, 8589934593},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Round(C.Value), C.Expected) << C.Name;
}

TEST(Int, TruncatesTowardZero)
{
    EXPECT_EQ(Int(2.7L), 2.0L);
    EXPECT_EQ(Int(-2.7L), -2.0L);
    EXPECT_EQ(Int(0.3L), 0.0L);
    EXPECT_EQ(Int(123456789012.999L), 123456789012.0L);
}

TEST(Random, KnownSequenceFromSeedZero)
{
    // By hand from seed := seed * 134775813 + 1 (mod 2^32), result := (seed * N) div 2^32:
    //   seed 0          -> 1;                        1 * 100 = 100                -> 0
    //   seed 1          -> 134775814;                134775814 * 100 = 13477581400 = 3.14 * 2^32 -> 3
    //   seed 134775814  -> 134775814 * 134775813 + 1 = 18164519904586783 = 4229256 * 2^32 + 3698175007
    //                      -> 3698175007;            3698175007 * 100 = 369817500700 -> 86
    //   seed 3698175007 -> 498424543184705692 mod 2^32 = 870078620;  870078620 * 1000 = 870078620000 -> 202
    RandSeed = 0;
    EXPECT_EQ(Random(100), 0);
    EXPECT_EQ(RandSeed, 1u);
    EXPECT_EQ(Random(100), 3);
    EXPECT_EQ(RandSeed, 134775814u);
    EXPECT_EQ(Random(100), 86);
    EXPECT_EQ(RandSeed, 3698175007u);
    EXPECT_EQ(Random(1000), 202);
    EXPECT_EQ(RandSeed, 870078620u);
}

TEST(Random, ExtremeSeedsGiveTheEndsOfTheRange)
{
    // 0x4D60AE66 * 134775813 + 1 = 0xFFFFFFFF (mod 2^32), the top seed: (2^32 - 1) * 26 div 2^32 = 25.
    RandSeed = 0x4D60AE66u;
    EXPECT_EQ(Random(26), 25);
    EXPECT_EQ(RandSeed, 0xFFFFFFFFu);
    // 0x26B05733 * 134775813 + 1 = 0 (mod 2^32), the bottom seed.
    RandSeed = 0x26B05733u;
    EXPECT_EQ(Random(80), 0);
    EXPECT_EQ(RandSeed, 0u);
}

TEST(Random, StaysInRange)
{
    RandSeed = 42;
    int Seen[26] = {};
    for (int I = 0; I < 10000; ++I) {
        const std::int32_t V = Random(26);
        ASSERT_GE(V, 0);
        ASSERT_LT(V, 26);
        ++Seen[V];
    }
    for (int V = 0; V < 26; ++V)
        EXPECT_GT(Seen[V], 250) << "value " << V << " is drawn far too rarely";
    EXPECT_EQ(Random(1), 0);
}

// Sets or clears an environment variable for the rest of the test program.
static void SetEnvironment(const char* Name, const char* Value)
{
#ifdef _WIN32
    _putenv_s(Name, Value == nullptr ? "" : Value);
#else
    if (Value == nullptr) {
        unsetenv(Name);
    } else {
        setenv(Name, Value, 1);
    }
#endif
}

TEST(Randomize, SeedsFromTheClock)
{
    SetEnvironment("OELTROPFEN_SEED", nullptr);
    RandSeed = 0x12345678u;
    Randomize();
    const std::uint32_t First = RandSeed;
    Randomize();
    // A nanosecond clock moves between two calls; equal seeds would mean a constant source.
    EXPECT_NE(RandSeed, First);
}

TEST(Randomize, TakesAFixedSeedFromTheEnvironment)
{
    SetEnvironment("OELTROPFEN_SEED", "4242");
    Randomize();
    EXPECT_EQ(RandSeed, 4242u);
    // A seed that is no number falls back to the clock rather than to a fixed zero.
    SetEnvironment("OELTROPFEN_SEED", "zweiundvierzig");
    RandSeed = 4242u;
    Randomize();
    const std::uint32_t First = RandSeed;
    Randomize();
    EXPECT_NE(RandSeed, First);
    SetEnvironment("OELTROPFEN_SEED", nullptr);
}

TEST(ParseSeed, AcceptsOnlyAPlainDecimalIn32Bits)
{
    const struct {
        const char* Text;
        std::optional<std::uint32_t> Seed;
    } Cases[] = {
        {"0", 0u},
        {"4294967295", 4294967295u},
        {"00017", 17u},
        {"4294967296", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12x", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ParseSeed(Case.Text), Case.Seed) << '"' << Case.Text << '"';
}

TEST(RGB, KeepsLowEightBitsOfEachChannel)
{
    EXPECT_EQ(RGB(240, 240, 240), 0xF0F0F0u);
    EXPECT_EQ(RGB(255, 0, 0), 0xFF0000u);
    EXPECT_EQ(RGB(0, 0, 255), 0x0000FFu);
    EXPECT_EQ(RGB(0x101, -1, 0x1FF), 0x01FFFFu);
}
