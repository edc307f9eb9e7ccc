// SPDX-License-Identifier: GPL-3.0-or-later
#include "Runtime.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#endif

#include "ExactDecimal.h"

std::uint32_t RandSeed = 0;
char DecimalSeparator = '.';

#ifdef __EMSCRIPTEN__
// The browser's C library knows no locales; the browser's language is the user's regional setting there. 0 where
// the separator is not a single ASCII character. (JavaScript, which clang-format would take for C++.)
// clang-format off
EM_JS(int, BrowserDecimalSeparator, (), {
    const language = typeof navigator !== "undefined" ? navigator.language : undefined;
    try {
        const part = new Intl.NumberFormat(language).formatToParts(1.5).find(p => p.type === "decimal");
        return part && part.value.length === 1 && part.value.charCodeAt(0) < 0x80 ? part.value.charCodeAt(0) : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on
#endif

#if defined(__i386__) || defined(__x86_64__)
std::uint16_t X87ControlWord()
{
    std::uint16_t Word = 0;
    asm volatile("fnstcw %0" : "=m"(Word));
    return Word;
}

void UseExtendedPrecision()
{
    constexpr std::uint16_t PrecisionAndRounding = 0x0F00;
    constexpr std::uint16_t Significand64Nearest = 0x0300;
    const std::uint16_t Word = X87ControlWord();
    const std::uint16_t Wanted = static_cast<std::uint16_t>((Word & ~PrecisionAndRounding) | Significand64Nearest);
    if (Word != Wanted) {
        asm volatile("fldcw %0" : : "m"(Wanted));
    }
}
#else
void UseExtendedPrecision()
{
}
#endif

Extended Int(Extended X)
{
#ifdef OELTROPFEN_SOFT_EXTENDED
    return X.Truncated();
#else
    return truncl(X);
#endif
}

std::int32_t Random(std::int32_t N)
{
    RandSeed = RandSeed * 134775813u + 1u;
    // An empty range has no value to draw; the seed still advances so the sequence stays in step.
    if (N <= 0) {
        return 0;
    }
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint64_t>(N)) >> 32);
}

std::optional<std::uint32_t> ParseSeed(std::string_view Text)
{
    std::uint32_t Seed = 0;
    const char* End = Text.data() + Text.size();
    // from_chars takes no sign, space or prefix; an empty text or trailing characters make no seed.
    const auto [Stop, Error] = std::from_chars(Text.data(), End, Seed);
    if (Text.empty() || Error != std::errc() || Stop != End) {
        return std::nullopt;
    }
    return Seed;
}

void Randomize()
{
    if (const char* Fixed = std::getenv("OELTROPFEN_SEED")) {
        if (const auto Seed = ParseSeed(Fixed)) {
            RandSeed = *Seed;
            return;
        }
    }
    const auto Ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    RandSeed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(Ticks));
}

void InitDecimalSeparator()
{
    DecimalSeparator = '.';
#ifdef _WIN32
    // The user's regional settings, as the control panel sets them.
    wchar_t Separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, Separator, 8) == 2 && Separator[0] < 0x80)
        DecimalSeparator = static_cast<char>(Separator[0]);
#elif defined(__EMSCRIPTEN__)
    if (const int Separator = BrowserDecimalSeparator(); Separator != 0) {
        DecimalSeparator = static_cast<char>(Separator);
    }
#else
    // A private locale object leaves the process-wide locale alone; "" applies LC_ALL, LC_NUMERIC, LANG in turn.
    locale_t Numeric = newlocale(LC_NUMERIC_MASK, "", nullptr);
    if (Numeric == nullptr) {
        return;
    }
    const char* Radix = nl_langinfo_l(RADIXCHAR, Numeric);
    if (Radix != nullptr && Radix[0] != '\0' && Radix[1] == '\0' && static_cast<unsigned char>(Radix[0]) < 0x80) {
        DecimalSeparator = Radix[0];
    }
    freelocale(Numeric);
#endif
}

// A browser has no locale environment: the page's program is UTF-8 throughout.
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
namespace {

bool IsUtf8(const char* Codeset)
{
    return strcasecmp(Codeset, "UTF-8") == 0 || strcasecmp(Codeset, "utf8") == 0;
}

bool LocaleInstalled(int Mask, const std::string& Name)
{
    locale_t Locale = newlocale(Mask, Name.c_str(), nullptr);
    if (Locale == nullptr) {
        return false;
    }
    freelocale(Locale);
    return true;
}

// What setlocale(Category, "") reads: LC_ALL, then the category's own variable, then LANG; empty ones count as unset.
std::string RequestedLocale(const char* Variable)
{
    for (const char* Name : {"LC_ALL", Variable, "LANG"}) {
        const char* Value = std::getenv(Name);
        if (Value != nullptr && *Value != '\0') {
            return Value;
        }
    }
    return "C";
}

}  // namespace
#endif

void UseUtf8CharacterType()
{
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    if (locale_t Requested = newlocale(LC_ALL_MASK, "", nullptr)) {
        const bool Utf8 = IsUtf8(nl_langinfo_l(CODESET, Requested));
        freelocale(Requested);
        if (Utf8) {
            return;
        }
    }
    struct Category {
        int Mask;
        const char* Variable;
    };
    static constexpr Category Others[] = {
        {LC_NUMERIC_MASK, "LC_NUMERIC"},
        {LC_TIME_MASK, "LC_TIME"},
        {LC_COLLATE_MASK, "LC_COLLATE"},
        {LC_MONETARY_MASK, "LC_MONETARY"},
        {LC_MESSAGES_MASK, "LC_MESSAGES"},
        {LC_PAPER_MASK, "LC_PAPER"},
        {LC_NAME_MASK, "LC_NAME"},
        {LC_ADDRESS_MASK, "LC_ADDRESS"},
        {LC_TELEPHONE_MASK, "LC_TELEPHONE"},
        {LC_MEASUREMENT_MASK, "LC_MEASUREMENT"},
        {LC_IDENTIFICATION_MASK, "LC_IDENTIFICATION"},
    };
    const std::string Type = RequestedLocale("LC_CTYPE");
    const std::string Language = Type.substr(0, Type.find_first_of(".@"));
    std::string Utf8Type = Language + ".UTF-8";
    if (Language == "C" || Language == "POSIX" || !LocaleInstalled(LC_CTYPE_MASK, Utf8Type)) {
        Utf8Type = "C.UTF-8";
    }
    if (!LocaleInstalled(LC_CTYPE_MASK, Utf8Type)) {
        return;
    }
    // Read every category before LC_ALL goes; one that is not installed is C, as the C library would make it
    // when that category is set alone.
    std::string Values[std::size(Others)];
    for (std::size_t I = 0; I < std::size(Others); ++I) {
        Values[I] = RequestedLocale(Others[I].Variable);
        if (!LocaleInstalled(Others[I].Mask, Values[I])) {
            Values[I] = "C";
        }
    }
    unsetenv("LC_ALL");
    for (std::size_t I = 0; I < std::size(Others); ++I) {
        setenv(Others[I].Variable, Values[I].c_str(), 1);
    }
    setenv("LC_CTYPE", Utf8Type.c_str(), 1);
#endif
}

namespace {

constexpr int GeneralDigits = 15;

std::string NonFinite(Extended Value)
{
    if (IsNan(Value)) {
        return "NAN";
    }
    return Value < 0 ? "-INF" : "INF";
}

#ifdef OELTROPFEN_SOFT_EXTENDED
// The value's sign, significand and power of two, for the exact decimal texts.
struct Binary {
    bool Negative;
    std::uint64_t Significand;
    int Exponent;
};
Binary Decompose(Extended Value)
{
    const int Biased = Value.Exponent() == 0 ? 1 : Value.Exponent();
    return {Value.Negative(), Value.Significand, Biased - SoftExtended::Bias - 63};
}
#endif

// std::to_chars's texts of a finite value; the library's own where it prints the extended type exactly.
std::string ScientificChars(Extended Value, int Precision)
{
#ifdef OELTROPFEN_SOFT_EXTENDED
    const Binary B = Decompose(Value);
    return ScientificText(B.Negative, B.Significand, B.Exponent, Precision);
#else
    char Buf[64];
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::scientific, Precision);
    return Res.ec == std::errc() ? std::string(Buf, Res.ptr) : std::string();
#endif
}
// Empty where the text would be longer than 127 characters.
std::string FixedChars(Extended Value, int Digits)
{
    constexpr std::size_t Longest = 127;
#ifdef OELTROPFEN_SOFT_EXTENDED
    const Binary B = Decompose(Value);
    std::string Text = FixedText(B.Negative, B.Significand, B.Exponent, Digits);
    return Text.size() <= Longest ? Text : std::string();
#else
    char Buf[Longest + 1];
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::fixed, Digits);
    return Res.ec == std::errc() ? std::string(Buf, Res.ptr) : std::string();
#endif
}

std::string Localised(std::string Text)
{
    for (char& C : Text) {
        if (C == '.') {
            C = DecimalSeparator;
        }
    }
    return Text;
}

}  // namespace

std::string FloatToStr(Extended Value)
{
    if (!IsFinite(Value)) {
        return NonFinite(Value);
    }
    if (Value == 0) {
        return "0";
    }

    // Round once to 15 significant digits; the decimal exponent of that rounded value picks the notation.
    const std::string Sci = ScientificChars(Value, GeneralDigits - 1);
    if (Sci.empty()) {
        return "0";
    }

    const bool Negative = Sci[0] == '-';
    const std::size_t MantStart = Negative ? 1 : 0;
    const std::size_t EPos = Sci.find('e');
    std::string Digits;
    for (std::size_t I = MantStart; I < EPos; ++I) {
        if (Sci[I] != '.') {
            Digits += Sci[I];
        }
    }
    const int Exponent = std::atoi(Sci.c_str() + EPos + 1);
    while (Digits.size() > 1 && Digits.back() == '0') {
        Digits.pop_back();
    }

    std::string Out = Negative ? "-" : "";
    if (Exponent >= -4 && Exponent < GeneralDigits) {
        if (Exponent < 0) {
            Out += "0.";
            Out.append(static_cast<std::size_t>(-Exponent - 1), '0');
            Out += Digits;
        } else {
            const std::size_t IntLen = static_cast<std::size_t>(Exponent) + 1;
            if (Digits.size() <= IntLen) {
                Out += Digits;
                Out.append(IntLen - Digits.size(), '0');
            } else {
                Out += Digits.substr(0, IntLen);
                Out += '.';
                Out += Digits.substr(IntLen);
            }
        }
    } else {
        Out += Digits[0];
        if (Digits.size() > 1) {
            Out += '.';
            Out += Digits.substr(1);
        }
        Out += 'E';
        Out += std::to_string(Exponent);
    }
    return Localised(Out);
}

std::string FloatToStrF(Extended Value, TFloatFormat Format, int Precision, int Digits)
{
    if (Format == ffGeneral || !IsFinite(Value)) {
        return FloatToStr(Value);
    }
    if (Digits < 0) {
        Digits = 0;
    }
    if (Digits > 18) {
        Digits = 18;
    }

    std::string Text = FixedChars(Value, Digits);
    // Values too long for the buffer have far more digits before the point than any precision allows.
    if (Text.empty()) {
        return FloatToStr(Value);
    }

    const bool Negative = Text[0] == '-';
    const std::size_t Point = Text.find('.');
    const std::size_t IntDigits = (Point == std::string::npos ? Text.size() : Point) - (Negative ? 1 : 0);
    if (static_cast<int>(IntDigits) > Precision) {
        return FloatToStr(Value);
    }
    // A value that rounds to zero shows no sign.
    if (Negative && Text.find_first_of("123456789") == std::string::npos) {
        Text.erase(0, 1);
    }
    return Localised(Text);
}
