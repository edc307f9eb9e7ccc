// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers, random draws, colours and number texts shared by every layer. Pure C++.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The simulation is defined in 80-bit extended precision. Where the processor has the x87 unit, long double is that
// type; elsewhere (WebAssembly, ARM) the same arithmetic runs in software, bit for bit. A long double of another shape
// would compute other numbers quietly, so the build takes the software type there (the top-level CMakeLists).
#ifdef OELTROPFEN_SOFT_EXTENDED
#include "SoftExtended.h"
using Extended = SoftExtended;
inline Extended Abs(Extended X)
{
    return X.Negative() ? -X : X;
}
inline bool IsNan(Extended X)
{
    return X.IsNan();
}
inline bool IsFinite(Extended X)
{
    return X.IsFinite();
}
// Nearest integer, ties to even (the default rounding mode). Inline: the drop step calls it for every drop.
inline std::int64_t Round(Extended X)
{
    return X.RoundToInt64();
}
#else
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the 80-bit x87 type with a 64-bit significand");
inline Extended Sqrt(Extended X)
{
    return std::sqrt(X);
}
inline Extended Abs(Extended X)
{
    return std::fabs(X);
}
inline bool IsNan(Extended X)
{
    return std::isnan(X);
}
inline bool IsFinite(Extended X)
{
    return std::isfinite(X);
}
inline std::int64_t Round(Extended X)
{
    return std::llrint(X);
}
inline Extended NextAfter(Extended From, Extended Toward)
{
    return std::nextafter(From, Toward);
}
#endif

// Sets the x87 unit, which computes every long double, to a 64-bit significand and rounding to nearest, in which the
// simulation is defined. Linux starts programs so and Windows at a 53-bit significand (MinGW's start-up code sets
// 64), and a DLL may set 53 bits again at any time (some graphics drivers do), so the run loop calls this every pass.
// Without the unit it does nothing.
void UseExtendedPrecision();
#if defined(__i386__) || defined(__x86_64__)
// The x87 control word as it is now (precision in bits 8-9, rounding in bits 10-11).
std::uint16_t X87ControlWord();
#endif

// Integer part, truncated toward zero, as a real.
Extended Int(Extended X);

// State of the 32-bit linear congruential generator.
extern std::uint32_t RandSeed;
// Uniform integer 0 .. N-1: RandSeed := RandSeed * 134775813 + 1 (mod 2^32), result = high 32 bits of RandSeed * N.
std::int32_t Random(std::int32_t N);
// Seeds the generator once at start-up: from OELTROPFEN_SEED when it holds a seed (the same spray on every run
// and platform, for a demonstration or a check), otherwise from the clock.
void Randomize();
// A seed written as a plain decimal number 0 .. 4294967295; anything else is none.
std::optional<std::uint32_t> ParseSeed(std::string_view Text);

// A 24-bit colour laid out as 0x00RRGGBB (qRgb without its alpha byte).
using TColor = std::uint32_t;
constexpr TColor RGB(int R, int G, int B)
{
    return (static_cast<TColor>(R & 0xFF) << 16) | (static_cast<TColor>(G & 0xFF) << 8) | static_cast<TColor>(B & 0xFF);
}

// Decimal separator of the number texts, read once at start-up from the user's regional settings.
extern char DecimalSeparator;
// Reads the separator from the environment's LC_ALL / LC_NUMERIC / LANG; '.' when none is set or it is unknown.
void InitDecimalSeparator();
// Where the environment's locale has no UTF-8 character type (C, POSIX, a legacy or an unknown locale), sets
// LC_CTYPE to the UTF-8 form of that locale, or C.UTF-8, and every other category to what it is in effect, in
// place of LC_ALL; the decimal separator and every other category stay as they were. Qt needs UTF-8 and switches
// to it on its own, but then says so on stderr; called before the application object exists, it has nothing to say.
void UseUtf8CharacterType();

enum class TFloatFormat { ffGeneral, ffFixed };
constexpr TFloatFormat ffGeneral = TFloatFormat::ffGeneral;
constexpr TFloatFormat ffFixed = TFloatFormat::ffFixed;

// General format: at most 15 significant digits, no trailing zeros; fixed notation for magnitudes from 0.0001 with
// at most 15 digits before the point, scientific otherwise ("1.5E-5", "1E20"); whole numbers without separator.
std::string FloatToStr(Extended Value);
// ffFixed: exactly Digits decimals, general format when the value has more than Precision digits before the point.
std::string FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits);
