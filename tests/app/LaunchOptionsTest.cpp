// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QStringList>

#include "CaseName.h"
#include "LaunchOptions.h"

namespace {

using Action = LaunchOptions::Action;

struct OptionCase {
    const char* Name;
    QStringList Arguments;
    Action What;
    int ExitStatus;
    bool Fit;
    double Factor;
    // For an answer or a refusal: a piece of the text the user reads.
    const char* Says;
};

class LaunchOptionsTest : public testing::TestWithParam<OptionCase> {};

const OptionCase Cases[] = {
    {"no_arguments_start_at_the_layouts_size", {}, Action::Start, 0, false, 1.0, ""},
    {"fit", {"--zoom=fit"}, Action::Start, 0, true, 1.0, ""},
    {"factor_with_point", {"--zoom=1.5"}, Action::Start, 0, false, 1.5, ""},
    {"factor_with_comma", {"--zoom=1,75"}, Action::Start, 0, false, 1.75, ""},
    {"value_as_next_argument", {"--zoom", "2"}, Action::Start, 0, false, 2.0, ""},
    {"lower_end", {"--zoom=1"}, Action::Start, 0, false, 1.0, ""},
    {"upper_end", {"--zoom=3.0"}, Action::Start, 0, false, 3.0, ""},
    {"last_zoom_counts", {"--zoom=2", "--zoom=fit"}, Action::Start, 0, true, 1.0, ""},
    {"qt_option_left_to_qt", {"-platform", "xcb", "--zoom=1.25"}, Action::Start, 0, false, 1.25, ""},
    {"help", {"--help"}, Action::Answer, 0, false, 1.0, "--zoom=fit"},
    {"short_help", {"-h"}, Action::Answer, 0, false, 1.0, "Aufruf: oeltropfen"},
    {"help_wins_over_a_bad_value", {"--zoom=9", "--help"}, Action::Answer, 0, false, 1.0, "Optionen:"},
    {"version", {"--version"}, Action::Answer, 0, false, 1.0, "oeltropfen 1."},
    {"below_range", {"--zoom=0.5"}, Action::Refuse, 2, false, 1.0, "--zoom=0.5 liegt außerhalb von 1 bis 3"},
    {"above_range", {"--zoom=3,5"}, Action::Refuse, 2, false, 1.0, "--zoom=3,5 liegt außerhalb von 1 bis 3"},
    {"word", {"--zoom=groß"}, Action::Refuse, 2, false, 1.0, "„groß“ ist kein Wert für --zoom"},
    {"empty_value", {"--zoom="}, Action::Refuse, 2, false, 1.0, "„“ ist kein Wert für --zoom"},
    {"sign", {"--zoom=+2"}, Action::Refuse, 2, false, 1.0, "„+2“ ist kein Wert für --zoom"},
    {"exponent", {"--zoom=2e0"}, Action::Refuse, 2, false, 1.0, "„2e0“ ist kein Wert für --zoom"},
    {"two_separators", {"--zoom=1.2.3"}, Action::Refuse, 2, false, 1.0, "„1.2.3“ ist kein Wert für --zoom"},
    {"missing_value", {"--zoom"}, Action::Refuse, 2, false, 1.0, "braucht einen Wert"},
    {"unknown_long_option", {"--vergroessern"}, Action::Refuse, 2, false, 1.0, "unbekannte Option „--vergroessern“"},
    {"unknown_short_option", {"-x"}, Action::Refuse, 2, false, 1.0, "unbekannte Option „-x“"},
    {"argument", {"messung.txt"}, Action::Refuse, 2, false, 1.0, "unerwartetes Argument „messung.txt“"},
};

TEST_P(LaunchOptionsTest, ActionStatusAndText)
{
    const OptionCase& Case = GetParam();
    const LaunchOptions Options = ParseLaunchOptions(QStringList{QStringLiteral("oeltropfen")} + Case.Arguments);
    EXPECT_EQ(Options.What, Case.What);
    EXPECT_EQ(Options.ExitStatus, Case.ExitStatus);
    EXPECT_EQ(Options.Zoom.Fit, Case.Fit);
    EXPECT_DOUBLE_EQ(Options.Zoom.Factor, Case.Factor);
    if (Case.What == Action::Start) {
        EXPECT_TRUE(Options.Text.isEmpty()) << Options.Text.toStdString();
    } else {
        EXPECT_TRUE(Options.Text.contains(QString::fromUtf8(Case.Says))) << Options.Text.toStdString();
        EXPECT_TRUE(Options.Text.endsWith(QLatin1Char('\n')));
    }
    if (Case.What == Action::Refuse) {
        // Every refusal names the program and where to read more.
        EXPECT_TRUE(Options.Text.startsWith(QStringLiteral("oeltropfen: ")));
        EXPECT_TRUE(Options.Text.contains(QStringLiteral("oeltropfen --help")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchOptionsTest, testing::ValuesIn(Cases), CaseName());

}  // namespace
