// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CaseName.h"
#include "Runtime.h"

namespace {

// Sets DecimalSeparator for one test and puts the previous one back.
class SeparatorScope {
public:
    // The initializer runs before the body, so the old separator is saved before it is
    // overwritten.
    explicit SeparatorScope(char Separator) : FSaved(DecimalSeparator) { DecimalSeparator = Separator; }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so the global
    // does not leak into the next test.
    ~SeparatorScope() { DecimalSeparator = FSaved; }

private:
    char FSaved;
};

struct TextCase {
    const char* Name;
    Extended Value;
    const char* Expected;
};

}  // namespace

TEST(FloatToStr, GeneralFormat)
{
    SeparatorScope Scope('.');
    // Rounding to fifteen significant digits comes first and the notation is chosen from the
    // result. 0.0000999999999999999999 rounds to 0.0001 and stays fixed, while 0.00001 becomes
    // 1E-5. At the upper end 999999999999999.9 rounds up to a sixteenth digit and becomes 1E15.
    const TextCase Cases[] = {
        {"whole_voltage", 95.0L, "95"},
        {"zero", 0.0L, "0"},
        {"negative_zero", -0.0L, "0"},
        {"top_voltage", 500.0L, "500"},
        {"speed_factor_tenth", 1.0L / 10.0L, "0.1"},
        {"speed_factor_six", 60.0L / 10.0L, "6"},
        {"fraction", 84.19L, "84.19"},
        {"negative_fraction", -2.5L, "-2.5"},
        {"fifteen_significant_digits", 1.0L / 3.0L, "0.333333333333333"},
        {"rounded_to_fifteen_digits", 2.0L / 3.0L, "0.666666666666667"},
        {"smallest_fixed", 0.0001L, "0.0001"},
        {"rounds_up_into_fixed", 0.0000999999999999999999L, "0.0001"},
        {"below_fixed_range", 0.00001L, "1E-5"},
        {"scientific_with_fraction", 0.000015L, "1.5E-5"},
        {"time_step", 2.7e-6L, "2.7E-6"},
        {"elementary_charge", 1.602176462e-19L, "1.602176462E-19"},
        {"negative_scientific", -3.25e-7L, "-3.25E-7"},
        {"fifteen_digits_before_point", 999999999999999.0L, "999999999999999"},
        {"sixteen_digits_before_point", 1e15L, "1E15"},
        {"rounds_up_to_sixteen_digits", 999999999999999.9L, "1E15"},
        {"large", 1e20L, "1E20"},
        {"large_with_fraction", 1.25e20L, "1.25E20"},
        {"digits_beyond_fifteen_rounded", 123456789012345.6L, "123456789012346"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FloatToStr(C.Value), C.Expected) << C.Name;
}

TEST(FloatToStr, UsesTheDecimalSeparator)
{
    // The separator must appear in both notations, but nowhere in whole numbers: 1234567 gets no
    // grouping marks.
    SeparatorScope Scope(',');
    EXPECT_EQ(FloatToStr(84.19L), "84,19");
    EXPECT_EQ(FloatToStr(0.000015L), "1,5E-5");
    EXPECT_EQ(FloatToStr(95.0L), "95");
    EXPECT_EQ(FloatToStr(1234567.0L), "1234567");
}

TEST(FloatToStrF, FixedWithTwoDecimals)
{
    SeparatorScope Scope('.');
    // The 6 limits the digits before the point after rounding to two decimals. 999999.994 becomes
    // 999999.99 and fits; 999999.996 would become 1000000.00, seven digits, so the general format
    // prints the unrounded value instead.
    const TextCase Cases[] = {
        {"fall_time", 2.3456L, "2.35"},
        {"rounds_up_across_the_point", 12.349L, "12.35"},
        {"rounds_down", 12.344L, "12.34"},
        {"zero", 0.0L, "0.00"},
        {"tiny_positive_is_zero", 0.004L, "0.00"},
        {"tiny_negative_shows_no_sign", -0.004L, "0.00"},
        {"whole", 5.0L, "5.00"},
        {"leading_zero_kept", 0.5L, "0.50"},
        {"negative", -3.14159L, "-3.14"},
        {"carry_into_new_digit", 9.999L, "10.00"},
        {"six_digits_before_point", 999999.994L, "999999.99"},
        {"seven_digits_switch_to_general", 1234567.891L, "1234567.891"},
        {"rounding_to_seven_digits_switches", 999999.996L, "999999.996"},
        {"huge_switches_to_scientific", 1e20L, "1E20"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FloatToStrF(C.Value, ffFixed, 6, 2), C.Expected) << C.Name;
}

TEST(FloatToStrF, StopwatchTextWithBothSeparators)
{
    {
        // The inner blocks end one scope before the next begins, so each separator is set from the
        // restored state.
        SeparatorScope Scope(',');
        EXPECT_EQ(FloatToStrF(2.3456L, ffFixed, 6, 2), "2,35");
        EXPECT_EQ(FloatToStrF(2.3456L, ffFixed, 6, 2) + "s", "2,35s");
        EXPECT_EQ(FloatToStrF(12.349L, ffFixed, 6, 2), "12,35");
        EXPECT_EQ(FloatToStrF(0.0L, ffFixed, 6, 2), "0,00");
    }
    {
        SeparatorScope Scope('.');
        EXPECT_EQ(FloatToStrF(2.3456L, ffFixed, 6, 2) + "s", "2.35s");
    }
}

// The separator from the environment's locale variables, and the C library's locales: POSIX's. On Windows it comes
// from the regional settings, which the program's checks under Wine set.
#ifndef _WIN32
namespace {

// Saves and restores the variables that choose the numeric locale, and DecimalSeparator.
class DecimalSeparatorEnv : public ::testing::Test {
protected:
    // Each test starts with none of the three variables set, whatever the developer's shell
    // exports.
    void SetUp() override
    {
        for (int I = 0; I < 3; ++I) {
            const char* V = std::getenv(Names[I]);
            // The text is copied because the pointer from getenv may not survive the unsetenv that
            // follows. nullopt keeps an unset variable apart from an empty one.
            Saved[I] = V ? std::optional<std::string>(V) : std::nullopt;
            unsetenv(Names[I]);
        }
        SavedSeparator = DecimalSeparator;
    }
    // Runs after failed and skipped test bodies too, which matters because the environment belongs
    // to the whole process and later tests share it.
    void TearDown() override
    {
        for (int I = 0; I < 3; ++I) {
            if (Saved[I])
                setenv(Names[I], Saved[I]->c_str(), 1);
            else
                unsetenv(Names[I]);
        }
        DecimalSeparator = SavedSeparator;
    }
    // Asks the C library by building a locale object, which leaves the global locale alone. A null
    // result means that the name cannot be loaded on this machine.
    static bool Installed(const char* Name)
    {
        locale_t L = newlocale(LC_NUMERIC_MASK, Name, static_cast<locale_t>(0));
        if (L == static_cast<locale_t>(0))
            return false;
        freelocale(L);
        return true;
    }

    // Listed from strongest to weakest, as POSIX looks them up for numbers. Saved uses the same
    // indices.
    static constexpr const char* Names[3] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::optional<std::string> Saved[3];
    char SavedSeparator = '.';
};

// A null pointer means that the variable is unset and "" that it is set but empty; the tests need
// both.
struct EnvCase {
    const char* Name;
    const char* LcAll;
    const char* LcNumeric;
    const char* Lang;
    char Expected;
};

// Exactly the variables a case sets; the others are unset.
void SetEnvironment(const EnvCase& C)
{
    const std::pair<const char*, const char*> Variables[] = {
        {"LC_ALL", C.LcAll}, {"LC_NUMERIC", C.LcNumeric}, {"LANG", C.Lang}};
    for (const auto& [Variable, Value] : Variables) {
        // Only the pointer is tested, so an empty string is still exported as an empty variable.
        if (Value)
            setenv(Variable, Value, 1);
        else
            unsetenv(Variable);
    }
}

}  // namespace

TEST_F(DecimalSeparatorEnv, FallsBackToPointWithoutUsableSettings)
{
    const EnvCase Cases[] = {
        {"nothing_set", nullptr, nullptr, nullptr, '.'},
        {"c_locale", "C", nullptr, nullptr, '.'},
        {"unknown_locale", "xx_YY.NOPE-8", nullptr, nullptr, '.'},
        {"unknown_language_variable", nullptr, nullptr, "qq_QQ", '.'},
    };
    for (const auto& C : Cases) {
        SetEnvironment(C);
        // Starting from a comma shows that InitDecimalSeparator really writes the point and does
        // not just leave an old value in place.
        DecimalSeparator = ',';
        InitDecimalSeparator();
        EXPECT_EQ(DecimalSeparator, C.Expected) << C.Name;
    }
}

TEST_F(DecimalSeparatorEnv, FollowsTheUsualPrecedence)
{
    // Which locales exist depends on the machine, so a missing one skips the test instead of
    // failing it.
    if (!Installed("de_DE.UTF-8") || !Installed("en_US.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 or en_US.UTF-8 is not installed";
    // The first variable that is set and not empty decides alone. An empty LC_ALL lets the German
    // LANG through and gives a comma, but an unknown LC_ALL still counts as the choice and gives
    // the point.
    const EnvCase Cases[] = {
        {"german_everywhere", "de_DE.UTF-8", nullptr, nullptr, ','},
        {"english_everywhere", "en_US.UTF-8", nullptr, nullptr, '.'},
        {"german_numbers_only", nullptr, "de_DE.UTF-8", nullptr, ','},
        {"german_language", nullptr, nullptr, "de_DE.UTF-8", ','},
        {"lc_all_beats_lc_numeric", "en_US.UTF-8", "de_DE.UTF-8", nullptr, '.'},
        {"lc_numeric_beats_lang", nullptr, "en_US.UTF-8", "de_DE.UTF-8", '.'},
        {"lc_numeric_german_over_english_lang", nullptr, "de_DE.UTF-8", "en_US.UTF-8", ','},
        {"empty_lc_all_counts_as_unset", "", nullptr, "de_DE.UTF-8", ','},
        {"unknown_lc_all_is_not_skipped", "xx_YY.NOPE-8", nullptr, "de_DE.UTF-8", '.'},
    };
    for (const auto& C : Cases) {
        SetEnvironment(C);
        // Preset to the opposite of what is expected, so a call that changed nothing would fail in
        // each row.
        DecimalSeparator = C.Expected == '.' ? ',' : '.';
        InitDecimalSeparator();
        EXPECT_EQ(DecimalSeparator, C.Expected) << C.Name;
    }
}

TEST_F(DecimalSeparatorEnv, GlobalLocaleIsLeftAlone)
{
    if (!Installed("de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // A null second argument only queries. The string is copied because a later setlocale call may
    // overwrite the returned buffer.
    const std::string Before = setlocale(LC_NUMERIC, nullptr);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    InitDecimalSeparator();
    EXPECT_EQ(DecimalSeparator, ',');
    EXPECT_EQ(std::string(setlocale(LC_NUMERIC, nullptr)), Before);
}

TEST_F(DecimalSeparatorEnv, TextsIgnoreTheGlobalCLibraryLocale)
{
    if (!Installed("de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The application later sets the C library's locale; the texts must still use only DecimalSeparator.
    const std::string Before = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // The global locale now writes a comma while the separator is a point, so any conversion that
    // went through the C library's locale would show up as 84,19.
    DecimalSeparator = '.';
    const std::string General = FloatToStr(84.19L);
    const std::string Fixed = FloatToStrF(2.3456L, ffFixed, 6, 2);
    // The locale is put back before the expectations, so the rest of the process does not run
    // under the German one.
    setlocale(LC_ALL, Before.c_str());
    EXPECT_EQ(General, "84.19");
    EXPECT_EQ(Fixed, "2.35");
}

namespace {

// Goes beyond the three variables that matter for numbers, because one category naming a missing
// locale is enough to make loading the whole environment fail.
constexpr const char* LocaleVariables[] = {
    "LC_ALL",   "LC_CTYPE", "LC_NUMERIC", "LC_TIME",      "LC_COLLATE",     "LC_MONETARY",       "LC_MESSAGES",
    "LC_PAPER", "LC_NAME",  "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION", "LANG",
};

// Set is applied to an environment with no locale variables. NeedsGerman marks the rows whose
// result depends on de_DE.UTF-8 being installed.
struct CharacterTypeCase {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Set;
    const char* Type;  // LC_CTYPE afterwards; nullptr where the environment is left as it was
    char Separator;
    bool NeedsGerman;
};

// Every locale variable saved, unset for the case, and put back afterwards.
class Utf8CharacterType : public ::testing::TestWithParam<CharacterTypeCase> {
protected:
    void SetUp() override
    {
        for (const char* Name : LocaleVariables) {
            const char* Value = std::getenv(Name);
            FSaved.emplace_back(Name, Value ? std::optional<std::string>(Value) : std::nullopt);
            unsetenv(Name);
        }
        FSeparator = DecimalSeparator;
    }
    void TearDown() override
    {
        for (const auto& [Name, Value] : FSaved) {
            if (Value)
                setenv(Name, Value->c_str(), 1);
            else
                unsetenv(Name);
        }
        DecimalSeparator = FSeparator;
    }

private:
    // The names point at the string literals in LocaleVariables, so they are still valid in
    // TearDown; the values are copies.
    std::vector<std::pair<const char*, std::optional<std::string>>> FSaved;
    char FSeparator = '.';
};

// Comparing these results tells an unset variable from an empty one, which a bare string could not
// do.
std::optional<std::string> Variable(const char* Name)
{
    const char* Value = std::getenv(Name);
    return Value ? std::optional<std::string>(Value) : std::nullopt;
}

// What the application object's setlocale(LC_ALL, "") will find: nullopt when the environment names a locale
// that is not installed, else the character type's encoding.
std::optional<std::string> EnvironmentCodeset()
{
    // The empty name takes each category from the environment. A single category that cannot be
    // loaded makes the whole call fail, and the global locale is not touched.
    locale_t Locale = newlocale(LC_ALL_MASK, "", nullptr);
    if (Locale == nullptr)
        return std::nullopt;
    // The returned text belongs to the locale object, so it is copied before freelocale.
    std::string Codeset = nl_langinfo_l(CODESET, Locale);
    freelocale(Locale);
    return Codeset;
}

}  // namespace

// Sets up a case, notes separator and variables, calls UseUtf8CharacterType, then checks that the
// environment loads with a UTF-8 character type and still yields the same separator.
TEST_P(Utf8CharacterType, TypeBecomesUtf8AndTheSeparatorStays)
{
    const CharacterTypeCase& C = GetParam();
    // Only a probe for the German locale, released at once. Rows that do not need it run on
    // machines without it.
    locale_t German = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (German == nullptr) {
        if (C.NeedsGerman)
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    } else {
        freelocale(German);
    }
    for (const auto& [Name, Value] : C.Set)
        setenv(Name, Value, 1);
    InitDecimalSeparator();
    ASSERT_EQ(DecimalSeparator, C.Separator) << "before";
    // Taken after the case is set up and before the call under test, so it holds exactly what that
    // call was given.
    std::vector<std::optional<std::string>> Before;
    for (const char* Name : LocaleVariables)
        Before.push_back(Variable(Name));

    UseUtf8CharacterType();

    const std::optional<std::string> Codeset = EnvironmentCodeset();
    ASSERT_TRUE(Codeset.has_value()) << "the environment names a locale that is not installed";
    EXPECT_EQ(*Codeset, "UTF-8");
    // Set wrong on purpose, so the second InitDecimalSeparator has to find the separator again
    // from the environment as it now stands.
    DecimalSeparator = C.Separator == '.' ? ',' : '.';
    InitDecimalSeparator();
    EXPECT_EQ(DecimalSeparator, C.Separator) << "after";
    // A null Type means that the environment was already usable, so each variable must be just as
    // it was, including the unset ones.
    if (C.Type == nullptr) {
        for (std::size_t I = 0; I < std::size(LocaleVariables); ++I)
            EXPECT_EQ(Variable(LocaleVariables[I]), Before[I]) << LocaleVariables[I] << " changed";
    } else {
        EXPECT_EQ(Variable("LC_CTYPE"), std::optional<std::string>(C.Type));
        // LC_ALL overrides LC_CTYPE, so the new character type only counts once LC_ALL is gone.
        EXPECT_FALSE(Variable("LC_ALL").has_value());
    }
}

// UnknownUnderAGermanLang is the delicate row: the unknown LC_ALL gives a point, and once it is
// removed the German LANG must not bring in a comma. GermanNumbersInC is the reverse: the type
// becomes C.UTF-8 while the comma from LC_NUMERIC has to survive.
INSTANTIATE_TEST_SUITE_P(
    Environments, Utf8CharacterType,
    ::testing::Values(
        CharacterTypeCase{"NothingSet", {}, "C.UTF-8", '.', false},
        CharacterTypeCase{"CEverywhere", {{"LC_ALL", "C"}}, "C.UTF-8", '.', false},
        CharacterTypeCase{"PosixLang", {{"LANG", "POSIX"}}, "C.UTF-8", '.', false},
        CharacterTypeCase{"UnknownLocale", {{"LC_ALL", "xx_YY.UTF-8"}, {"LANG", "xx_YY.UTF-8"}}, "C.UTF-8", '.', false},
        CharacterTypeCase{
            "UnknownUnderAGermanLang", {{"LC_ALL", "xx_YY.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "C.UTF-8", '.', true},
        CharacterTypeCase{"GermanNumbersInC", {{"LANG", "C"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "C.UTF-8", ',', true},
        CharacterTypeCase{"GermanWithAnUnknownCategory",
                          {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "xx_YY.UTF-8"}},
                          "de_DE.UTF-8",
                          ',',
                          true},
        CharacterTypeCase{
            "LegacyGermanCharacterType", {{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", "de_DE"}}, "de_DE.UTF-8", ',', true},
        CharacterTypeCase{"GermanUtf8LeftAlone", {{"LC_ALL", "de_DE.UTF-8"}}, nullptr, ',', true},
        CharacterTypeCase{"CUtf8LeftAlone", {{"LANG", "C.UTF-8"}}, nullptr, '.', false}),
    CaseName());
#endif
