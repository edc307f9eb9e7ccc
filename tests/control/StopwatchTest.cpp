// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "CaseName.h"
#include "ExperimentFixture.h"

// Which of the stopwatch's controls are visible, with the watch's flag and dial.
struct WatchState {
    // Observe and the constants below fill these by position, so a changed order silently changes
    // their meaning.
    bool Start, Stop, Reset, Time, Float, Heading, Running;
};

// Running is read from the simulation's global flag; the other six come from the window.
static WatchState Observe(const FakeWindow& W)
{
    return {W.Start.Visible(),        W.Stop.Visible(),         W.Reset.Visible(), W.TimeDisplay.Visible(),
            W.FloatDisplay.Visible(), W.FloatHeading.Visible(), StopwatchRunning};
}

// Field by field, so that a failure names the control that is wrong.
static void ExpectState(const WatchState& Seen, const WatchState& Wanted)
{
    EXPECT_EQ(Seen.Start, Wanted.Start);
    EXPECT_EQ(Seen.Stop, Wanted.Stop);
    EXPECT_EQ(Seen.Reset, Wanted.Reset);
    EXPECT_EQ(Seen.Time, Wanted.Time);
    EXPECT_EQ(Seen.Float, Wanted.Float);
    EXPECT_EQ(Seen.Heading, Wanted.Heading);
    EXPECT_EQ(Seen.Running, Wanted.Running);
}

constexpr WatchState StartShown{true, false, false, false, false, false, false};
constexpr WatchState StopShown{false, true, false, false, false, false, true};
constexpr WatchState ResetShown{false, false, true, true, true, true, false};

TEST_F(ExperimentTest, StopwatchGoesStartStopResetAndBack)
{
    ExpectState(Observe(Win), StartShown);
    Win.Slider.SetPosition(350);  // 150 V taken as floating voltage
    Win.Dial.SetProgress(40);

    Win.Start.RunClickHandler();
    ExpectState(Observe(Win), StopShown);
    // No run loop is active in this test, so the clock moves only when it is assigned by hand
    // below.
    EXPECT_EQ(SimTime, 0);
    EXPECT_EQ(Win.TimeDisplay.Text(), std::string(13, ' '));
    EXPECT_EQ(Win.Slider.Position(), 500);
    EXPECT_EQ(Voltage, 0);
    EXPECT_TRUE(Win.TopCover.Visible());
    EXPECT_EQ(FloatingVoltage, 150);
    EXPECT_EQ(Win.Dial.Progress(), 40);  // the run loop, not "Start", empties the dial

    SimTime = 1.2345L;
    Win.Stop.RunClickHandler();
    ExpectState(Observe(Win), ResetShown);
    EXPECT_EQ(Win.TimeDisplay.Text(), "1.23s");
    EXPECT_EQ(Win.FloatDisplay.Text(), "150 V");
    EXPECT_EQ(Win.Dial.Progress(), 40);  // frozen
    EXPECT_EQ(SimTime, 1.2345L);

    Win.Reset.RunClickHandler();
    ExpectState(Observe(Win), StartShown);
    // "Reset" writes eleven blanks where "Start" writes thirteen. The texts are compared whole, so
    // the lengths matter.
    EXPECT_EQ(Win.TimeDisplay.Text(), std::string(11, ' '));
    EXPECT_EQ(Win.Dial.Progress(), 0);
    EXPECT_EQ(SimTime, 0);
    EXPECT_FALSE(Win.Start.Enabled());  // "Reset" leaves the enabling alone
}

TEST_F(ExperimentTest, StartWithSliderAtBottomRunsNoVoltageHandler)
{
    Win.Slider.SetPosition(420);
    Win.Slider.SetPosition(500);
    // The slider is already at the bottom, so "Start" moving it to 500 changes nothing and no
    // handler runs. The 80 V from position 420 and the cover shown at 0 V must therefore survive
    // from before.
    const int Before = Win.Slider.Changes;
    Win.Start.RunClickHandler();
    EXPECT_EQ(Win.Slider.Changes, Before);
    EXPECT_EQ(FloatingVoltage, 80);
    EXPECT_TRUE(Win.TopCover.Visible());
    EXPECT_TRUE(StopwatchRunning);
}

TEST_F(ExperimentTest, StopBeforeAnyVoltageShowsZeroVolts)
{
    Win.Start.RunClickHandler();  // slider 405 -> 500 with FloatingVoltage still 0
    Win.Stop.RunClickHandler();
    // The 95 V shown since activation was never taken as floating voltage, and the move to 0 V
    // does not take it either.
    EXPECT_EQ(Win.FloatDisplay.Text(), "0 V");
}

struct StopTextCase {
    const char* Name;
    char Separator;
    Extended Time;
    const char* Text;
};

void PrintTo(const StopTextCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class StopTextTest : public ExperimentTest, public ::testing::WithParamInterface<StopTextCase> {};

TEST_P(StopTextTest, StopShowsTimeWithTwoDecimalsInTheLocalesSeparator)
{
    DecimalSeparator = GetParam().Separator;
    Win.Start.RunClickHandler();
    // Set after "Start", which puts the clock back to 0, and before "Stop", which turns it into
    // text.
    SimTime = GetParam().Time;
    Win.Stop.RunClickHandler();
    EXPECT_EQ(Win.TimeDisplay.Text(), GetParam().Text);
}

// The time is rounded, not cut off: 2.3456 gives 2.35, where cutting would give 2.34. Four
// milliseconds round down to 0.00, and both decimals are still written.
const StopTextCase StopTextCases[] = {
    {"GermanTwoPointThree", ',', 2.3456L, "2,35s"},
    {"EnglishTwoPointThree", '.', 2.3456L, "2.35s"},
    {"GermanTwelve", ',', 12.3456L, "12,35s"},
    {"GermanFourMilliseconds", ',', 0.004L, "0,00s"},
    {"EnglishZero", '.', 0.0L, "0.00s"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StopTextTest, ::testing::ValuesIn(StopTextCases), CaseName());
