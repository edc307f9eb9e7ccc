// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drop table and the spray.

#include <cstdint>

#include "FieldGeometry.h"
#include "Runtime.h"

constexpr Extended ElementaryCharge = 1.602176462e-19L;
constexpr int DropCapacity = 100;
constexpr int SprayBatch = 5;

// An extended value kept as two doubles whose extended sum gives it back exactly (Hi is the value rounded to double,
// Lo the rest). Two 8-byte loads and one add cost less than one 10-byte load, which the x87 unit microcodes.
#ifdef OELTROPFEN_SOFT_EXTENDED
// Computed in software, the value itself loads as cheaply as two doubles and needs no add: the pair is the value.
struct ExactPair {
    Extended Value;
    operator Extended() const { return Value; }
};
// A divisor: the value and its reciprocal, with which a division costs multiplications only.
using ExactDivisor = SoftDivisor;
// A bound that each step compares with: kept in the type it is compared in, not converted from a double every time.
using StepBound = Extended;
#else
struct ExactPair {
    double Hi;
    double Lo;
    operator Extended() const { return static_cast<Extended>(Hi) + static_cast<Extended>(Lo); }
};
using ExactDivisor = ExactPair;
using StepBound = double;
#endif

struct TDrop {
    Extended X;
    Extended Y;
    Extended VX;
    Extended VY;
    Extended AX;
    Extended AY;
    std::int32_t ScreenX;
    std::int32_t ScreenY;
    std::int32_t PrevScreenX;
    std::int32_t PrevScreenY;
    double Charge;
    double Radius;
    // Per-drop values that StepDrop would otherwise recompute every step; AddDrop sets them (PrepareDropCaches in
    // DropMotion.h).
    Extended Mass;             // (((SphereFactor * r) * r) * r) * OilDensity; read only when the lift is recomputed
    ExactPair DragPerSpeed;    // DragFactor * r
    ExactDivisor MassDivisor;  // Mass + MassGuard
    ExactPair XSquared;        // X * X
    Extended RimDistance;      // FieldRadius - r
    StepBound InsideSquared;   // a squared distance below which the drop is surely inside: no square root needed
    // Lift = Fe + Fg with Fe = (Voltage * Charge) / PlateDistance, valid while Voltage has FieldVoltage's bits.
    Extended FieldVoltage;
    ExactPair Lift;
    bool FixedPairsExact;  // DragPerSpeed, MassDivisor and XSquared each fit their pair
    bool PairsExact;       // those and Lift: the step may use the pairs
#ifdef OELTROPFEN_SOFT_EXTENDED
    // Computed in software, every operation a step leaves out counts. A step that leaves VY as it was, at a time step
    // Dt, will do so again for the same VY and Dt while the lift stays, with the same AY and the same VY * Dt: those
    // are kept here, and such a step only adds Travel to Y (a falling or floating drop does this almost every step).
    Extended StillVY;
    Extended StillDt;  // NaN while nothing is kept
    Extended StillAY;
    Extended Travel;  // StillVY * StillDt
    // Rows from the field's centre within which the drop surely lies inside the rim: the run loop's rim test needs
    // no X * X + Y * Y there (-1: no such row).
    std::int32_t InsideRows;
#endif
};

// Slots 1 .. DropCapacity; slot 0 is never used.
extern TDrop Drops[DropCapacity + 1];
extern std::int32_t DropCount;

// Appends a drop in slot DropCount + 1. With a full table it does nothing.
void AddDrop(Extended X, Extended Y, Extended VX, Extended VY, Extended Charge, Extended Radius);
// Removes slot Index and closes the gap. Outside 1 .. DropCount it does nothing.
void DeleteDrop(std::int32_t Index);
// Five random drops; TableCleared := false.
void SprayDrops();
