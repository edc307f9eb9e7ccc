// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "AllocationCounter.h"
#include "CaseName.h"
#include "ExperimentFixture.h"

// Runs the simulation with five drops and requires that AllocationCount stays the same between
// event pumps 100 and 400. One case has drops at rest and expects no present in that span; the
// other has falling drops with scale lines and expects more than 50, so that a run that draws
// nothing cannot pass for one that draws without allocating.
struct AllocationCase {
    const char* Name;
    Extended SinkSpeed;  // m/s given to every drop at the start
    bool Lines;
};

class PassAllocationTest : public ExperimentTest, public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(PassAllocationTest, PassesAfterWarmUpAllocateNothing)
{
    const AllocationCase& C = GetParam();
    Win.WithLines.On = C.Lines;
    Win.Speed.SetPosition(1);
    // Five columns: -30, -15, 0, 15 and 30 µm.
    for (int I = -2; I <= 2; ++I)
        PlaceDrop(I * 15 * Micrometre, 0, C.SinkSpeed, 6e-7);
    long AtWarm = 0, AtEnd = 0;
    long PresentsAtWarm = 0, PresentsAtEnd = 0;
    Win.EveryPump = [&](int Pump) {
        if (Pump == 100) {
            AtWarm = AllocationCount.load();
            PresentsAtWarm = Screen.Calls;
        }
        if (Pump == 400) {
            AtEnd = AllocationCount.load();
            PresentsAtEnd = Screen.Calls;
            StopRequested = true;
        }
    };
    E.RunSimulation();
    EXPECT_EQ(AtEnd - AtWarm, 0);
    // The counter itself works: a real allocation shows.
    const long Before = AllocationCount.load();
    // The volatile pointer keeps the compiler from dropping the unused new and delete pair.
    std::string* volatile Probe = new std::string(64, 'x');
    delete Probe;
    EXPECT_GT(AllocationCount.load(), Before);
    if (C.SinkSpeed != 0) {
        EXPECT_GT(PresentsAtEnd - PresentsAtWarm, 50);  // the passes measured really drew
    } else {
        EXPECT_EQ(PresentsAtEnd - PresentsAtWarm, 0);
    }
}

const AllocationCase AllocationCases[] = {{"SettledDrops", 0, false}, {"FallingDropsWithLines", -10, true}};

INSTANTIATE_TEST_SUITE_P(Cases, PassAllocationTest, ::testing::ValuesIn(AllocationCases), CaseName());
