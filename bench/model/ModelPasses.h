// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The table and the pass that the model's benchmarks time, shared by the Google Benchmark programs and the plain
// harness.

#include <cstdint>

#include "DropMotion.h"
#include "DropTable.h"
#include "ExperimentState.h"

// A table of sprayed drops at the start voltage, as after a few sprays.
inline void FillTable(int Count)
{
    ResetModelToProgramLoad();
    RandSeed = 20261215u;
    while (DropCount < Count)
        SprayDrops();
    while (DropCount > Count)
        DeleteDrop(DropCount);
    Voltage = 95;
    SpeedFactor = 2.0L;
}

// The pass's time step, then every drop in slot order as the run loop walks them; true when one has left the field.
inline bool StepEveryDrop()
{
    TimeStep = ComputeTimeStep(SpeedFactor, DropCount);
    const Extended Dt = TimeStep;
    bool AnyOutside = false;
    for (std::int32_t I = 1; I <= DropCount; ++I)
        AnyOutside |= StepLeavesField(Drops[I], Dt);
    return AnyOutside;
}

// The same table with the field switched off once the drops have fallen a while, as while the stopwatch runs: some of
// them have reached their terminal speed to the last bit, and their forces cancel exactly in every step.
inline void LetTableFall(int Count)
{
    FillTable(Count);
    Voltage = 0;
    for (int I = 0; I < 2000; ++I)
        StepEveryDrop();
}
