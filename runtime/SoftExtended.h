// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 80-bit extended real in software: sign, 15-bit exponent and a 64-bit significand with an explicit integer
// bit, laid out in memory as the x87 unit stores it, and computed as that unit computes at a 64-bit significand
// with rounding to nearest, ties to even: every operation rounds once. Zeros, infinities, NaNs, denormals and the
// encodings the unit refuses (unnormals, pseudo-infinities, pseudo-NaNs) give the unit's results. For platforms
// without the unit (WebAssembly, ARM); x86 builds compute with long double and test this type against it. Pure C++.

#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// The hot operations are forced inline: a call costs as much as the 64-bit arithmetic they do.
#define OEL_SOFT_INLINE [[gnu::always_inline]]

class SoftExtended {
public:
    __extension__ using U128 = unsigned __int128;

    static constexpr int Bias = 16383;
    static constexpr std::uint16_t MaxExponent = 0x7FFF;
    static constexpr std::uint64_t IntegerBit = 0x8000000000000000u;
    static constexpr std::uint64_t QuietBit = 0x4000000000000000u;

    // The x87 memory format: significand first, then sign and exponent (10 bytes; the rest of the storage is padding).
    std::uint64_t Significand;
    std::uint16_t SignExponent;

    // Uninitialised as a long double is, so that the type stays trivial and its bytes can be copied and compared.
    SoftExtended() = default;
    template <typename T>
    requires std::is_integral_v<T>
    constexpr SoftExtended(T Value)  // NOLINT(google-explicit-constructor): reals mix with integers as long double does
    {
        if constexpr (std::is_signed_v<T>) {
            const bool Negative = Value < 0;
            const std::uint64_t Magnitude =
                Negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
            *this = FromMagnitude(Negative, Magnitude);
        } else {
            *this = FromMagnitude(false, static_cast<std::uint64_t>(Value));
        }
    }
    constexpr SoftExtended(double Value)  // NOLINT(google-explicit-constructor)
        : SoftExtended(FromDouble(Value))
    {
    }
    constexpr SoftExtended(float Value)  // NOLINT(google-explicit-constructor)
        : SoftExtended(FromDouble(static_cast<double>(Value)))
    {
    }
    // A long double of any width: exact where it is the 80-bit type, rounded once from binary128.
    constexpr SoftExtended(long double Value)  // NOLINT(google-explicit-constructor)
        : SoftExtended(FromLongDouble(Value))
    {
    }

    // IEEE binary128 (long double on WebAssembly and ARM64, __float128 on x86): taken apart by its bits.
    template <typename F>
    static constexpr bool IsBinary128 = sizeof(F) == 16 && (std::numeric_limits<F>::digits == 113
#ifdef __SIZEOF_FLOAT128__
                                                            || std::is_same_v<F, __float128>
#endif
                                                           );
    struct Binary128Halves {
        std::uint64_t Low;
        std::uint64_t High;
    };
    static constexpr SoftExtended FromBinary128(std::uint64_t High, std::uint64_t Low)
    {
        const bool Sign = (High >> 63) != 0;
        const auto Exp = static_cast<std::int32_t>((High >> 48) & MaxExponent);
        const std::uint64_t FractionHigh = High & 0xFFFFFFFFFFFFu;
        if (Exp == MaxExponent) {
            if ((FractionHigh | Low) == 0) {
                return Infinity(Sign);
            }
            return FromBits(Sign, MaxExponent, IntegerBit | QuietBit | (FractionHigh << 15) | (Low >> 49));
        }
        // The 112 fraction bits below bit 127; the same exponent bias as ours.
        U128 Sig = ((static_cast<U128>(FractionHigh) << 64) | Low) << 15;
        if (Exp != 0) {
            return RoundPack(Sign, Exp, Sig | (static_cast<U128>(1) << 127));
        }
        if (Sig == 0) {
            return FromBits(Sign, 0, 0);
        }
        const int Shift = LeadingZeros(Sig);
        return RoundPack(Sign, 1 - Shift, Sig << Shift);
    }

    // A binary real of any width (long double of 80 or 128 bits, __float128): exact where it fits, else rounded once.
    template <typename F>
    static constexpr SoftExtended FromFloating(F Value)
    {
        if constexpr (IsBinary128<F>) {
            const auto Halves = std::bit_cast<Binary128Halves>(Value);
            return FromBinary128(Halves.High, Halves.Low);
        }
        if (Value != Value) {
            return Indefinite();
        }
        // The sign of a zero too; copysign is one of the builtins both compilers evaluate in constant expressions.
        const bool Sign = __builtin_copysign(1.0, static_cast<double>(Value)) < 0;
        F A = Sign ? -Value : Value;
        if (A == 0) {
            return FromBits(Sign, 0, 0);
        }
        // Only infinity stays itself when halved.
        if (A * F(0.5) == A) {
            return Infinity(Sign);
        }
        // A = M * 2^Exp with M in [1, 2); each scaling by a power of two is exact.
        std::int32_t Exp = 0;
        while (A >= F(0x1p64)) {
            A *= F(0x1p-64);
            Exp += 64;
        }
        while (A < F(0x1p-64)) {
            A *= F(0x1p64);
            Exp -= 64;
        }
        while (A >= 2) {
            A *= F(0.5);
            ++Exp;
        }
        while (A < 1) {
            A *= 2;
            --Exp;
        }
        // The first 64 bits, then the rest of a wider significand (binary128 holds 113 bits) as the next 64.
        A *= F(0x1p63);
        const auto High = static_cast<std::uint64_t>(A);
        const auto Low = static_cast<std::uint64_t>((A - static_cast<F>(High)) * F(0x1p64));
        return RoundPack(Sign, Exp + Bias, (static_cast<U128>(High) << 64) | Low);
    }

    static constexpr SoftExtended FromBits(bool Negative, std::uint16_t Exponent, std::uint64_t Significand)
    {
        SoftExtended R;
        R.Significand = Significand;
        R.SignExponent = static_cast<std::uint16_t>((Negative ? 0x8000 : 0) | (Exponent & MaxExponent));
        return R;
    }
    // A result of an out-of-line call, taken field by field: WebAssembly returns a structure through memory, and read
    // whole it would be read with wider loads than it was written, which the processor cannot forward from the stores.
    OEL_SOFT_INLINE static constexpr SoftExtended Settled(SoftExtended R)
    {
        SoftExtended Out;
        Out.Significand = R.Significand;
        Out.SignExponent = R.SignExponent;
        return Out;
    }
    constexpr bool Negative() const
    {
        return (SignExponent & 0x8000) != 0;
    }
    constexpr std::uint16_t Exponent() const
    {
        return SignExponent & MaxExponent;
    }
    constexpr bool IsNan() const
    {
        return Exponent() == MaxExponent && (Significand << 1) != 0;
    }
    constexpr bool IsInf() const
    {
        return Exponent() == MaxExponent && (Significand << 1) == 0;
    }
    constexpr bool IsFinite() const
    {
        return Exponent() != MaxExponent;
    }
    // The real indefinite: the unit's answer to an invalid operation.
    static constexpr SoftExtended Indefinite()
    {
        return FromBits(true, MaxExponent, IntegerBit | QuietBit);
    }
    static constexpr SoftExtended Infinity(bool Negative)
    {
        return FromBits(Negative, MaxExponent, IntegerBit);
    }

    explicit constexpr operator double() const
    {
        return ToDouble();
    }
    explicit constexpr operator float() const
    {
        return static_cast<float>(ToDouble());
    }
    explicit operator long double() const;
    // Truncated toward zero; out of range and NaN give the unit's integer indefinite (the type's smallest value).
    template <typename T>
    requires std::is_integral_v<T>
    explicit constexpr operator T() const
    {
        if constexpr (std::is_signed_v<T>) {
            return static_cast<T>(ToSigned(false, std::numeric_limits<T>::digits));
        } else {
            return static_cast<T>(ToSigned(false, 63));
        }
    }

    constexpr SoftExtended operator-() const
    {
        SoftExtended R = *this;
        R.SignExponent ^= 0x8000;
        return R;
    }
    constexpr SoftExtended operator+() const
    {
        return *this;
    }

    OEL_SOFT_INLINE friend constexpr SoftExtended operator+(SoftExtended A, SoftExtended B)
    {
        return Add(A, B, false);
    }
    OEL_SOFT_INLINE friend constexpr SoftExtended operator-(SoftExtended A, SoftExtended B)
    {
        return Add(A, B, true);
    }
    OEL_SOFT_INLINE friend constexpr SoftExtended operator*(SoftExtended A, SoftExtended B)
    {
        return Multiply(A, B);
    }
    OEL_SOFT_INLINE friend constexpr SoftExtended operator/(SoftExtended A, SoftExtended B)
    {
        return Divide(A, B);
    }
    // A / B as operator/ gives it, with Reciprocal = DivisionReciprocal(B) made once for a B used again and again:
    // the division then costs multiplications only.
    static constexpr std::uint64_t DivisionReciprocal(SoftExtended B)
    {
        return B.IsNormal() ? ReciprocalOf(B.Significand) : 0;
    }
    OEL_SOFT_INLINE static constexpr SoftExtended DivideBy(SoftExtended A, SoftExtended B, std::uint64_t Reciprocal)
    {
        if (Reciprocal == 0 || !A.IsNormal()) [[unlikely]] {
            return A / B;
        }
        return DivideSignificands(A.Negative() != B.Negative(), A.Exponent() - B.Exponent() + Bias, A.Significand,
                                  B.Significand, Reciprocal);
    }
    constexpr SoftExtended& operator+=(SoftExtended B)
    {
        return *this = *this + B;
    }
    constexpr SoftExtended& operator-=(SoftExtended B)
    {
        return *this = *this - B;
    }
    constexpr SoftExtended& operator*=(SoftExtended B)
    {
        return *this = *this * B;
    }
    constexpr SoftExtended& operator/=(SoftExtended B)
    {
        return *this = *this / B;
    }
    constexpr SoftExtended& operator++()
    {
        return *this = *this + SoftExtended(1);
    }
    constexpr SoftExtended& operator--()
    {
        return *this = *this - SoftExtended(1);
    }

    // Compared as the unit compares: -0 equals +0, a NaN or a refused encoding is unordered with everything.
    OEL_SOFT_INLINE friend constexpr bool operator==(SoftExtended A, SoftExtended B)
    {
        return Compare(A, B) == Order::Equal;
    }
    OEL_SOFT_INLINE friend constexpr std::partial_ordering operator<=>(SoftExtended A, SoftExtended B)
    {
        switch (Compare(A, B)) {
        case Order::Less:
            return std::partial_ordering::less;
        case Order::Equal:
            return std::partial_ordering::equivalent;
        case Order::Greater:
            return std::partial_ordering::greater;
        default:
            return std::partial_ordering::unordered;
        }
    }

    // Square root, rounded once.
    friend SoftExtended Sqrt(SoftExtended X);
    // The neighbour of From in the direction of Toward (Toward itself when they are equal), as std::nextafter.
    friend constexpr SoftExtended NextAfter(SoftExtended From, SoftExtended Toward)
    {
        if (From.IsNan() || Toward.IsNan()) {
            return PropagateNan(From, Toward);
        }
        if (From == Toward) {
            return Toward;
        }
        if (From.IsZeroValue()) {
            return FromBits(Toward < From, 0, 1);
        }
        const bool Away = (From < Toward) != From.Negative();
        std::uint16_t Exp = From.Exponent();
        std::uint64_t Sig = From.Significand;
        if (Away) {
            if (++Sig == 0) {
                Sig = IntegerBit;
                ++Exp;
            } else if (Exp == 0 && Sig == IntegerBit) {
                Exp = 1;
            }
        } else if (Sig == IntegerBit && Exp > 0) {
            Sig = Exp == 1 ? IntegerBit - 1 : ~std::uint64_t{0};
            --Exp;
        } else {
            --Sig;
        }
        return FromBits(From.Negative(), Exp, Sig);
    }
    // Nearest integer, ties to even; out of range and NaN give the integer indefinite, INT64_MIN.
    OEL_SOFT_INLINE constexpr std::int64_t RoundToInt64() const
    {
        // A normal value with a fraction and fewer than 63 integer bits, the drawing's case, in a few steps.
        const int Shift = Bias + 63 - Exponent();
        if (IsNormal() && Shift >= 2 && Shift <= 63) {
            const std::uint64_t Kept = Significand >> Shift;
            const auto Value = static_cast<std::int64_t>(Kept + RoundsUp(Kept, Significand << (64 - Shift)));
            const std::int64_t Minus = -static_cast<std::int64_t>(Negative());
            return (Value ^ Minus) - Minus;
        }
        return ToSigned(true, 63);
    }
    // Integer part, truncated toward zero (the sign of a zero result is kept).
    constexpr SoftExtended Truncated() const;

private:
    enum class Order { Less, Equal, Greater, Unordered };

    // A finite value taken apart: Sign * Sig * 2^(Exp - Bias - 63), Sig normalised (integer bit set) unless zero;
    // Exp may fall below 1 for a denormal.
    struct Parts {
        bool Sign;
        std::int32_t Exp;
        std::uint64_t Sig;
    };

    // A normal operand: exponent 1 .. 7FFE with its integer bit set. Everything else takes the slow paths.
    constexpr bool IsNormal() const
    {
        return static_cast<std::uint16_t>(Exponent() - 1) < MaxExponent - 1 && (Significand & IntegerBit) != 0;
    }
    // Encodings the unit refuses as operands: an exponent without its integer bit (unnormal, pseudo-infinity,
    // pseudo-NaN). Exponent 0 with the bit set (a pseudo-denormal) is accepted, with exponent 1.
    constexpr bool IsUnsupported() const
    {
        return Exponent() != 0 && (Significand & IntegerBit) == 0;
    }
    constexpr bool IsZeroValue() const
    {
        return Exponent() == 0 && Significand == 0;
    }

    static constexpr int LeadingZeros(U128 X)
    {
        const auto High = static_cast<std::uint64_t>(X >> 64);
        return High != 0 ? std::countl_zero(High) : 64 + std::countl_zero(static_cast<std::uint64_t>(X));
    }
    static constexpr U128 ShiftRightSticky(U128 X, int Count)
    {
        if (Count <= 0) {
            return X;
        }
        if (Count >= 128) {
            return X != 0 ? 1 : 0;
        }
        const U128 Lost = X & ((static_cast<U128>(1) << Count) - 1);
        return (X >> Count) | (Lost != 0 ? 1 : 0);
    }

    // A finite nonzero operand, normalised (the caller has sorted out zeros, infinities, NaNs and refused ones).
    constexpr Parts Unpack() const
    {
        std::int32_t Exp = Exponent();
        std::uint64_t Sig = Significand;
        if (Exp == 0) {
            Exp = 1;
        }
        const int Shift = std::countl_zero(Sig);
        return {Negative(), Exp - Shift, Sig << Shift};
    }

    // Sign * Sig * 2^(Exp - Bias - 127), Sig with its leading one in bit 127 (or zero), rounded once to the format.
    static constexpr SoftExtended RoundPack(bool Sign, std::int32_t Exp, U128 Sig)
    {
        if (Sig == 0) {
            return FromBits(Sign, 0, 0);
        }
        if (Exp >= MaxExponent) {
            return Infinity(Sign);
        }
        bool Tiny = false;
        if (Exp <= 0) {
            Sig = ShiftRightSticky(Sig, 1 - Exp);
            Exp = 0;
            Tiny = true;
        }
        auto High = static_cast<std::uint64_t>(Sig >> 64);
        const auto Low = static_cast<std::uint64_t>(Sig);
        if (Low > IntegerBit || (Low == IntegerBit && (High & 1) != 0)) {
            ++High;
            if (High == 0) {
                High = IntegerBit;
                if (++Exp >= MaxExponent) {
                    return Infinity(Sign);
                }
            }
        }
        if (Tiny) {
            // A denormal keeps exponent 0; one that rounded up to the integer bit is the smallest normal.
            return FromBits(Sign, (High & IntegerBit) != 0 ? 1 : 0, High);
        }
        return FromBits(Sign, static_cast<std::uint16_t>(Exp), High);
    }

    static constexpr SoftExtended FromMagnitude(bool Negative, std::uint64_t Magnitude)
    {
        if (Magnitude == 0) {
            return FromBits(Negative, 0, 0);
        }
        const int Shift = std::countl_zero(Magnitude);
        return FromBits(Negative, static_cast<std::uint16_t>(Bias + 63 - Shift), Magnitude << Shift);
    }

    static constexpr SoftExtended FromDouble(double Value)
    {
        const auto Bits = std::bit_cast<std::uint64_t>(Value);
        const bool Sign = (Bits >> 63) != 0;
        const auto Exp = static_cast<std::int32_t>((Bits >> 52) & 0x7FF);
        const std::uint64_t Fraction = Bits & 0xFFFFFFFFFFFFFu;
        if (Exp == 0x7FF) {
            // A signalling NaN arrives quiet, as the unit loads it.
            return Fraction == 0 ? Infinity(Sign)
                                 : FromBits(Sign, MaxExponent, IntegerBit | QuietBit | (Fraction << 11));
        }
        if (Exp == 0) {
            if (Fraction == 0) {
                return FromBits(Sign, 0, 0);
            }
            const int Shift = std::countl_zero(Fraction);
            return FromBits(Sign, static_cast<std::uint16_t>(Bias - 1023 + 1 + 11 - Shift), Fraction << Shift);
        }
        return FromBits(Sign, static_cast<std::uint16_t>(Exp - 1023 + Bias), IntegerBit | (Fraction << 11));
    }

    // Through a function that is no template: clang 19 does not instantiate FromFloating, defined further down, for a
    // constant expression that reaches it straight from the constructor ("undefined function").
    static constexpr SoftExtended FromLongDouble(long double Value)
    {
        return FromFloating(Value);
    }

    constexpr double ToDouble() const
    {
        const bool Sign = Negative();
        const std::uint64_t SignBit = Sign ? 0x8000000000000000u : 0;
        if (IsUnsupported()) {
            return std::bit_cast<double>(0xFFF8000000000000u);
        }
        if (Exponent() == MaxExponent) {
            if ((Significand << 1) == 0) {
                return std::bit_cast<double>(SignBit | 0x7FF0000000000000u);
            }
            // NaN: quiet, the significand's top bits kept.
            return std::bit_cast<double>(SignBit | 0x7FF8000000000000u | ((Significand << 1) >> 12));
        }
        if (Significand == 0) {
            return std::bit_cast<double>(SignBit);
        }
        const Parts P = Unpack();
        // Double's exponent and where its significand ends in ours: 11 bits below a normal, more below a denormal.
        std::int32_t Exp = P.Exp - Bias + 1023;
        int Drop = 11;
        if (Exp <= 0) {
            Drop += 1 - Exp;
            Exp = 0;
        }
        if (Drop > 64) {
            return std::bit_cast<double>(SignBit);
        }
        if (Exp >= 0x7FF) {
            return std::bit_cast<double>(SignBit | 0x7FF0000000000000u);
        }
        std::uint64_t Kept = Drop == 64 ? 0 : P.Sig >> Drop;
        const std::uint64_t Rest = P.Sig << (64 - Drop);  // Drop >= 11
        constexpr std::uint64_t Half = 0x8000000000000000u;
        if (Rest > Half || (Rest == Half && (Kept & 1) != 0)) {
            ++Kept;
        }
        // A carry out of the significand moves into the exponent field by itself (and to infinity at the top).
        std::uint64_t Bits = Exp == 0 ? Kept : ((static_cast<std::uint64_t>(Exp) << 52) + (Kept - (1ull << 52)));
        if (Bits >= 0x7FF0000000000000u) {
            Bits = 0x7FF0000000000000u;
        }
        return std::bit_cast<double>(SignBit | Bits);
    }

    // The value as an integer of Digits bits and a sign, rounded (to nearest, ties to even) or truncated; the
    // integer indefinite (the smallest value) where it does not fit or is no number.
    constexpr std::int64_t ToSigned(bool Nearest, int Digits) const
    {
        const std::int64_t Indefinite =
            Digits >= 63 ? std::numeric_limits<std::int64_t>::min() : -(std::int64_t{1} << Digits);
        if (Exponent() == MaxExponent || IsUnsupported()) {
            return Indefinite;
        }
        if (Significand == 0) {
            return 0;
        }
        const Parts P = Unpack();
        const std::int32_t Shift = Bias + 63 - P.Exp;  // value = Sig / 2^Shift
        std::uint64_t Magnitude = 0;
        if (Shift <= 0) {
            if (Shift < 0) {
                return Indefinite;
            }
            Magnitude = P.Sig;
        } else if (Shift > 64) {
            Magnitude = 0;
        } else {
            Magnitude = Shift == 64 ? 0 : P.Sig >> Shift;
            if (Nearest) {
                const std::uint64_t Rest = P.Sig << (64 - Shift);
                constexpr std::uint64_t Half = 0x8000000000000000u;
                if (Rest > Half || (Rest == Half && (Magnitude & 1) != 0)) {
                    ++Magnitude;
                }
            }
        }
        const std::uint64_t Limit = std::uint64_t{1} << Digits;  // Digits <= 63
        if (P.Sign ? Magnitude > Limit : Magnitude >= Limit) {
            return Indefinite;
        }
        return P.Sign ? static_cast<std::int64_t>(0 - Magnitude) : static_cast<std::int64_t>(Magnitude);
    }

    // The NaN that an operation with a NaN operand gives: the quiet form of the NaN operand, of two the one with the
    // larger significand (with equal significands the positive one); a refused encoding, the indefinite.
    static constexpr SoftExtended PropagateNan(SoftExtended A, SoftExtended B)
    {
        const bool NanA = A.IsNan() && !A.IsUnsupported();
        const bool NanB = B.IsNan() && !B.IsUnsupported();
        SoftExtended R = NanA ? A : B;
        if (NanA && NanB) {
            const bool QuietA = (A.Significand & QuietBit) != 0;
            const bool QuietB = (B.Significand & QuietBit) != 0;
            if (QuietA != QuietB) {
                R = QuietA ? A : B;
            } else if (A.Significand != B.Significand) {
                R = A.Significand > B.Significand ? A : B;
            } else {
                R = A.Negative() ? B : A;
            }
        }
        R.Significand |= QuietBit;
        return R;
    }
    static constexpr bool AnyNanOrUnsupported(SoftExtended A, SoftExtended B)
    {
        return A.IsNan() || B.IsNan() || A.IsUnsupported() || B.IsUnsupported();
    }
    // For operands of which one is a NaN or refused: a refused one gives the indefinite (even beside a NaN), else the
    // NaN propagates.
    static constexpr SoftExtended SpecialOperands(SoftExtended A, SoftExtended B)
    {
        if (A.IsUnsupported() || B.IsUnsupported()) {
            return Indefinite();
        }
        return PropagateNan(A, B);
    }

    // B arrives with its sign already turned for a subtraction; Turned gives back the operand as it came, which a
    // NaN result keeps.
    static constexpr SoftExtended AddSlow(SoftExtended A, SoftExtended B, bool Turned)
    {
        if (AnyNanOrUnsupported(A, B)) {
            return SpecialOperands(A, Turned ? -B : B);
        }
        if (A.IsInf() || B.IsInf()) {
            if (A.IsInf() && B.IsInf() && A.Negative() != B.Negative()) {
                return Indefinite();
            }
            return A.IsInf() ? Infinity(A.Negative()) : Infinity(B.Negative());
        }
        if (A.IsZeroValue() || B.IsZeroValue()) {
            if (A.IsZeroValue() && B.IsZeroValue()) {
                return FromBits(A.Negative() && B.Negative(), 0, 0);
            }
            // x + 0 is x, a denormal as it is (a pseudo-denormal normalised).
            const SoftExtended X = A.IsZeroValue() ? B : A;
            const Parts P = X.Unpack();
            return RoundPack(P.Sign, P.Exp, static_cast<U128>(P.Sig) << 64);
        }
        return AddFinite(A, B);
    }
    static constexpr SoftExtended AddFinite(SoftExtended A, SoftExtended B)
    {
        Parts X = A.Unpack();
        Parts Y = B.Unpack();
        if (X.Exp < Y.Exp || (X.Exp == Y.Exp && X.Sig < Y.Sig)) {
            const Parts T = X;
            X = Y;
            Y = T;
        }
        // Leading bits at 126, so that a carry has room; the smaller one's lost bits fold into a sticky bit.
        const U128 Large = static_cast<U128>(X.Sig) << 63;
        const U128 Small = ShiftRightSticky(static_cast<U128>(Y.Sig) << 63, X.Exp - Y.Exp);
        U128 Sum = 0;
        if (X.Sign == Y.Sign) {
            Sum = Large + Small;
        } else {
            Sum = Large - Small;
            if (Sum == 0) {
                return FromBits(false, 0, 0);
            }
        }
        const int Shift = LeadingZeros(Sum);
        return RoundPack(X.Sign, X.Exp + 1 - Shift, Sum << Shift);
    }
    // 1 where Kept followed by the fraction Rest rounds up to nearest, ties to even; else 0.
    static constexpr std::uint64_t RoundsUp(std::uint64_t Kept, std::uint64_t Rest)
    {
        return static_cast<std::uint64_t>(Rest > IntegerBit) | (static_cast<std::uint64_t>(Rest == IntegerBit) & Kept);
    }
    // Hi with its integer bit set and Fraction the bits below it (its lowest bit sticky), rounded to nearest, ties to
    // even; Exp is Hi's biased exponent. Results at the ends of the range take the general rounding.
    OEL_SOFT_INLINE static constexpr SoftExtended Pack(bool Sign, std::int32_t Exp, std::uint64_t Hi,
                                                       std::uint64_t Fraction)
    {
        if (static_cast<std::uint32_t>(Exp - 1) >= MaxExponent - 2) [[unlikely]] {
            return Settled(RoundPack(Sign, Exp, (static_cast<U128>(Hi) << 64) | Fraction));
        }
        // Without a branch: whether a result rounds up is as good as random.
        Hi += RoundsUp(Hi, Fraction);
        if (Hi == 0) [[unlikely]] {
            Hi = IntegerBit;
            ++Exp;
        }
        return FromBits(Sign, static_cast<std::uint16_t>(Exp), Hi);
    }

    // Two normal operands in 64-bit steps; only a difference that cancels completely takes AddFinite.
    OEL_SOFT_INLINE static constexpr SoftExtended AddNormal(SoftExtended A, SoftExtended B)
    {
        if (A.Exponent() < B.Exponent() || (A.Exponent() == B.Exponent() && A.Significand < B.Significand)) {
            const SoftExtended T = A;
            A = B;
            B = T;
        }
        // B's significand shifted into place, and what it lost as a 64-bit fraction: exact up to 63 places apart,
        // beyond that with a sticky lowest bit.
        const int Distance = A.Exponent() - B.Exponent();
        std::uint64_t Shifted = 0;
        std::uint64_t Lost = 0;
        if (Distance == 0) {
            Shifted = B.Significand;
        } else if (Distance < 64) {
            Shifted = B.Significand >> Distance;
            Lost = B.Significand << (64 - Distance);
        } else if (Distance == 64) {
            Lost = B.Significand;
        } else if (Distance < 128) {
            Lost = (B.Significand >> (Distance - 64)) | ((B.Significand << (128 - Distance)) != 0 ? 1 : 0);
        } else {
            Lost = 1;
        }
        const std::int32_t Exp = A.Exponent();
        if (A.Negative() == B.Negative()) {
            const std::uint64_t Sum = A.Significand + Shifted;
            if (Sum < A.Significand) {
                const std::uint64_t Fraction = ((Sum & 1) << 63) | (Lost >> 1) | (Lost & 1);
                return Pack(A.Negative(), Exp + 1, (Sum >> 1) | IntegerBit, Fraction);
            }
            return Pack(A.Negative(), Exp, Sum, Lost);
        }
        std::uint64_t Difference = A.Significand - Shifted - (Lost != 0 ? 1 : 0);
        std::uint64_t Fraction = 0 - Lost;
        if ((Difference & IntegerBit) != 0) {
            return Pack(A.Negative(), Exp, Difference, Fraction);
        }
        if (Difference == 0) {
            // Equal magnitudes cancel to +0, as a drop's forces at its terminal speed do every step.
            if (Lost == 0) {
                return FromBits(false, 0, 0);
            }
            return Settled(AddFinite(A, B));
        }
        // Cancellation: more than one place only where the operands are at most one place apart, and then the
        // fraction is exact.
        const int Shift = std::countl_zero(Difference);
        Difference = (Difference << Shift) | (Fraction >> (64 - Shift));
        Fraction <<= Shift;
        return Pack(A.Negative(), Exp - Shift, Difference, Fraction);
    }
    OEL_SOFT_INLINE static constexpr SoftExtended Add(SoftExtended A, SoftExtended B, bool Subtract)
    {
        if (Subtract) {
            B.SignExponent ^= 0x8000;
        }
        if (!A.IsNormal() || !B.IsNormal()) [[unlikely]] {
            // A zero beside a normal value, as a drop's zero acceleration beside its speed: the value itself.
            if (A.IsZeroValue() && B.IsNormal()) {
                return B;
            }
            if (B.IsZeroValue() && A.IsNormal()) {
                return A;
            }
            return Settled(AddSlow(A, B, Subtract));
        }
        return AddNormal(A, B);
    }

    // The 128-bit product of two 64-bit numbers: one instruction on 64-bit processors; on 32-bit ones (WebAssembly)
    // four 32-bit products, cheaper than the library call a 128-bit multiplication becomes there.
    OEL_SOFT_INLINE static constexpr void MultiplyWide(std::uint64_t X, std::uint64_t Y, std::uint64_t& High,
                                                       std::uint64_t& Low)
    {
#if (defined(__x86_64__) || defined(__aarch64__)) && !defined(OELTROPFEN_SOFT_PORTABLE)
        const U128 Product = static_cast<U128>(X) * Y;
        High = static_cast<std::uint64_t>(Product >> 64);
        Low = static_cast<std::uint64_t>(Product);
#else
        const std::uint64_t X1 = X >> 32, X0 = X & 0xFFFFFFFFu, Y1 = Y >> 32, Y0 = Y & 0xFFFFFFFFu;
        const std::uint64_t P00 = X0 * Y0, P01 = X0 * Y1, P10 = X1 * Y0, P11 = X1 * Y1;
        const std::uint64_t Middle = (P00 >> 32) + (P01 & 0xFFFFFFFFu) + (P10 & 0xFFFFFFFFu);
        Low = (Middle << 32) | (P00 & 0xFFFFFFFFu);
        High = P11 + (P01 >> 32) + (P10 >> 32) + (Middle >> 32);
#endif
    }
    // X * Y * 2^(Exp - Bias - 63) for significands with their integer bits set.
    OEL_SOFT_INLINE static constexpr SoftExtended MultiplySignificands(bool Sign, std::int32_t Exp, std::uint64_t X,
                                                                       std::uint64_t Y)
    {
        std::uint64_t High = 0;
        std::uint64_t Low = 0;
        MultiplyWide(X, Y, High, Low);
        // A product below 2 moves up one place; without a branch, since that is as good as random.
        const auto Below = static_cast<unsigned>((High >> 63) ^ 1);
        High = (High << Below) | ((Low >> 63) & Below);
        Low <<= Below;
        return Pack(Sign, Exp - static_cast<std::int32_t>(Below), High, Low);
    }
    static constexpr SoftExtended MultiplyFinite(SoftExtended A, SoftExtended B)
    {
        const Parts X = A.Unpack();
        const Parts Y = B.Unpack();
        return MultiplySignificands(X.Sign != Y.Sign, X.Exp + Y.Exp - Bias + 1, X.Sig, Y.Sig);
    }
    OEL_SOFT_INLINE static constexpr SoftExtended Multiply(SoftExtended A, SoftExtended B)
    {
        if (!A.IsNormal() || !B.IsNormal()) [[unlikely]] {
            const bool Sign = A.Negative() != B.Negative();
            if ((A.IsZeroValue() && B.IsNormal()) || (B.IsZeroValue() && A.IsNormal())) {
                return FromBits(Sign, 0, 0);
            }
            if (AnyNanOrUnsupported(A, B)) {
                return Settled(SpecialOperands(A, B));
            }
            if (A.IsInf() || B.IsInf()) {
                return A.IsZeroValue() || B.IsZeroValue() ? Indefinite() : Infinity(Sign);
            }
            if (A.IsZeroValue() || B.IsZeroValue()) {
                return FromBits(Sign, 0, 0);
            }
            return Settled(MultiplyFinite(A, B));
        }
        return MultiplySignificands(A.Negative() != B.Negative(), A.Exponent() + B.Exponent() - Bias + 1, A.Significand,
                                    B.Significand);
    }

    // (High * 2^64 + Low) / Divisor and its remainder, for a Divisor with its top bit set and High below it (so that
    // the quotient has 64 bits): the processor's divide where it has one this wide, else two 64-by-32-bit steps.
    OEL_SOFT_INLINE static constexpr std::uint64_t DivideWide(std::uint64_t High, std::uint64_t Low,
                                                              std::uint64_t Divisor, std::uint64_t& Remainder)
    {
#if defined(__x86_64__) && !defined(OELTROPFEN_SOFT_PORTABLE)
        if (!std::is_constant_evaluated()) {
            std::uint64_t Quotient = 0;
            asm("divq %4" : "=a"(Quotient), "=d"(Remainder) : "a"(Low), "d"(High), "rm"(Divisor) : "cc");
            return Quotient;
        }
#endif
        // Long division in base 2^32 with a normalised divisor: each digit estimated from the divisor's top half and
        // corrected at most twice.
        constexpr std::uint64_t Base = std::uint64_t{1} << 32;
        const std::uint64_t DivisorHigh = Divisor >> 32;
        const std::uint64_t DivisorLow = Divisor & 0xFFFFFFFFu;
        const std::uint64_t LowHigh = Low >> 32;
        const std::uint64_t LowLow = Low & 0xFFFFFFFFu;
        std::uint64_t Q1 = High / DivisorHigh;
        std::uint64_t Rest = High - Q1 * DivisorHigh;
        while (Q1 >= Base || Q1 * DivisorLow > ((Rest << 32) | LowHigh)) {
            --Q1;
            Rest += DivisorHigh;
            if (Rest >= Base) {
                break;
            }
        }
        const std::uint64_t Middle = (High << 32) + LowHigh - Q1 * Divisor;
        std::uint64_t Q0 = Middle / DivisorHigh;
        Rest = Middle - Q0 * DivisorHigh;
        while (Q0 >= Base || Q0 * DivisorLow > ((Rest << 32) | LowLow)) {
            --Q0;
            Rest += DivisorHigh;
            if (Rest >= Base) {
                break;
            }
        }
        Remainder = (Middle << 32) + LowLow - Q0 * Divisor;
        return (Q1 << 32) + Q0;
    }
    // floor((2^128 - 1) / Y) - 2^64 for a Y with its top bit set: never 0, since Y < 2^64.
    static constexpr std::uint64_t ReciprocalOf(std::uint64_t Y)
    {
        std::uint64_t Rest = 0;
        return DivideWide(~Y, ~std::uint64_t{0}, Y, Rest);
    }
    // High * 2^64 / Divisor and its remainder as DivideWide gives them, for High below Divisor, through Reciprocal =
    // ReciprocalOf(Divisor): two multiplications and at most two corrections instead of two divisions (Moeller and
    // Granlund, "Improved division by invariant integers", 2011, with a zero low word).
    OEL_SOFT_INLINE static constexpr std::uint64_t DivideWideBy(std::uint64_t High, std::uint64_t Divisor,
                                                                std::uint64_t Reciprocal, std::uint64_t& Remainder)
    {
        std::uint64_t Quotient = 0;
        std::uint64_t Low = 0;
        MultiplyWide(Reciprocal, High, Quotient, Low);
        Quotient += High + 1;
        std::uint64_t Rest = 0 - Quotient * Divisor;
        if (Rest > Low) {
            --Quotient;
            Rest += Divisor;
        }
        if (Rest >= Divisor) [[unlikely]] {
            ++Quotient;
            Rest -= Divisor;
        }
        Remainder = Rest;
        return Quotient;
    }
    // X / Y * 2^(Exp - Bias) for significands with their integer bits set; Reciprocal is ReciprocalOf(Y) or 0 for
    // none.
    OEL_SOFT_INLINE static constexpr SoftExtended DivideSignificands(bool Sign, std::int32_t Exp, std::uint64_t X,
                                                                     std::uint64_t Y, std::uint64_t Reciprocal = 0)
    {
        // A quotient in [1, 2) is its leading one and the 64 bits of (X - Y) / Y; one in [1/2, 1) is the 64 bits of
        // X / Y and a round bit from the remainder. Which one is as good as random, so both are selected, not branched.
        const bool Large = X >= Y;
        std::uint64_t Remainder = 0;
        const std::uint64_t Q = Reciprocal != 0 ? DivideWideBy(Large ? X - Y : X, Y, Reciprocal, Remainder)
                                                : DivideWide(Large ? X - Y : X, 0, Y, Remainder);
        const bool Half = Remainder >= Y - Remainder;
        const std::uint64_t Past = Half ? Remainder - (Y - Remainder) : Remainder;
        const std::uint64_t LargeFraction = (Q << 63) | static_cast<std::uint64_t>(Remainder != 0);
        const std::uint64_t SmallFraction = (Half ? IntegerBit : 0) | static_cast<std::uint64_t>(Past != 0);
        return Pack(Sign, Large ? Exp : Exp - 1, Large ? IntegerBit | (Q >> 1) : Q,
                    Large ? LargeFraction : SmallFraction);
    }
    // Finite nonzero operands, denormals among them.
    static constexpr SoftExtended DivideFinite(SoftExtended A, SoftExtended B)
    {
        const Parts X = A.Unpack();
        const Parts Y = B.Unpack();
        return DivideSignificands(X.Sign != Y.Sign, X.Exp - Y.Exp + Bias, X.Sig, Y.Sig);
    }
    OEL_SOFT_INLINE static constexpr SoftExtended Divide(SoftExtended A, SoftExtended B)
    {
        if (!A.IsNormal() || !B.IsNormal()) [[unlikely]] {
            const bool Sign = A.Negative() != B.Negative();
            if (A.IsZeroValue() && B.IsNormal()) {
                return FromBits(Sign, 0, 0);
            }
            if (AnyNanOrUnsupported(A, B)) {
                return Settled(SpecialOperands(A, B));
            }
            if (A.IsInf()) {
                return B.IsInf() ? Indefinite() : Infinity(Sign);
            }
            if (B.IsInf()) {
                return FromBits(Sign, 0, 0);
            }
            if (B.IsZeroValue()) {
                return A.IsZeroValue() ? Indefinite() : Infinity(Sign);
            }
            if (A.IsZeroValue()) {
                return FromBits(Sign, 0, 0);
            }
            return Settled(DivideFinite(A, B));
        }
        return DivideSignificands(A.Negative() != B.Negative(), A.Exponent() - B.Exponent() + Bias, A.Significand,
                                  B.Significand);
    }

    OEL_SOFT_INLINE static constexpr Order Compare(SoftExtended A, SoftExtended B)
    {
        if (A.IsNormal() && B.IsNormal()) [[likely]] {
            if (A.Negative() != B.Negative()) {
                return A.Negative() ? Order::Less : Order::Greater;
            }
            if (A.SignExponent == B.SignExponent && A.Significand == B.Significand) {
                return Order::Equal;
            }
            const bool SmallerA =
                A.Exponent() != B.Exponent() ? A.Exponent() < B.Exponent() : A.Significand < B.Significand;
            return SmallerA != A.Negative() ? Order::Less : Order::Greater;
        }
        if (AnyNanOrUnsupported(A, B)) {
            return Order::Unordered;
        }
        // Zeros of either sign are equal; otherwise by sign, then by magnitude with denormals normalised.
        const auto Key = [](SoftExtended X) -> U128 {
            if (X.IsZeroValue()) {
                return 0;
            }
            if (X.IsInf()) {
                return ~static_cast<U128>(0);
            }
            const Parts P = X.Unpack();
            return (static_cast<U128>(static_cast<std::uint32_t>(P.Exp + 64)) << 64) | P.Sig;
        };
        const U128 KeyA = Key(A);
        const U128 KeyB = Key(B);
        if (KeyA == 0 && KeyB == 0) {
            return Order::Equal;
        }
        const bool NegA = A.Negative() && KeyA != 0;
        const bool NegB = B.Negative() && KeyB != 0;
        if (NegA != NegB) {
            return NegA ? Order::Less : Order::Greater;
        }
        if (KeyA == KeyB) {
            return Order::Equal;
        }
        return (KeyA < KeyB) != NegA ? Order::Less : Order::Greater;
    }
};

// A divisor used again and again, with what dividing by it needs made once.
struct SoftDivisor {
    SoftExtended Value;
    std::uint64_t Reciprocal;

    SoftDivisor() = default;
    constexpr SoftDivisor(SoftExtended B)  // NOLINT(google-explicit-constructor)
        : Value(B), Reciprocal(SoftExtended::DivisionReciprocal(B))
    {
    }
    constexpr operator SoftExtended() const  // NOLINT(google-explicit-constructor)
    {
        return Value;
    }
};
OEL_SOFT_INLINE constexpr SoftExtended operator/(SoftExtended A, const SoftDivisor& B)
{
    return SoftExtended::DivideBy(A, B.Value, B.Reciprocal);
}

constexpr SoftExtended SoftExtended::Truncated() const
{
    if (Exponent() == MaxExponent || IsUnsupported()) {
        return IsNan() && !IsUnsupported() ? PropagateNan(*this, *this) : (IsInf() ? *this : Indefinite());
    }
    if (Significand == 0) {
        return *this;
    }
    const Parts P = Unpack();
    const std::int32_t Fraction = Bias + 63 - P.Exp;  // bits below the point
    if (Fraction <= 0) {
        return RoundPack(P.Sign, P.Exp, static_cast<U128>(P.Sig) << 64);
    }
    if (Fraction >= 64) {
        return FromBits(P.Sign, 0, 0);
    }
    const std::uint64_t Whole = P.Sig & ~((std::uint64_t{1} << Fraction) - 1);
    return FromBits(P.Sign, static_cast<std::uint16_t>(P.Exp), Whole);
}

inline SoftExtended::operator long double() const
{
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        long double Value = 0;
        std::memcpy(&Value, this, 10);
        return Value;
    } else {
        // A wider long double (binary128) holds every value exactly; a NaN keeps its sign, not its payload.
        const long double Sign = Negative() ? -1.0L : 1.0L;
        if (IsUnsupported() || IsNan()) {
            return std::copysign(std::numeric_limits<long double>::quiet_NaN(), Sign);
        }
        if (IsInf()) {
            return Sign * std::numeric_limits<long double>::infinity();
        }
        const int Exp = Exponent() == 0 ? 1 : Exponent();
        return Sign * std::ldexp(static_cast<long double>(Significand), Exp - Bias - 63);
    }
}

inline SoftExtended Sqrt(SoftExtended X)
{
    using U128 = SoftExtended::U128;
    if (!X.IsNormal()) [[unlikely]] {
        if (X.IsUnsupported()) {
            return SoftExtended::Indefinite();
        }
        if (X.IsNan()) {
            return SoftExtended::PropagateNan(X, X);
        }
        if (X.IsZeroValue()) {
            return X;
        }
        if (X.Negative()) {
            return SoftExtended::Indefinite();
        }
        if (X.IsInf()) {
            return X;
        }
    } else if (X.Negative()) {
        return SoftExtended::Indefinite();
    }
    const SoftExtended::Parts P = X.Unpack();
    // Radicand = Sig * 2^Shift with an even power left over: its integer root has exactly 64 bits.
    const std::int32_t Unbiased = P.Exp - SoftExtended::Bias;
    const int Shift = (Unbiased & 1) != 0 ? 64 : 63;
    const U128 Radicand = static_cast<U128>(P.Sig) << Shift;
    // A double's root is within 2^12 of the integer root. Raised past it, a Newton step needs only a 64-bit quotient
    // (Radicand / Root < Root) and leaves floor or floor + 1.
    const double Estimate = std::sqrt(static_cast<double>(Radicand)) + 0x1p13;
    std::uint64_t Root = Estimate >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(Estimate);
    // Only a radicand just below 2^128 can reach the clamped estimate; its root is then that estimate already.
    const auto High = static_cast<std::uint64_t>(Radicand >> 64);
    if (High < Root) {
        std::uint64_t Rest = 0;
        const std::uint64_t Quotient = SoftExtended::DivideWide(High, static_cast<std::uint64_t>(Radicand), Root, Rest);
        Root = (Root >> 1) + (Quotient >> 1) + (Root & Quotient & 1);
    }
    while (static_cast<U128>(Root) * Root > Radicand) {
        --Root;
    }
    while (Root != ~std::uint64_t{0} && static_cast<U128>(Root + 1) * (Root + 1) <= Radicand) {
        ++Root;
    }
    // The exact root lies above Root + 1/2 exactly when Radicand - Root^2 > Root; it can never lie on the half.
    const U128 Remainder = Radicand - static_cast<U128>(Root) * Root;
    if (Remainder > Root) {
        ++Root;
    }
    const std::int32_t Exp = (Unbiased - 63 - Shift) / 2 + 63 + SoftExtended::Bias;
    return SoftExtended::FromBits(false, static_cast<std::uint16_t>(Exp), Root);
}

template <>
class std::numeric_limits<SoftExtended> {
public:
    static constexpr bool is_specialized = true;
    static constexpr bool is_signed = true;
    static constexpr bool is_integer = false;
    static constexpr bool is_exact = false;
    static constexpr bool has_infinity = true;
    static constexpr bool has_quiet_NaN = true;
    static constexpr bool is_iec559 = true;
    static constexpr int radix = 2;
    static constexpr int digits = 64;
    static constexpr int digits10 = 18;
    static constexpr int max_digits10 = 21;
    static constexpr int min_exponent = -16381;
    static constexpr int max_exponent = 16384;
    static constexpr float_round_style round_style = round_to_nearest;
    static constexpr SoftExtended min() { return SoftExtended::FromBits(false, 1, SoftExtended::IntegerBit); }
    static constexpr SoftExtended max() { return SoftExtended::FromBits(false, 0x7FFE, ~std::uint64_t{0}); }
    static constexpr SoftExtended lowest() { return -max(); }
    static constexpr SoftExtended epsilon()
    {
        return SoftExtended::FromBits(false, SoftExtended::Bias - 63, SoftExtended::IntegerBit);
    }
    static constexpr SoftExtended denorm_min() { return SoftExtended::FromBits(false, 0, 1); }
    static constexpr SoftExtended infinity() { return SoftExtended::Infinity(false); }
    static constexpr SoftExtended quiet_NaN()
    {
        return SoftExtended::FromBits(false, SoftExtended::MaxExponent,
                                      SoftExtended::IntegerBit | SoftExtended::QuietBit);
    }
};
