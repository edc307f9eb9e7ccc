// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTestSupport.h"

// Gives the experiment's globals values other than zero and false, fills two drop slots, then
// checks that ResetModelToProgramLoad puts them all back.
TEST_F(ModelTest, ResetRestoresProgramLoadValues)
{
    Voltage = 95;
    FloatingVoltage = 37;
    TimeStep = 1e-7L;
    SpeedFactor = 2;
    SimTime = 3.5L;
    StopRequested = true;
    TableCleared = true;
    StopwatchRunning = true;
    AddDrop(1e-6L, 2e-6L, 0, 0, ElementaryCharge, 5e-7L);
    AddDrop(-1e-6L, 0, 0, 0, ElementaryCharge, 5e-7L);

    ResetModelToProgramLoad();

    EXPECT_EQ(Voltage, 0.0L);
    EXPECT_EQ(FloatingVoltage, 0.0L);
    EXPECT_EQ(TimeStep, 0.0L);
    EXPECT_EQ(SpeedFactor, 0.0L);
    EXPECT_EQ(SimTime, 0.0L);
    EXPECT_FALSE(StopRequested);
    EXPECT_FALSE(TableCleared);
    EXPECT_FALSE(StopwatchRunning);
    EXPECT_EQ(DropCount, 0);
    // Slot 1 held a drop before the reset, so its contents must be wiped, not just hidden by a
    // DropCount of 0.
    EXPECT_TRUE(SameVisibleFields(Drops[1], TDrop{}));
    // A drop added after the reset starts clean in slot 1.
    AddDrop(0, 0, 0, 0, ElementaryCharge, 5e-7L);
    EXPECT_EQ(DropCount, 1);
    EXPECT_EQ(Drops[1].ScreenX, 220);
}
