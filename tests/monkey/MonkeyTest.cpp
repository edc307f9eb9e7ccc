// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random users on the real window, hand-written orders that matter, and proof that the checks can fail.

#include <gtest/gtest.h>
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "DropTable.h"
#include "ExperimentState.h"
#include "Monkey.h"
#include "Unit1.h"

namespace {

long EnvNumber(const char* Name, long Default)
{
    const char* Text = std::getenv(Name);
    if (Text == nullptr || *Text == '\0')
        return Default;
    return std::strtol(Text, nullptr, 10);
}

std::string Listing(const std::vector<MonkeyAction>& Actions)
{
    std::string Text;
    for (std::size_t I = 0; I < Actions.size(); ++I) {
        Text += "  " + std::to_string(I + 1) + ". " + Describe(Actions[I]) + "\n";
    }
    return Text;
}

// Replays prefixes of a failing sequence until the shortest failing one is found, then drops single actions
// from it while it still fails.
std::string Shrink(Monkey& M, std::uint64_t Seed, const std::vector<MonkeyAction>& Actions, int FailedAt)
{
    std::vector<MonkeyAction> Prefix;
    MonkeyResult Last;
    const std::size_t Limit = std::min(Actions.size(), static_cast<std::size_t>(std::max(FailedAt, 0) + 1));
    for (std::size_t N = 1; N <= Limit; ++N) {
        std::vector<MonkeyAction> Candidate(Actions.begin(), Actions.begin() + static_cast<std::ptrdiff_t>(N));
        Last = M.Run(Seed, Candidate);
        if (Last.Failed) {
            Prefix = Candidate;
            break;
        }
    }
    if (Prefix.empty())
        return "the failure did not come back when the prefixes were replayed\n";
    std::string Report = "shortest failing prefix (" + std::to_string(Prefix.size()) + " actions, failing with \"" +
                         Last.Message + "\"):\n" + Listing(Prefix);
    std::vector<MonkeyAction> Reduced = Prefix;
    for (std::size_t I = Reduced.size(); I-- > 0;) {
        std::vector<MonkeyAction> Candidate = Reduced;
        Candidate.erase(Candidate.begin() + static_cast<std::ptrdiff_t>(I));
        if (!Candidate.empty() && M.Run(Seed, Candidate).Failed)
            Reduced = Candidate;
    }
    if (Reduced.size() < Prefix.size())
        Report += "still failing with only these actions:\n" + Listing(Reduced);
    return Report;
}

// A time budget instead of a fixed count: on a busy machine the monkey runs fewer sequences, never fewer than the
// floor that reaches every path below, and so it fails only on a broken relation, never for being slow.
// MONKEY_SEQUENCES is the most it runs, MONKEY_MIN_SEQUENCES the floor, MONKEY_BUDGET_SECONDS the budget (0: none).
TEST(MonkeyRun, RandomUsersKeepEveryRelation)
{
    const long MostSequences = EnvNumber("MONKEY_SEQUENCES", MONKEY_DEFAULT_SEQUENCES);
    const long FloorSequences = std::min(MostSequences, EnvNumber("MONKEY_MIN_SEQUENCES", MONKEY_MIN_SEQUENCES));
    const long BudgetSeconds = EnvNumber("MONKEY_BUDGET_SECONDS", MONKEY_BUDGET_SECONDS);
    const int Length = static_cast<int>(EnvNumber("MONKEY_LENGTH", 200));
    const std::uint64_t FirstSeed = static_cast<std::uint64_t>(EnvNumber("MONKEY_SEED", 1));
    Monkey M;
    const auto Started = std::chrono::steady_clock::now();
    const auto Elapsed = [&Started] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    };
    int Failures = 0;
    long Sequences = 0;
    for (; Sequences < MostSequences && Failures < 3; ++Sequences) {
        if (Sequences >= FloorSequences && BudgetSeconds > 0 && Elapsed() >= static_cast<double>(BudgetSeconds))
            break;
        const std::uint64_t Seed = FirstSeed + static_cast<std::uint64_t>(Sequences);
        const std::vector<MonkeyAction> Actions = MakeSequence(Seed, Length);
        const MonkeyResult R = M.Run(Seed, Actions);
        if (!R.Failed)
            continue;
        ++Failures;
        ADD_FAILURE() << "seed " << Seed << " (MONKEY_SEED=" << Seed << " MONKEY_SEQUENCES=1 MONKEY_LENGTH=" << Length
                      << "): " << R.Message << " at action " << R.FailedAt() << "\n"
                      << Shrink(M, Seed, Actions, R.FailedAction);
    }
    const double Seconds = Elapsed();
    const MonkeyStats& S = M.Stats();
    std::cout << "monkey: ran " << Sequences << " sequences (at least " << FloorSequences << ", at most "
              << MostSequences << ", budget " << BudgetSeconds << " s) of " << Length << " actions from seed "
              << FirstSeed << " in " << Seconds << " s; actions " << S.Actions << ", passes " << S.Passes
              << ", removals " << S.Removals << ", nested runs " << S.NestedRuns << ", refused sprays "
              << S.RefusedSprays << ", full tables " << S.FullTables << ", closes " << S.Closes << ", ignored clicks "
              << S.IgnoredClicks << ", measurements " << S.Measurements << "\n";
    if (Sequences >= 1000) {
        // A run this large must have reached the paths that matter, or the monkey tests less than it claims.
        EXPECT_GT(S.Removals, 0) << "no drop ever reached the rim";
        EXPECT_GT(S.NestedRuns, 0) << "no run ever started inside another";
        EXPECT_GT(S.RefusedSprays, 0) << "no spray was ever refused";
        EXPECT_GT(S.FullTables, 0) << "the table never held 45 drops";
        EXPECT_GT(S.Closes, 0) << "no sequence closed the window in its middle";
        EXPECT_GT(S.IgnoredClicks, 0) << "no click on a hidden, greyed or covered control";
        EXPECT_GT(S.Measurements, 0) << "no measurement was ever made";
    }
}

MonkeyAction Click(int Button)
{
    return {ActionKind::Click, Button};
}
MonkeyAction Idle(int Passes)
{
    return {ActionKind::Idle, 0, Passes};
}
constexpr int Spray = 0, Clear = 1, End = 2, Info = 3, Start = 8, Stop = 9, Reset = 10;

struct Scenario {
    const char* Name;
    std::vector<MonkeyAction> Actions;
};

class MonkeyScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(MonkeyScenario, KeepsEveryRelation)
{
    Monkey M;
    const MonkeyResult R = M.Run(7, GetParam().Actions);
    EXPECT_FALSE(R.Failed) << R.Message << " at action " << R.FailedAt();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, MonkeyScenario,
    ::testing::Values(
        Scenario{"ClearThenSprayStartsARunInsideTheRun",
                 {Click(Spray), Idle(5), {ActionKind::ClearThenSpray}, Idle(5), Click(Clear)}},
        Scenario{"NineSpraysFillTheTableAndTheTenthIsRefused",
                 {Click(Spray), {ActionKind::SprayBurst, 0, 10}, Idle(3), Click(Clear)}},
        Scenario{"MeasurementAtTheStartVoltage",
                 {Click(Spray), Idle(20), Click(Start), Idle(200), Click(Stop), Idle(5), Click(Reset), Click(Clear)}},
        Scenario{"KeysRunIntoBothEndsOfTheVoltageSlider",
                 {{ActionKind::VoltageKeys, 4, 3},
                  {ActionKind::VoltageKeys, 1, 600},
                  {ActionKind::VoltageKeys, 3, 40},
                  {ActionKind::UpDownArrow, 0, 5},
                  {ActionKind::UpDownArrow, 1, 700}}},
        Scenario{"ButtonsUnderTheOpenOverlayDoNothing",
                 {Click(Info),
                  Click(Spray),
                  Click(Clear),
                  {ActionKind::UpDownArrow, 1, 3},
                  {ActionKind::VoltageMouse, 1, 10},
                  {ActionKind::Click, 5},
                  {ActionKind::Click, 7}}},
        Scenario{"HiddenAndGreyedWatchButtonsDoNothing",
                 {{ActionKind::Poke, Start}, Click(Start), Click(Stop), Click(Reset), {ActionKind::Poke, Stop}}},
        Scenario{"EndDuringARunEndsItAfterThePass", {Click(Spray), Idle(10), Click(End)}},
        Scenario{"ClosingInsideANestedRun",
                 {Click(Spray), {ActionKind::ClearThenSpray}, Idle(3), {ActionKind::CloseWindow}}},
        Scenario{"FastDropsReachTheRim",
                 {{ActionKind::SpeedKeys, 5, 1},
                  {ActionKind::VoltageKeys, 4, 1},
                  Click(Spray),
                  {ActionKind::SprayBurst, 0, 8},
                  Idle(15000),
                  Click(Clear)}}),
    CaseName());

// Every relation the monkey checks must be able to fail: break each one on purpose and see it reported.
struct Breakage {
    const char* Name;
    std::function<void(TForm1&)> Break;
    const char* Reported;
};

class MonkeyChecker : public ::testing::TestWithParam<Breakage> {};

TEST_P(MonkeyChecker, ReportsABrokenRelation)
{
    Monkey M;
    M.StartWindow(3);
    ASSERT_FALSE(M.CheckRelations().has_value()) << *M.CheckRelations();
    GetParam().Break(*static_cast<TForm1*>(M.Window()));
    const std::optional<std::string> Problem = M.CheckRelations();
    ASSERT_TRUE(Problem.has_value());
    EXPECT_NE(Problem->find(GetParam().Reported), std::string::npos) << *Problem;
    M.StopWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Relations, MonkeyChecker,
    ::testing::Values(
        Breakage{"VoltageOffTheSlider", [](TForm1&) { Voltage = 123; }, "Voltage is 500 minus"},
        Breakage{"ArrowsOutOfStep", [](TForm1& W) { W.UpDown1().SetPosition(7); }, "arrows' position"},
        Breakage{"StaleVoltageText", [](TForm1& W) { W.Edit2().SetText("94"); }, "Edit2 shows the voltage"},
        Breakage{"CoverAtNonzeroVoltage", [](TForm1& W) { W.Panel5().SetVisible(true); }, "plate covers"},
        Breakage{"InventedFloatingVoltage", [](TForm1&) { FloatingVoltage = 42; }, "FloatingVoltage"},
        Breakage{"SpeedOutOfStep", [](TForm1&) { SpeedFactor = 2.1L; }, "SpeedFactor"},
        Breakage{"TwoWatchButtons", [](TForm1& W) { W.Button6().SetVisible(true); }, "exactly one of Start"},
        Breakage{"GaugeTurnedWithStartShown", [](TForm1& W) { W.Gauge1().SetProgress(5); }, "gauge is empty"},
        Breakage{"PageLeftInAClosedOverlay", [](TForm1& W) { W.Image3().SetVisible(true); }, "closed overlay"},
        Breakage{"TooManyDrops",
                 [](TForm1&) {
                     for (int I = 0; I < 10; ++I)
                         SprayDrops();
                 },
                 "DropCount stays within"},
        Breakage{"StaleScreenRow",
                 [](TForm1&) {
                     SprayDrops();
                     Drops[3].ScreenY += 1;
                 },
                 "ScreenY is PixelRow"},
        Breakage{"EmptySlotCounted", [](TForm1&) { DropCount = 1; }, "sprayed radius"}),
    CaseName());

// Faults of a pass: made between two pumps of a real run, where only the pass may change the table and clock.
struct PassFault {
    const char* Name;
    std::function<void()> Break;
    const char* Reported;
};

class MonkeyPassChecker : public ::testing::TestWithParam<PassFault> {};

TEST_P(MonkeyPassChecker, ReportsABrokenPass)
{
    Monkey M;
    M.InjectFault(4, GetParam().Break);
    const MonkeyResult R = M.Run(5, {{ActionKind::SprayBurst, 0, 3}, Idle(10), Click(Clear)});
    ASSERT_TRUE(R.Failed);
    EXPECT_NE(R.Message.find(GetParam().Reported), std::string::npos) << R.Message;
}

INSTANTIATE_TEST_SUITE_P(
    Passes, MonkeyPassChecker,
    ::testing::Values(PassFault{"TwoDropsRemovedInOnePass",
                                [] {
                                    DeleteDrop(2);
                                    DeleteDrop(2);
                                },
                                "more than one drop"},
                      PassFault{"DropsSwapped", [] { std::swap(Drops[1], Drops[2]); }, "keeps the drops"},
                      PassFault{"ClockJumped", [] { SimTime += 1; }, "adds its time step"},
                      PassFault{"DropLeftPastTheRim",
                                [] {
                                    Drops[1].Y = 4.3e-5L;
                                    Drops[1].ScreenY = PixelRow(Drops[1].Y);
                                },
                                "past the rim"},
                      PassFault{"QtWarning", [] { qWarning("something went wrong"); }, "Qt: something"}),
    CaseName());

}  // namespace
