// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "ExperimentFixture.h"

// Drives the simulation's run loop through a fake window whose scripted pumps stand in for user
// events, then checks the clock, the drop table, the dial and the pixels left behind. An action
// registered with Win.At(n) runs inside the n-th pump, before that pass steps its drops, so
// whatever it changes already counts in the same pass. Drops and actions are therefore set up
// first, and the call that starts the run returns only once a stop is requested or the table is
// empty. Expected times come from ComputeTimeStep, added in the loop's own order so that exact
// comparison holds.
static Extended TimeStepFor(Extended Speed, int Drops)
{
    return ComputeTimeStep(Speed, Drops);
}

// ---- drop radius in rings --------------------------------------------------------------------------------------

TEST(PixelRadiusTest, SprayedRadiiGiveOneToFiveRingsInExtended)
{
    // The ring count is half the radius times 10^7, rounded: draw 20 gives 5e-7, so 2.5 and two
    // rings. Draws 0 and 40 land next to 1.5 and 3.5. The stored double lies a hair below the tie,
    // and extended precision keeps that difference, so they round down to 1 and 3.
    const struct {
        int Draw;  // the spray's fourth random number
        int Rings;
        bool DoubleDiffers;  // the same formula in double precision would round the other way
    } Rows[] = {{0, 1, true},   {1, 2, false},  {20, 2, false}, {21, 3, false}, {40, 3, true},
                {41, 4, false}, {60, 4, false}, {61, 5, false}, {79, 5, false}};
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Draw);
        const double Radius = static_cast<double>(static_cast<Extended>(R.Draw) * 0.00000001L + 0.0000003L);
        EXPECT_EQ(PixelRadius(Radius), R.Rings);
        // Each product is rounded to double here, which loses the small difference from the tie.
        // nearbyint then takes ties to even by default, so draw 40 becomes 3.5 and then 4 instead
        // of 3.
        const double InDouble = std::nearbyint((Radius * 0.5) * 10000000.0);
        EXPECT_EQ(InDouble != R.Rings, R.DoubleDiffers);
    }
}

// ---- entry ----------------------------------------------------------------------------------------------------

TEST_F(ExperimentTest, EntryTakesVoltageFromTheUntouchedSlider)
{
    PlaceDrop(0, 0, 0, 5e-7);
    StopRequested = true;  // left over from an earlier stop; entry clears it
    StopAfterPass(2);
    E.RunSimulation();
    EXPECT_EQ(Win.Pumps, 2);
    // The slider still stands at 405 from activation, so the voltage is 500 - 405 = 95.
    // FloatingVoltage is 0 until the run starts; entry is what takes the 95 over.
    EXPECT_EQ(Voltage, 95);
    EXPECT_EQ(FloatingVoltage, 95);
}

TEST_F(ExperimentTest, EntryAtZeroVoltsKeepsFloatingVoltage)
{
    PlaceDrop(0, 0, 0, 5e-7);
    // Position 463 means 37 V, which is taken as the floating voltage; position 500 means 0 V,
    // which is not. Entry must keep that 37 rather than replace it with 0.
    Win.Slider.SetPosition(463);
    Win.Slider.SetPosition(500);
    StopAfterPass(1);
    E.RunSimulation();
    EXPECT_EQ(Voltage, 0);
    EXPECT_EQ(FloatingVoltage, 37);
}

// ---- sprays, clears and the end command inside the pump --------------------------------------------------------

struct JoinCase {
    const char* Name;
    int DropsBefore;
    int DropsAfter;
};

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of JoinCase.
void PrintTo(const JoinCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class SprayDuringRunTest : public ExperimentTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(SprayDuringRunTest, NewDropsJoinTheSamePass)
{
    const JoinCase& C = GetParam();
    // Whole batches first, single drops for the rest: 41 is reached by eight sprays of five and
    // one placed drop. The bound is tested before spraying, so the count cannot overshoot
    // DropsBefore.
    while (DropCount + SprayBatch <= C.DropsBefore)
        SprayDrops();
    while (DropCount < C.DropsBefore)
        PlaceDrop(0, 0, 0, 5e-7);
    Extended StepAfterSpray = -1;
    int Depth = -1;
    Win.At(2, [&] { E.Button2Click(); });
    // Read one pump later, because pass 2 computes its step only after the spray has changed the
    // drop count.
    Win.At(3, [&] {
        StepAfterSpray = TimeStep;
        Depth = E.ActiveRuns();
        StopRequested = true;
    });
    E.RunSimulation();

    EXPECT_EQ(DropCount, C.DropsAfter);
    EXPECT_EQ(StepAfterSpray, TimeStepFor(2.0L, C.DropsAfter));
    // Spraying while a run is active must feed that run. A depth of 2 would mean the click had
    // started a nested loop.
    EXPECT_EQ(Depth, 1);
    // Every new drop was stepped in the pass of the spray, so it is no longer at rest.
    for (int I = C.DropsBefore + 1; I <= DropCount; ++I)
        EXPECT_NE(Drops[I].VY, 0) << "slot " << I;
}

// A batch goes in whole or not at all: 40 drops still grow to 45, but 41 stay at 41 instead of
// being topped up with four.
const JoinCase JoinCases[] = {
    {"FiveDropsGetFiveMore", 5, 10}, {"FortyDropsGetFiveMore", 40, 45}, {"FortyOneDropsGetNone", 41, 41}};

INSTANTIATE_TEST_SUITE_P(Cases, SprayDuringRunTest, ::testing::ValuesIn(JoinCases), CaseName());

TEST_F(ExperimentTest, ClearThenSprayInOnePumpRunsASecondLoopInsideTheFirst)
{
    std::vector<int> GreyedAtDepth;
    // Each run greys "Start" on its way out while it still counts as active, so the recorded
    // depths give the order in which the runs ended.
    Win.Start.OnEnabledSet = [&](bool Value) {
        if (!Value)
            GreyedAtDepth.push_back(E.ActiveRuns());
    };
    int InnerDepth = 0, InnerDrops = 0, OuterDepthAfterInner = 0, PumpsAfterInner = 0;
    bool InnerStopFlag = true;
    // The three actions of pump 3 run in the order they are registered. The clear empties the
    // table, so the spray after it starts a new run from inside the outer run's pump.
    Win.At(3, [&] { E.Button1Click(); });
    Win.At(3, [&] { E.Button2Click(); });
    // Reached only after the nested run has returned. Pumps 4 to 6 belong to that run, which is
    // why the counter already reads 6 here.
    Win.At(3, [&] {
        OuterDepthAfterInner = E.ActiveRuns();
        PumpsAfterInner = Win.Pumps;
    });
    Win.At(4, [&] {
        InnerDepth = E.ActiveRuns();
        InnerDrops = DropCount;
        InnerStopFlag = StopRequested;
    });
    // Ends the inner run and leaves the stop request set, so the outer run ends as well. The inner
    // run's entry had cleared the request made by the first clear.
    Win.At(6, [&] { E.Button1Click(); });

    E.Button2Click();

    EXPECT_EQ(InnerDepth, 2);
    EXPECT_EQ(InnerDrops, 5);
    EXPECT_FALSE(InnerStopFlag);
    EXPECT_EQ(OuterDepthAfterInner, 1);
    EXPECT_EQ(PumpsAfterInner, 6);
    EXPECT_EQ(Win.Pumps, 6);  // the outer run ends in the pass it was in, without another pump
    EXPECT_EQ(GreyedAtDepth, (std::vector<int>{2, 1}));
    EXPECT_EQ(E.ActiveRuns(), 0);
    EXPECT_EQ(DropCount, 0);
    EXPECT_FALSE(Win.Start.Enabled());
}

TEST_F(ExperimentTest, EndDuringRunStepsOnceMoreThenStops)
{
    std::vector<Extended> SpeedsAtEnd;
    // The speeds are saved after the end command but before pass 3 steps the drops, so any later
    // difference proves that the pass was still completed.
    Win.At(3, [&] {
        E.EndeClick();
        for (int I = 1; I <= DropCount; ++I)
            SpeedsAtEnd.push_back(Drops[I].VY);
    });
    E.Button2Click();

    EXPECT_EQ(Win.Closes, 1);
    EXPECT_EQ(Win.Pumps, 3);
    EXPECT_EQ(E.ActiveRuns(), 0);
    ASSERT_EQ(DropCount, 5);
    for (int I = 1; I <= DropCount; ++I)
        EXPECT_NE(Drops[I].VY, SpeedsAtEnd[I - 1]) << "slot " << I;
    const Extended Step = TimeStepFor(2.0L, 5);
    // Written as three separate additions because 3 * Step could round differently from the loop's
    // running sum, and the comparison is exact.
    EXPECT_EQ(SimTime, ((0 + Step) + Step) + Step);
    EXPECT_FALSE(Win.Start.Enabled());
}

TEST_F(ExperimentTest, ClearDuringRunWalksNoDropAndEnds)
{
    const QImage EmptyField = BackBuffer.copy();
    Win.At(2, [] { BackBuffer.setPixel(220, 220, qRgb(0, 0, 0)); });  // stands for a drawn drop
    Win.At(3, [&] { E.Button1Click(); });
    E.Button2Click();

    EXPECT_EQ(Win.Pumps, 3);
    // With no drops left, the rest of pass 3 adds no time: the clock stays at the 0 the clear gave
    // it.
    EXPECT_EQ(TimeStep, 0);
    EXPECT_EQ(SimTime, 0);
    EXPECT_EQ(DropCount, 0);
    EXPECT_EQ(Win.Field.Refreshes, 1);
    EXPECT_TRUE(BackBuffer == EmptyField);
    EXPECT_TRUE(PresentedField() == EmptyField);
    EXPECT_TRUE(Win.Start.Visible());
    EXPECT_FALSE(Win.Start.Enabled());
    EXPECT_EQ(E.ActiveRuns(), 0);
}

// ---- the stopwatch dial and clock -------------------------------------------------------------------------------

struct GaugeCase {
    const char* Name;
    Extended Time;
    bool Running;
    int Progress;
    // Sets counts the calls to the dial, Repaints only those that changed its reading. Three drops
    // setting the same value give 3 and 1.
    int Sets;
    int Repaints;
};

void PrintTo(const GaugeCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class GaugeRuleTest : public ExperimentTest, public ::testing::WithParamInterface<GaugeCase> {};

TEST_P(GaugeRuleTest, DialTurnsOnWholeHundredthsOnly)
{
    const GaugeCase& C = GetParam();
    for (int I = -1; I <= 1; ++I)
        PlaceDrop(I * 20 * Micrometre, 0, 0, 5e-7);
    // The preset 50 is what a row expects when the dial must stay untouched. The counters are
    // zeroed afterwards so that the preset itself is not counted.
    Win.Dial.SetProgress(50);
    Win.Dial.Sets = 0;
    Win.Dial.Repaints = 0;
    Win.At(1, [&] {
        SimTime = C.Time;
        StopwatchRunning = C.Running;
        // The pass still runs to its end after the stop request, so the rule is applied exactly
        // once for each of the three drops.
        StopRequested = true;
    });
    E.RunSimulation();
    EXPECT_EQ(Win.Dial.Progress(), C.Progress);
    EXPECT_EQ(Win.Dial.Sets, C.Sets);  // the rule runs once per drop
    EXPECT_EQ(Win.Dial.Repaints, C.Repaints);
    EXPECT_EQ(SimTime, C.Time + TimeStepFor(2.0L, 3));
}

// Times within 0.004 of a hundredth of a whole one count as whole: 0.12996 s is 12.996 hundredths
// and shows 13, while 0.1234 s is 12.34 and changes nothing. Just before a full second the disc is
// full (100); just after it, it is empty (0).
const GaugeCase GaugeCases[] = {
    {"ThirteenHundredths", 0.12996L, true, 13, 3, 1},      {"FullDiscJustBeforeOneSecond", 0.99996L, true, 100, 3, 1},
    {"EmptyJustAfterTwoSeconds", 2.00004L, true, 0, 3, 1}, {"BetweenHundredthsUnchanged", 0.1234L, true, 50, 0, 0},
    {"FirstHundredth", 0.00996L, true, 1, 3, 1},           {"StoppedWatchNeverTouchesDial", 0.12996L, false, 50, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, GaugeRuleTest, ::testing::ValuesIn(GaugeCases), CaseName());

TEST_F(ExperimentTest, StartDuringRunEmptiesDialInTheSamePass)
{
    Extended TimeAfterStartPass = -1, StepOfStartPass = -1;
    int DialAfterStartPass = -1;
    // "Start" sets the clock to 0 inside the pump. Zero is a whole hundredth, so the same pass
    // moves the dial from 37 to 0 and then adds one step.
    Win.At(3, [&] {
        Win.Dial.SetProgress(37);
        Win.Start.RunClickHandler();
    });
    Win.At(4, [&] {
        TimeAfterStartPass = SimTime;
        StepOfStartPass = TimeStep;
        DialAfterStartPass = Win.Dial.Progress();
        StopRequested = true;
    });
    E.Button2Click();

    EXPECT_EQ(DialAfterStartPass, 0);
    EXPECT_EQ(TimeAfterStartPass, StepOfStartPass);
    EXPECT_EQ(StepOfStartPass, TimeStepFor(2.0L, 5));
    EXPECT_EQ(Voltage, 0);
    EXPECT_EQ(FloatingVoltage, 95);
    EXPECT_TRUE(Win.TopCover.Visible());
    EXPECT_TRUE(StopwatchRunning);
}

TEST_F(ExperimentTest, ClockAdvancesEveryPassWhileTheWatchIsIdle)
{
    PlaceDrop(0, 0, 0, 5e-7);
    Win.Speed.SetPosition(37);
    // Slider position 37 stands for factor 3.7 and 5 for 0.5. The change made in pump 4 already
    // applies to pass 4, giving three fast and three slow steps.
    Win.At(4, [&] { Win.Speed.SetPosition(5); });
    StopAfterPass(6);
    E.RunSimulation();
    const Extended Fast = TimeStepFor(3.7L, 1), Slow = TimeStepFor(0.5L, 1);
    EXPECT_EQ(SimTime, (((((0 + Fast) + Fast) + Fast) + Slow) + Slow) + Slow);
    EXPECT_EQ(Win.Dial.Sets, 0);
}

// ---- drawing ----------------------------------------------------------------------------------------------------

class RedrawTest : public ExperimentTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RedrawTest, OnlyARowChangeRedrawsAndPresents)
{
    const bool Lines = GetParam();
    Win.WithLines.On = Lines;
    PlaceDrop(-20 * Micrometre, 0, 0, 5e-7);  // stays in its row
    PlaceDrop(0, 0, -2, 6e-7);                // sinks a fraction of a row per pass
    int RowBefore = Drops[2].ScreenY, MovingPasses = 0, StillPasses = 0;
    std::size_t AreasBefore = 0;
    // The callback runs at the start of a pass, so pump n judges pass n - 1 against the row and
    // the area count saved at the previous pump. Pump 1 has nothing to compare and only saves.
    Win.EveryPump = [&](int Pump) {
        if (Pump > 1) {
            SCOPED_TRACE(::testing::Message() << "pass " << Pump - 1);
            const int Row = Drops[2].ScreenY;
            if (Row != RowBefore) {
                ++MovingPasses;
                // The last present of the pass shows the drop at both rows; with lines, the lines went out first,
                // and only once: drawn again over themselves they change nothing that reaches the screen.
                ASSERT_GT(Screen.Areas.size(), AreasBefore);
                const QRect& Last = Screen.Areas.back();
                EXPECT_TRUE(Last.contains(220, Row));
                EXPECT_TRUE(Last.contains(220, RowBefore));
                // Looks only at areas presented since the previous pump, for one that covers a
                // pixel on a scale line; -1 means there is none.
                const int LineArea = Screen.FindArea(AreasBefore, 100, 70);
                if (Lines && MovingPasses == 1) {
                    ASSERT_GE(LineArea, 0);
                    EXPECT_LT(LineArea, static_cast<int>(Screen.Areas.size()) - 1);
                } else {
                    EXPECT_EQ(LineArea, -1);
                }
                EXPECT_TRUE(PresentedField() == BackBuffer);
            } else {
                ++StillPasses;
                EXPECT_EQ(Screen.Areas.size(), AreasBefore);
            }
        }
        RowBefore = Drops[2].ScreenY;
        AreasBefore = Screen.Areas.size();
        // The last pump judges pass 60; pass 61 still runs and is covered by the checks after the
        // run.
        if (Pump == 61)
            StopRequested = true;
    };
    E.RunSimulation();

    EXPECT_GT(MovingPasses, 5);
    EXPECT_GT(StillPasses, 5);
    EXPECT_EQ(Drops[1].ScreenY, 220);
    // The moving drop is drawn at its new row with three rings, its start row is wiped.
    EXPECT_EQ(BackBuffer.pixel(220, Drops[2].ScreenY) & 0xFFFFFFu, RGB(192, 192, 192));
    EXPECT_EQ(BackBuffer.pixel(220, 200) & 0xFFFFFFu, FieldGray);
    EXPECT_EQ(BackBuffer.pixel(100, 70) & 0xFFFFFFu, Lines ? 0u : FieldGray);
    EXPECT_TRUE(PresentedField() == BackBuffer);
}

INSTANTIATE_TEST_SUITE_P(Lines, RedrawTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& I) {
    return I.param ? "WithLines" : "WithoutLines";
});

TEST_F(ExperimentTest, DropNearTheRimIsDrawnFaded)
{
    PlaceDrop(0, -40.6L * Micrometre, -10, 3e-7);
    StopAfterPass(1);
    E.RunSimulation();
    ASSERT_EQ(DropCount, 1);
    // Only a row change draws a drop, so without this the pixel read below would say nothing about
    // fading.
    ASSERT_NE(Drops[1].ScreenY, Drops[1].PrevScreenY);
    const int Level = qRed(BackBuffer.pixel(220, Drops[1].ScreenY));
    EXPECT_GT(Level, 85);  // the unfaded single ring is 85
    EXPECT_LT(Level, 255);
}

// ---- removal at the rim -----------------------------------------------------------------------------------------

TEST_F(ExperimentTest, HighestOutsideSlotLeavesFirstWithWiderErase)
{
    PlaceDrop(-20 * Micrometre, 0, 0, 5e-7);
    PlaceDrop(4 * Micrometre, 41.0L * Micrometre, 12.5L, 6e-7);
    PlaceDrop(20 * Micrometre, 0, 0, 5e-7);
    PlaceDrop(-10 * Micrometre, 40.0L * Micrometre, 12.5L, 6e-7);  // column 170, row 20, three rings
    // A colour that no drawing uses, so every pixel the discs touched can be told from an
    // untouched one. Slot 2 sits in column 240, outside the patch, and its removal cannot disturb
    // the probes.
    const QRgb Marker = qRgb(255, 0, 0);
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 150; X < 190; ++X)
            BackBuffer.setPixel(X, Y, Marker);

    int CountAfterFirst = 0, OldRow = 0, NewRow = 0;
    Extended SecondSlotX = 0;
    QRgb ShownAtNewRow = 0, BufferAtNewRow = 0;
    // Pass 1 finds slots 2 and 4 both outside but removes only slot 4. Pass 2, which still
    // completes after the stop request, removes slot 2.
    Win.At(2, [&] {
        CountAfterFirst = DropCount;
        SecondSlotX = Drops[2].X;
        // Slot 4 is gone from the table; its last rows are still in the vacated slot.
        OldRow = Drops[4].PrevScreenY;
        NewRow = Drops[4].ScreenY;
        ShownAtNewRow = PresentedField().pixel(170, NewRow);
        BufferAtNewRow = BackBuffer.pixel(170, NewRow);
        StopRequested = true;
    });
    E.RunSimulation();

    EXPECT_EQ(CountAfterFirst, 3);
    EXPECT_EQ(SecondSlotX, 4 * Micrometre);  // slot 2 stayed for one more pass
    ASSERT_EQ(DropCount, 2);
    EXPECT_EQ(Drops[1].X, -20 * Micrometre);
    EXPECT_EQ(Drops[2].X, 20 * Micrometre);

    ASSERT_EQ(OldRow, 20);
    // Keeps the two discs' side probes apart. With four rows between the centres, (176, NewRow) is
    // about 7.2 pixels from the old centre, beyond its reach; with three rows it would be 6.7.
    ASSERT_LE(NewRow, OldRow - 4);
    // No present after the removal: the screen still showed the (rim-faded) drop when the next pass began.
    EXPECT_EQ(BufferAtNewRow & 0xFFFFFFu, FieldGray);
    EXPECT_NE(ShownAtNewRow & 0xFFFFFFu, FieldGray);
    // A disc of p rings covers p + 1 pixels out from its centre; only the removal's five-ring discs reach six
    // pixels from either row, and nothing reaches seven.
    const struct {
        int X, Y;
        bool Erased;
    } Probes[] = {{170, OldRow + 6, true}, {170, OldRow + 7, false}, {170, NewRow - 6, true}, {170, NewRow - 7, false},
                  {164, NewRow, true},     {176, NewRow, true},      {163, NewRow, false},    {177, NewRow, false},
                  {164, OldRow, true},     {176, OldRow, true},      {163, OldRow, false},    {177, OldRow, false}};
    for (const auto& P : Probes) {
        SCOPED_TRACE(::testing::Message() << P.X << "," << P.Y);
        if (P.Erased) {
            EXPECT_TRUE(IsFieldGray(BackBuffer, P.X, P.Y));
        } else {
            EXPECT_EQ(BackBuffer.pixel(P.X, P.Y), Marker);
        }
    }
}

TEST_F(ExperimentTest, LastDropLeavingEndsTheRun)
{
    PlaceDrop(0, -41.8L * Micrometre, -12.5L, 6e-7);
    // No stop is requested here: the run must end by itself once the table is empty, without
    // pumping again.
    E.RunSimulation();

    EXPECT_EQ(Win.Pumps, 1);
    EXPECT_EQ(DropCount, 0);
    EXPECT_TRUE(PresentedField() == BackBuffer);  // the exit showed the removal
    EXPECT_FALSE(Win.Start.Enabled());
    EXPECT_EQ(E.ActiveRuns(), 0);
    // At five pixels per micrometre the drop starts in row 220 + 209 = 429 and sinks, so this box
    // spans the places where it was drawn.
    for (int Y = 426; Y <= 433; ++Y)
        for (int X = 217; X <= 223; ++X)
            EXPECT_TRUE(IsFieldGray(PresentedField(), X, Y)) << X << "," << Y;
}
