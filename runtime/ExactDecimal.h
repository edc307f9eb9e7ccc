// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The decimal text of a binary real Sign * Significand * 2^Exponent, exact before it is rounded once to the digits
// asked for (to nearest, ties to even), in the two forms of std::to_chars: scientific ("1.25e-07") and fixed
// ("-0.250"). For platforms whose library cannot print the extended type exactly. Pure C++.

#include <cstdint>
#include <string>

// Precision digits after the point, an exponent of at least two digits.
std::string ScientificText(bool Negative, std::uint64_t Significand, int Exponent, int Precision);
// Decimals digits after the point (none, and no point, for 0).
std::string FixedText(bool Negative, std::uint64_t Significand, int Exponent, int Decimals);
