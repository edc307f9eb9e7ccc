// SPDX-License-Identifier: GPL-3.0-or-later
#include <ostream>
#include <string>

#include "CaseName.h"
#include "ExperimentFixture.h"

// Calls the handlers of Experiment directly on a fake window and checks the model's globals, the
// controls and the pixels they leave behind. The spray rows give the table before and after a
// spray and whether it starts a run; such a run must be stopped from a scripted pump, because the
// handler returns only when the run ends. The other tests cover clearing, closing, the speed
// slider and the scale buttons.
struct SprayCase {
    const char* Name;
    int DropsBefore;
    bool ClearedBefore;
    bool RunStarts;
    int DropsAfter;
    bool ClearedAfter;
};

void PrintTo(const SprayCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class SprayTest : public ExperimentTest, public ::testing::WithParamInterface<SprayCase> {};

TEST_P(SprayTest, SprayDecidesBeforeSprayingAndAlwaysResetsTheWatch)
{
    const SprayCase& C = GetParam();
    for (int I = 0; I < C.DropsBefore; ++I)
        PlaceDrop(0, 0, 0, 5e-7);
    TableCleared = C.ClearedBefore;
    // The watch and its controls start in the opposite of the state checked below, so the checks
    // can pass only if the spray really resets them.
    Win.Start.SetEnabled(false);
    Win.Start.SetVisible(false);
    Win.Stop.SetVisible(true);
    StopwatchRunning = true;
    SimTime = 0.5L;
    Win.Dial.SetProgress(70);
    // Stays -1 if no pump happens, which no row expects as a drop count.
    int DropsInFirstPump = -1;
    // Counting in the first pump shows that the drops are already in the table when the run
    // begins; the request then ends the run.
    Win.At(1, [&] {
        DropsInFirstPump = DropCount;
        StopRequested = true;
    });

    E.Button2Click();

    EXPECT_EQ(Win.Pumps > 0, C.RunStarts);
    if (C.RunStarts) {
        EXPECT_EQ(DropsInFirstPump, C.DropsAfter);
    }
    EXPECT_EQ(DropCount, C.DropsAfter);
    EXPECT_EQ(TableCleared, C.ClearedAfter);
    EXPECT_EQ(Win.Reset.Clicks, 1);
    EXPECT_TRUE(Win.Start.Visible());
    EXPECT_FALSE(Win.Stop.Visible());
    EXPECT_FALSE(StopwatchRunning);
    EXPECT_EQ(Win.Dial.Progress(), 0);
    // A run greys "Start" when it ends; without a run the spray leaves it enabled.
    EXPECT_EQ(Win.Start.Enabled(), !C.RunStarts);
    EXPECT_EQ(E.ActiveRuns(), 0);
}

// The limit lies between 40 and 41 drops: 40 grow to 45, 41 stay 41. A run starts from an empty
// table or a set flag, but a refused spray starts none and leaves the flag alone.
const SprayCase SprayCases[] = {
    {"EmptyTableStartsRun", 0, false, true, 5, false},
    {"ClearedFlagStartsRunWithDropsLeft", 10, true, true, 15, false},
    {"DropsWithoutFlagOnlyAppend", 10, false, false, 15, false},
    {"FortyDropsStillSprayed", 40, false, false, 45, false},
    {"FortyOneDropsRefused", 41, false, false, 41, false},
    {"RefusalKeepsClearedFlag", 41, true, false, 41, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, SprayTest, ::testing::ValuesIn(SprayCases), CaseName());

TEST_F(ExperimentTest, ClearWithoutRunEmptiesTableAndShowsEmptyField)
{
    for (int I = 0; I < 7; ++I)
        PlaceDrop(0, 0, 0, 5e-7);
    // A black pixel goes into both the back buffer and the presented picture, so the grey checks
    // below prove that clearing wipes both.
    BackBuffer.setPixel(220, 220, qRgb(0, 0, 0));
    PresentField();
    // The fake button runs its handler whether or not it is enabled.
    Win.Start.RunClickHandler();

    E.Button1Click();

    EXPECT_EQ(DropCount, 0);
    EXPECT_TRUE(StopRequested);
    EXPECT_TRUE(TableCleared);
    EXPECT_EQ(Win.Field.Refreshes, 1);
    EXPECT_EQ(Win.Reset.Clicks, 1);
    EXPECT_TRUE(Win.Start.Visible());
    EXPECT_FALSE(StopwatchRunning);
    EXPECT_EQ(Win.Pumps, 0);
    EXPECT_TRUE(IsFieldGray(BackBuffer, 220, 220));
    EXPECT_TRUE(IsFieldGray(PresentedField(), 220, 220));
    EXPECT_TRUE(IsFieldGray(PresentedField(), 220, 170));  // no lines with "ohne Linien"
}

TEST_F(ExperimentTest, ClearWithLinesShowsTheLinesOnTheCleanField)
{
    Win.WithLines.On = true;
    E.Button1Click();
    EXPECT_EQ(Win.Field.Refreshes, 1);
    // The mask drops the alpha byte, so 0 means black whatever the opacity.
    EXPECT_EQ(PresentedField().pixel(220, 170) & 0xFFFFFFu, 0u);
    EXPECT_EQ(BackBuffer.pixel(220, 170) & 0xFFFFFFu, 0u);
}

TEST_F(ExperimentTest, EndWithoutRunClosesTheWindow)
{
    E.EndeClick();
    EXPECT_TRUE(StopRequested);
    EXPECT_EQ(Win.Closes, 1);
    EXPECT_EQ(Win.Pumps, 0);
}

TEST_F(ExperimentTest, SpeedSliderGivesTenthsInExtended)
{
    // The slider clamps to 1..60, so 0 gives 0.1 and 99 gives 6.0. Its handler runs only on a real
    // move, so each row must differ from the one before after clamping; 0 after 20 does, 0 after 1
    // would not.
    const struct {
        int Position;
        Extended Factor;
    } Rows[] = {{1, 0.1L}, {60, 6.0L}, {20, 2.0L}, {0, 0.1L}, {99, 6.0L}};
    for (const auto& R : Rows) {
        SCOPED_TRACE(R.Position);
        Win.Speed.SetPosition(R.Position);
        EXPECT_EQ(SpeedFactor, R.Factor);
    }
}

TEST_F(ExperimentTest, ScaleButtonsDrawOrPaintOverTheLinesAndPresent)
{
    E.RadioButton2Click();
    EXPECT_GE(Screen.FindArea(0, 100, 70), 0);
    EXPECT_EQ(PresentedField().pixel(40, 220) & 0xFFFFFFu, 0u);
    EXPECT_EQ(PresentedField().pixel(100, 370) & 0xFFFFFFu, 0u);

    // Remembers how many areas were recorded, so that the search below finds only what the second
    // click presents.
    const std::size_t Seen = Screen.Areas.size();
    E.RadioButton1Click();
    EXPECT_GE(Screen.FindArea(Seen, 100, 370), 0);
    EXPECT_TRUE(IsFieldGray(PresentedField(), 220, 220));
    EXPECT_TRUE(IsFieldGray(PresentedField(), 100, 370));
}
