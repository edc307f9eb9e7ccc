// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExactDecimal.h"

#include <cstddef>
#include <vector>

namespace {

// Digits of an exact value: Digits (no leading zeros, "0" for zero) with the last Fraction of them after the point.
struct ExactDigits {
    std::string Digits;
    int Fraction = 0;
};

constexpr std::uint64_t LimbBase = 1000000000;

// Limbs in base 10^9, lowest first, each multiplied by Factor (< 2^32) Times times.
void MultiplyRepeatedly(std::vector<std::uint64_t>& Limbs, std::uint64_t Factor, int Times)
{
    for (int I = 0; I < Times; ++I) {
        std::uint64_t Carry = 0;
        for (std::uint64_t& Limb : Limbs) {
            const std::uint64_t Product = Limb * Factor + Carry;
            Limb = Product % LimbBase;
            Carry = Product / LimbBase;
        }
        while (Carry != 0) {
            Limbs.push_back(Carry % LimbBase);
            Carry /= LimbBase;
        }
    }
}

// Significand * 2^Exponent written out exactly: times 2^Exponent, or times 5^-Exponent with -Exponent digits after
// the point.
ExactDigits Exact(std::uint64_t Significand, int Exponent)
{
    std::vector<std::uint64_t> Limbs;
    for (std::uint64_t Rest = Significand; Rest != 0; Rest /= LimbBase) {
        Limbs.push_back(Rest % LimbBase);
    }
    ExactDigits Out;
    if (Limbs.empty()) {
        Out.Digits = "0";
        return Out;
    }
    if (Exponent > 0) {
        // 2^29 and 5^13 keep Limb * Factor + Carry within 64 bits.
        MultiplyRepeatedly(Limbs, std::uint64_t{1} << 29, Exponent / 29);
        MultiplyRepeatedly(Limbs, std::uint64_t{1} << (Exponent % 29), 1);
    } else if (Exponent < 0) {
        MultiplyRepeatedly(Limbs, 1220703125, -Exponent / 13);
        std::uint64_t Rest = 1;
        for (int I = 0; I < -Exponent % 13; ++I) {
            Rest *= 5;
        }
        MultiplyRepeatedly(Limbs, Rest, 1);
        Out.Fraction = -Exponent;
    }
    Out.Digits = std::to_string(Limbs.back());
    for (std::size_t I = Limbs.size() - 1; I-- > 0;) {
        const std::string Limb = std::to_string(Limbs[I]);
        Out.Digits.append(9 - Limb.size(), '0');
        Out.Digits += Limb;
    }
    return Out;
}

// Keeps the first Keep digits, rounded to nearest with ties to even by everything after them; true when a carry ran
// out of the first digit (the kept digits are then "1000…", one longer).
bool RoundTo(std::string& Digits, std::size_t Keep)
{
    if (Keep >= Digits.size()) {
        Digits.append(Keep - Digits.size(), '0');
        return false;
    }
    const char First = Digits[Keep];
    const bool Beyond = Digits.find_first_not_of('0', Keep + 1) != std::string::npos;
    const bool Odd = Keep > 0 && (Digits[Keep - 1] - '0') % 2 != 0;
    const bool Up = First > '5' || (First == '5' && (Beyond || Odd));
    Digits.resize(Keep);
    if (!Up) {
        return false;
    }
    for (std::size_t I = Keep; I-- > 0;) {
        if (Digits[I] != '9') {
            ++Digits[I];
            return false;
        }
        Digits[I] = '0';
    }
    Digits.insert(Digits.begin(), '1');
    return true;
}

}  // namespace

std::string ScientificText(bool Negative, std::uint64_t Significand, int Exponent, int Precision)
{
    ExactDigits Value = Exact(Significand, Exponent);
    int Decimal = static_cast<int>(Value.Digits.size()) - 1 - Value.Fraction;
    if (Significand == 0) {
        Decimal = 0;
    }
    if (RoundTo(Value.Digits, static_cast<std::size_t>(Precision) + 1)) {
        Value.Digits.pop_back();
        ++Decimal;
    }
    std::string Out = Negative ? "-" : "";
    Out += Value.Digits[0];
    if (Precision > 0) {
        Out += '.';
        Out.append(Value.Digits, 1, std::string::npos);
    }
    Out += Decimal < 0 ? "e-" : "e+";
    const std::string Power = std::to_string(Decimal < 0 ? -Decimal : Decimal);
    if (Power.size() < 2) {
        Out += '0';
    }
    return Out + Power;
}

std::string FixedText(bool Negative, std::uint64_t Significand, int Exponent, int Decimals)
{
    ExactDigits Value = Exact(Significand, Exponent);
    // Digits before the point, and how many digits are kept in all.
    const int Whole = static_cast<int>(Value.Digits.size()) - Value.Fraction;
    const int Keep = Whole + Decimals;
    std::string Digits;
    if (Keep < 0) {
        Digits = "";
    } else {
        Digits = Value.Digits;
        RoundTo(Digits, static_cast<std::size_t>(Keep));
    }
    // Written with Decimals digits after the point and at least one before it.
    if (static_cast<int>(Digits.size()) < Decimals + 1) {
        Digits.insert(0, static_cast<std::size_t>(Decimals + 1) - Digits.size(), '0');
    }
    const std::size_t Point = Digits.size() - static_cast<std::size_t>(Decimals);
    const std::size_t Lead = Digits.find_first_not_of('0');
    const std::size_t Start = Lead == std::string::npos || Lead >= Point ? Point - 1 : Lead;
    std::string Out = Negative ? "-" : "";
    Out.append(Digits, Start, Point - Start);
    if (Decimals > 0) {
        Out += '.';
        Out.append(Digits, Point, std::string::npos);
    }
    return Out;
}
