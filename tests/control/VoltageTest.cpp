// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>
#include <ostream>
#include <string>

#include "CaseName.h"
#include "ExperimentFixture.h"

// Checks that the voltage slider, the arrows, the display, the two covers and the simulation's
// voltages agree after each way of changing the voltage. The slider's position is the source: the
// voltage is 500 minus it, and its change handler passes the value on to the rest. An arrow click
// works by moving the slider, so it goes through the same handler. The table rows each start from
// the activated state: slider 405, 95 V, floating voltage 0.
TEST_F(ExperimentTest, ActivationShowsStartVoltageWithoutTakingItAsFloating)
{
    EXPECT_EQ(Voltage, 95);
    EXPECT_EQ(FloatingVoltage, 0);
    EXPECT_EQ(Win.Arrows.Position(), 95);
    EXPECT_EQ(Win.VoltageDisplay.Text(), "95");
    EXPECT_FALSE(Win.TopCover.Visible());
    EXPECT_FALSE(Win.BottomCover.Visible());
    EXPECT_EQ(Win.Slider.Changes, 0);
}

struct VoltageCase {
    const char* Name;
    std::function<void(FakeWindow&)> Act;
    int Slider;
    int Volts;
    // Follows Volts except at 0 V, where the last value above zero is kept; 0 means that none was
    // taken yet.
    int Floating;
    bool Covers;
    int HandlerRuns;  // slider change handler runs caused by Act
};

// Shown by name in failure messages instead of the bytes of the row.
void PrintTo(const VoltageCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class VoltageControlTest : public ExperimentTest, public ::testing::WithParamInterface<VoltageCase> {};

// Example: position 463 gives 500 - 463 = 37 V, and position -20 is clamped to 0 and gives 500 V.
const VoltageCase VoltageCases[] = {
    {"TopEnd", [](FakeWindow& W) { W.Slider.SetPosition(0); }, 0, 500, 500, false, 1},
    {"ClampedBelowTop", [](FakeWindow& W) { W.Slider.SetPosition(-20); }, 0, 500, 500, false, 1},
    {"To37Volts", [](FakeWindow& W) { W.Slider.SetPosition(463); }, 463, 37, 37, false, 1},
    {"BottomEndKeepsFloating",
     [](FakeWindow& W) {
         W.Slider.SetPosition(463);
         W.Slider.SetPosition(500);
     },
     500, 0, 37, true, 2},
    {"BottomEndBeforeAnyVoltage", [](FakeWindow& W) { W.Slider.SetPosition(500); }, 500, 0, 0, true, 1},
    {"OneUpFromBottom",
     [](FakeWindow& W) {
         W.Slider.SetPosition(500);
         W.Slider.SetPosition(499);
     },
     499, 1, 1, false, 2},
    {"SamePositionRunsNothing", [](FakeWindow& W) { W.Slider.SetPosition(405); }, 405, 95, 0, false, 0},
    {"UpperArrowAt95", [](FakeWindow& W) { W.Arrows.ClickArrow(+1); }, 404, 96, 96, false, 1},
    {"LowerArrowAt95", [](FakeWindow& W) { W.Arrows.ClickArrow(-1); }, 406, 94, 94, false, 1},
    {"UpperArrowAt500",
     [](FakeWindow& W) {
         W.Slider.SetPosition(0);
         // Already at the upper limit, so the slider does not move and the handler count stays at
         // 1.
         W.Arrows.ClickArrow(+1);
     },
     0, 500, 500, false, 1},
    {"LowerArrowAt0",
     [](FakeWindow& W) {
         W.Slider.SetPosition(500);
         W.Arrows.ClickArrow(-1);
     },
     500, 0, 0, true, 1},
    {"ArrowsFromBottomUp",
     [](FakeWindow& W) {
         W.Slider.SetPosition(500);
         // From 0 V the arrow moves the slider to 499. The resulting 1 V is taken as floating
         // voltage and uncovers the field again.
         W.Arrows.ClickArrow(+1);
     },
     499, 1, 1, false, 2},
    {"TypedTextOverwritten",
     [](FakeWindow& W) {
         // Typed text is not read as a voltage; the next slider move replaces it with 500 - 300 =
         // 200.
         W.VoltageDisplay.SetText("123abc");
         W.Slider.SetPosition(300);
     },
     300, 200, 200, false, 1},
};

TEST_P(VoltageControlTest, SliderArrowsDisplayCoversAndVoltageStayInStep)
{
    const VoltageCase& C = GetParam();
    C.Act(Win);
    EXPECT_EQ(Win.Slider.Position(), C.Slider);
    EXPECT_EQ(Voltage, static_cast<Extended>(C.Volts));
    EXPECT_EQ(FloatingVoltage, static_cast<Extended>(C.Floating));
    EXPECT_EQ(Win.Arrows.Position(), C.Volts);
    EXPECT_EQ(Win.VoltageDisplay.Text(), std::to_string(C.Volts));
    EXPECT_EQ(Win.TopCover.Visible(), C.Covers);
    EXPECT_EQ(Win.BottomCover.Visible(), C.Covers);
    EXPECT_EQ(Win.Slider.Changes, C.HandlerRuns);
}

INSTANTIATE_TEST_SUITE_P(Cases, VoltageControlTest, ::testing::ValuesIn(VoltageCases), CaseName());

TEST_F(ExperimentTest, RepeatedChangeHandlerGivesTheSameResult)
{
    Win.Slider.SetPosition(450);
    // Called directly, without a slider move. The handler works from the slider's current
    // position, so running it again must not add up or shift anything.
    E.TrackBar1Change();
    E.TrackBar1Change();
    EXPECT_EQ(Voltage, 50);
    EXPECT_EQ(FloatingVoltage, 50);
    EXPECT_EQ(Win.Arrows.Position(), 50);
    EXPECT_EQ(Win.VoltageDisplay.Text(), "50");
}
