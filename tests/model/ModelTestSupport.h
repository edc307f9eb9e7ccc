// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared fixture of the model tests: every test starts from the program-load state.

#include <gtest/gtest.h>

#include <cstdint>

#include "DropTable.h"
#include "ExperimentState.h"

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { ResetModelToProgramLoad(); }
    void TearDown() override { ResetModelToProgramLoad(); }
};

// Seed that makes the next four draws Random(26), Random(80), Random(10), Random(80) give the wanted values;
// found by searching the generator's sequence outside the program.
struct DrawSeed {
    int A, B, C, D;
    std::uint32_t Seed;
};

// True when every field a caller can see is equal (the caches are checked where they matter).
inline bool SameVisibleFields(const TDrop& L, const TDrop& R)
{
    return L.X == R.X && L.Y == R.Y && L.VX == R.VX && L.VY == R.VY && L.AX == R.AX && L.AY == R.AY &&
           L.ScreenX == R.ScreenX && L.ScreenY == R.ScreenY && L.PrevScreenX == R.PrevScreenX &&
           L.PrevScreenY == R.PrevScreenY && L.Charge == R.Charge && L.Radius == R.Radius;
}
