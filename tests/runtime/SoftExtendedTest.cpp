// SPDX-License-Identifier: GPL-3.0-or-later
// The software extended type against the x87 unit it stands in for: every operation on millions of operands, drawn
// from every encoding, from the model's own ranges and from the places where rounding is hardest, must give the
// unit's bits. The unit computes at a 64-bit significand here (Linux starts so; MinGW's start-up code sets it).

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "ExactDecimal.h"
// The portable wide multiplication and division, which WebAssembly takes; the model built with the software type
// (soft.*) takes the processor's.
#define OELTROPFEN_SOFT_PORTABLE
#include "SoftExtended.h"

#ifdef OEL_HAVE_QUADMATH
#include <quadmath.h>
#endif

namespace {

static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64);

SoftExtended Soft(long double Value)
{
    SoftExtended Out;
    std::memcpy(&Out, &Value, 10);
    return Out;
}

long double Hard(SoftExtended Value)
{
    long double Out = 0;
    std::memcpy(&Out, &Value, 10);
    return Out;
}

std::string Hex(long double Value)
{
    const SoftExtended S = Soft(Value);
    std::ostringstream Out;
    Out << std::hex << S.SignExponent << ':' << S.Significand;
    return Out.str();
}

bool SameBits(SoftExtended A, long double B)
{
    return std::memcmp(&A, &B, 10) == 0;
}

// The operations as the unit computes them; out of line so that the compiler cannot fold them with other precision.
[[gnu::noinline]] long double HardAdd(long double A, long double B)
{
    return A + B;
}
[[gnu::noinline]] long double HardSub(long double A, long double B)
{
    return A - B;
}
[[gnu::noinline]] long double HardMul(long double A, long double B)
{
    return A * B;
}
[[gnu::noinline]] long double HardDiv(long double A, long double B)
{
    return A / B;
}
[[gnu::noinline]] long double HardSqrt(long double A)
{
    return sqrtl(A);
}

// Operand pairs of one kind.
struct Source {
    const char* Name;
    std::function<long double(std::mt19937_64&, long double Other)> Draw;
};

long double FromParts(bool Negative, std::uint16_t Exponent, std::uint64_t Significand)
{
    return Hard(SoftExtended::FromBits(Negative, Exponent, Significand));
}

// A canonical encoding: the integer bit set exactly when the exponent is not zero.
long double Canonical(bool Negative, std::uint16_t Exponent, std::uint64_t Significand)
{
    Significand = Exponent != 0 ? Significand | SoftExtended::IntegerBit : Significand & ~SoftExtended::IntegerBit;
    return FromParts(Negative, Exponent, Significand);
}

const Source Sources[] = {
    // Every 80-bit pattern alike: unnormals, pseudo-denormals, pseudo-NaNs and signalling NaNs included.
    {"uniform bits",
     [](std::mt19937_64& Rng, long double) {
         return FromParts((Rng() & 1) != 0, static_cast<std::uint16_t>(Rng() & 0x7FFF), Rng());
     }},
    {"uniform canonical",
     [](std::mt19937_64& Rng, long double) {
         return Canonical((Rng() & 1) != 0, static_cast<std::uint16_t>(Rng() & 0x7FFF), Rng());
     }},
    // The model's magnitudes: metres, seconds, kilograms, newtons, volts, 1e-25 .. 1e4.
    {"model ranges",
     [](std::mt19937_64& Rng, long double) {
         return Canonical((Rng() & 1) != 0, static_cast<std::uint16_t>(16383 - 85 + Rng() % 100), Rng());
     }},
    // Operands close to the other one: cancellation in subtraction, carries into the exponent, ties.
    {"near the other",
     [](std::mt19937_64& Rng, long double Other) {
         const SoftExtended O = Soft(Other);
         const int Shift = static_cast<int>(Rng() % 70);
         std::uint64_t Sig = O.Significand ^ (Shift >= 64 ? 0 : Rng() >> Shift);
         const int Step = static_cast<int>(Rng() % 5) - 2;
         const auto Exp = static_cast<std::uint16_t>((O.Exponent() + Step) & 0x7FFF);
         return Canonical((Rng() & 1) != 0, Exp, Sig);
     }},
    // Few significant bits: products and sums that land exactly on ties and halves.
    {"short significands",
     [](std::mt19937_64& Rng, long double) {
         const int Bits = 1 + static_cast<int>(Rng() % 40);
         const std::uint64_t Sig = (Rng() | SoftExtended::IntegerBit) & ~(~std::uint64_t{0} >> Bits);
         return Canonical((Rng() & 1) != 0, static_cast<std::uint16_t>(16383 - 40 + Rng() % 80), Sig);
     }},
    // Denormals and the smallest normals, and the largest finite values: underflow, overflow, gradual loss.
    {"the range's ends",
     [](std::mt19937_64& Rng, long double) {
         const bool Top = (Rng() & 1) != 0;
         const auto Exp = static_cast<std::uint16_t>(Top ? 0x7FFE - Rng() % 70 : Rng() % 70);
         const std::uint64_t Sig = (Rng() & 3) == 0 ? Rng() >> (Rng() % 64) : Rng();
         return Canonical((Rng() & 1) != 0, Exp, Sig);
     }},
};

// How many operand pairs each source gives; OELTROPFEN_SOFT_OPERANDS changes it.
long OperandsPerSource()
{
    if (const char* Text = std::getenv("OELTROPFEN_SOFT_OPERANDS")) {
        return std::atol(Text);
    }
    return 1000000;
}

struct Mismatch {
    long Count = 0;
    std::string First;
    void Note(const char* Operation, long double A, long double B, const std::string& Got, const std::string& Want)
    {
        if (Count++ == 0) {
            First = std::string(Operation) + "(" + Hex(A) + ", " + Hex(B) + "): " + Got + " instead of " + Want;
        }
    }
};

TEST(SoftExtended, EveryOperationGivesTheUnitsBits)
{
    const long Pairs = OperandsPerSource();
    long Compared = 0;
    for (const Source& S : Sources) {
        std::mt19937_64 Rng(20261218);
        Mismatch Bad;
        for (long I = 0; I < Pairs; ++I) {
            const long double A = S.Draw(Rng, 1.0L);
            const long double B = S.Draw(Rng, A);
            const SoftExtended SA = Soft(A);
            const SoftExtended SB = Soft(B);
            const auto Check = [&](const char* Operation, SoftExtended Got, long double Want) {
                if (!SameBits(Got, Want)) {
                    Bad.Note(Operation, A, B, Hex(Hard(Got)), Hex(Want));
                }
            };
            Check("add", SA + SB, HardAdd(A, B));
            Check("sub", SA - SB, HardSub(A, B));
            Check("mul", SA * SB, HardMul(A, B));
            Check("div", SA / SB, HardDiv(A, B));
            Check("div by a kept divisor", SA / SoftDivisor(SB), HardDiv(A, B));
            Check("sqrt", Sqrt(SA), HardSqrt(A));
            Check("neg", -SA, -A);
            Check("trunc", SA.Truncated(), truncl(A));
            const bool Same = (SA < SB) == (A < B) && (SA <= SB) == (A <= B) && (SA == SB) == (A == B) &&
                              (SA != SB) == (A != B) && (SA > SB) == (A > B) && (SA >= SB) == (A >= B);
            if (!Same) {
                Bad.Note("compare", A, B, "other order", "the unit's");
            }
            const double DoubleGot = static_cast<double>(SA);
            const double DoubleWant = static_cast<double>(A);
            if (std::memcmp(&DoubleGot, &DoubleWant, sizeof(double)) != 0) {
                Bad.Note("to double", A, B, std::to_string(DoubleGot), std::to_string(DoubleWant));
            }
            const double Narrow = std::bit_cast<double>(static_cast<std::uint64_t>(Rng()));
            Check("from double", SoftExtended(Narrow), static_cast<long double>(Narrow));
            if (SA.RoundToInt64() != llrintl(A)) {
                Bad.Note("round", A, B, std::to_string(SA.RoundToInt64()), std::to_string(llrintl(A)));
            }
            // Truncating conversions to integers that fit (outside their range C++ leaves the result undefined).
            if (std::fabs(A) < 0x1p62L) {
                if (static_cast<std::int64_t>(SA) != static_cast<std::int64_t>(A)) {
                    Bad.Note("to int64", A, B, "", "");
                }
                if (std::fabs(A) < 0x1p30L && static_cast<std::int32_t>(SA) != static_cast<std::int32_t>(A)) {
                    Bad.Note("to int32", A, B, "", "");
                }
            }
            const auto Whole = static_cast<std::int64_t>(Rng());
            Check("from int64", SoftExtended(Whole), static_cast<long double>(Whole));
            Compared += 2;
        }
        EXPECT_EQ(Bad.Count, 0) << S.Name << ": first " << Bad.First;
    }
    std::printf("soft extended: %ld operands compared in every operation\n", Compared);
}

// Results fixed by their bits, so that a platform without the unit can hold the type to them too.
TEST(SoftExtended, KnownResultsAndEdgeCases)
{
    const SoftExtended One(1);
    const SoftExtended Third = One / SoftExtended(3);
    EXPECT_EQ(Third.SignExponent, 0x3FFD);
    EXPECT_EQ(Third.Significand, 0xAAAAAAAAAAAAAAABu);
    const SoftExtended Root2 = Sqrt(SoftExtended(2));
    EXPECT_EQ(Root2.SignExponent, 0x3FFF);
    EXPECT_EQ(Root2.Significand, 0xB504F333F9DE6484u);

    struct Case {
        const char* Name;
        long double A;
        long double B;
    };
    const long double Max = std::numeric_limits<long double>::max();
    const long double Min = std::numeric_limits<long double>::min();
    const long double Tiny = std::numeric_limits<long double>::denorm_min();
    const long double Inf = std::numeric_limits<long double>::infinity();
    const long double Nan = std::numeric_limits<long double>::quiet_NaN();
    const Case Cases[] = {
        {"tie to even below", 1.0L, 0x1p-64L},
        {"tie to even above", 1.0L + 0x1p-63L, 0x1p-64L},
        {"carry into the exponent", 2.0L - 0x1p-63L, 0x1p-64L},
        {"cancellation to zero", 1.5L, 1.5L},
        {"largest", Max, Max},
        {"largest and one ulp", Max, 0x1p16320L},
        {"smallest normal", Min, -Tiny},
        {"denormals", Tiny, 3 * Tiny},
        {"denormal times half", 3 * Tiny, 0.5L},
        {"zeros", 0.0L, -0.0L},
        {"normal and zero", -1.25L, 0.0L},
        {"denormal and zero", 5 * Tiny, -0.0L},
        {"pseudo-denormal and zero", FromParts(false, 0, SoftExtended::IntegerBit | 5), 0.0L},
        {"negative zeros", -0.0L, -0.0L},
        {"infinities", Inf, -Inf},
        {"infinity and zero", Inf, 0.0L},
        {"all-ones significands", FromParts(false, 0x4000, ~std::uint64_t{0}),
         FromParts(false, 0x3FFF, ~std::uint64_t{0})},
        {"NaN", Nan, 1.0L},
        {"negative NaN", -Nan, Nan},
    };
    for (const Case& C : Cases) {
        const SoftExtended A = Soft(C.A);
        const SoftExtended B = Soft(C.B);
        EXPECT_TRUE(SameBits(A + B, HardAdd(C.A, C.B))) << C.Name;
        EXPECT_TRUE(SameBits(A - B, HardSub(C.A, C.B))) << C.Name;
        EXPECT_TRUE(SameBits(A * B, HardMul(C.A, C.B))) << C.Name;
        EXPECT_TRUE(SameBits(A / B, HardDiv(C.A, C.B))) << C.Name;
        EXPECT_TRUE(SameBits(B / A, HardDiv(C.B, C.A))) << C.Name;
        EXPECT_TRUE(SameBits(A / SoftDivisor(B), HardDiv(C.A, C.B))) << C.Name;
        EXPECT_TRUE(SameBits(B / SoftDivisor(A), HardDiv(C.B, C.A))) << C.Name;
        EXPECT_TRUE(SameBits(Sqrt(A), HardSqrt(C.A))) << C.Name;
        EXPECT_TRUE(SameBits(A.Truncated(), truncl(C.A))) << C.Name;
        EXPECT_EQ(A == B, C.A == C.B) << C.Name;
        EXPECT_EQ(A < B, C.A < C.B) << C.Name;
    }
}

#ifndef _WIN32
// The decimal texts of the software type's platforms against the C++ library's, which on Linux prints the unit's type
// exactly, through the C library (the Windows build's library is not held to that).
TEST(SoftExtended, DecimalTextsAreTheLibrarys)
{
    std::mt19937_64 Rng(7);
    long Bad = 0;
    std::string First;
    for (long I = 0; I < 200000; ++I) {
        // Mostly the magnitudes a reading shows, some from the whole range.
        const bool Wide = I % 50 == 0;
        const auto Exp = static_cast<std::uint16_t>(Wide ? 1 + Rng() % 0x7FFE : 16383 - 90 + Rng() % 150);
        std::uint64_t Sig = Rng() | SoftExtended::IntegerBit;
        if (I % 3 == 0) {
            Sig &= ~(~std::uint64_t{0} >> (1 + Rng() % 40));  // short: exact halves and ties in the digits
        }
        const bool Negative = (Rng() & 1) != 0;
        const long double Value = FromParts(Negative, Exp, Sig);
        const int Exponent = Exp - SoftExtended::Bias - 63;
        char Buffer[6000];
        const int Precision = static_cast<int>(Rng() % 20);
        auto Res = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::scientific, Precision);
        std::string Want(Buffer, Res.ptr);
        std::string Got = ScientificText(Negative, Sig, Exponent, Precision);
        if (Got != Want && Bad++ == 0) {
            First = Got + " instead of " + Want;
        }
        if (!Wide) {
            const int Decimals = static_cast<int>(Rng() % 19);
            Res = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, Decimals);
            Want.assign(Buffer, Res.ptr);
            Got = FixedText(Negative, Sig, Exponent, Decimals);
            if (Got != Want && Bad++ == 0) {
                First = Got + " instead of " + Want;
            }
        }
    }
    EXPECT_EQ(Bad, 0) << "first: " << First;
    EXPECT_EQ(FixedText(false, 0, 0, 2), "0.00");
    EXPECT_EQ(FixedText(true, 0, 0, 0), "-0");
    EXPECT_EQ(ScientificText(false, 0, 0, 3), "0.000e+00");
}
#endif

#ifdef OEL_HAVE_QUADMATH
// Where long double is binary128 (WebAssembly), a decimal constant is rounded to 113 bits first and to 64 bits from
// there. Each of the program's constants and a million random binary128 values must come out as the unit's own
// rounding of the same value.
TEST(SoftExtended, WiderLongDoublesRoundOnceToTheUnitsValue)
{
    struct Constant {
        const char* Text;
        long double Value;
    };
    const Constant Constants[] = {
        {"875.3", 875.3L},
        {"9.81", 9.81L},
        {"0.006", 0.006L},
        {"1.8e-5", 1.8e-5L},
        {"1e-20", 1e-20L},
        {"4.25e-5", 4.25e-5L},
        {"1e-8", 1e-8L},
        {"3.14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
        {"-3.3929200658769766975e-4", -3.3929200658769766975e-4L},
        {"1.602176462e-19", 1.602176462e-19L},
        {"5000000.0", 5000000.0L},
        {"1e-5", 1e-5L},
        {"4e-5", 4e-5L},
        {"4.22e-5", 4.22e-5L},
        {"0.0001", 0.0001L},
        {"0.0013", 0.0013L},
        {"0.02", 0.02L},
        {"0.00001", 0.00001L},
        {"0.0004", 0.0004L},
        {"0.00000001", 0.00000001L},
        {"0.0000003", 0.0000003L},
        {"0.5", 0.5L},
        {"10000.0", 10000.0L},
        {"100.0", 100.0L},
    };
    for (const Constant& C : Constants) {
        const __float128 Wide = strtoflt128(C.Text, nullptr);
        EXPECT_TRUE(SameBits(SoftExtended::FromFloating(Wide), C.Value)) << C.Text;
    }
    std::mt19937_64 Rng(113);
    long Bad = 0;
    for (long I = 0; I < 1000000; ++I) {
        const std::uint64_t High =
            (Rng() & 0x8000FFFFFFFFFFFFu) | (static_cast<std::uint64_t>(0x3F00 + Rng() % 0x200) << 48);
        const std::uint64_t Low = Rng();
        __float128 Wide = 0;
        const std::uint64_t Halves[2] = {Low, High};
        std::memcpy(&Wide, Halves, sizeof Wide);
        if (!SameBits(SoftExtended::FromFloating(Wide), static_cast<long double>(Wide))) {
            ++Bad;
        }
    }
    EXPECT_EQ(Bad, 0);
}
#endif

}  // namespace
