// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One drop through one time step: weight, electric force and Stokes drag, semi-implicit Euler.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "DropTable.h"
#include "ExperimentState.h"
#include "Runtime.h"

constexpr Extended OilDensity = 875.3L;
constexpr Extended GravityAcceleration = 9.81L;
constexpr Extended PlateDistance = 0.006L;
constexpr Extended AirViscosity = 1.8e-5L;
constexpr Extended MassGuard = 1e-20L;
constexpr Extended FieldRadius = 4.25e-5L;
constexpr Extended BaseTimeStep = 1e-8L;
// 4/3 and pi each rounded to extended, then multiplied in extended.
constexpr Extended SphereFactor = (Extended(4) / Extended(3)) * Extended(3.14159265358979323846264338327950288L);
// -6 * pi * 1.8e-5, the extended value nearest to the decimal.
constexpr Extended DragFactor = -3.3929200658769766975e-4L;

struct StepResult {
    Extended SquaredDistance;  // X * X + Y * Y, m²
    bool Outside;              // the drop's edge has passed the field's rim
    // Distance from the field's centre, m. Taken only where needed: most steps never ask for it.
    Extended CentreDistance() const { return Sqrt(SquaredDistance); }
};

// A drop's distance from the field's centre after its step, m: the root of the same X * X + Y * Y. The run loop
// takes it this way where it draws, so that the step's extended result need not be kept in memory for the rare
// redraw.
inline Extended CentreDistance(const TDrop& D)
{
    return Sqrt(D.X * D.X + D.Y * D.Y);
}

// (SpeedFactor * BaseTimeStep) * DropCount
Extended ComputeTimeStep(Extended SpeedFactor, std::int32_t DropCount);
// Advances drop Index (1 .. DropCount) by TimeStep under Voltage. Outside 1 .. DropCount it does nothing.
StepResult StepDrop(std::int32_t Index);
// Recomputes the cached fields of a drop from its X and Radius and empties its lift, which the next step computes
// from Charge (AddDrop does this; call it after writing X, Charge or Radius directly).
void PrepareDropCaches(TDrop& Drop);
// Lift for the current Voltage; the step calls it when Voltage no longer has FieldVoltage's bits.
void PrepareLift(TDrop& Drop);
// The step with every per-drop value recomputed, for a drop whose values do not fit their pairs.
StepResult AdvanceDropPlain(TDrop& Drop, Extended Dt);

// The bytes that hold an extended value's sign, exponent and significand; the rest of its storage is padding.
constexpr std::size_t ExtendedBytes = 10;

// Whether two extended values have the same bits (so -0 and +0 differ, and a NaN may equal itself).
inline bool SameBits(const Extended& A, const Extended& B)
{
#ifdef OELTROPFEN_SOFT_EXTENDED
    // Field by field: a byte-wise comparison is a loop in WebAssembly.
    return A.Significand == B.Significand && A.SignExponent == B.SignExponent;
#else
    return std::memcmp(&A, &B, ExtendedBytes) == 0;
#endif
}

// One step's motion on the kept values (the pairs exact): AY, VY, Y and the drop's rows.
//
// Order of operations, each rounded to extended:
//   m = (((SphereFactor * r) * r) * r) * OilDensity      Fg = (-m) * GravityAcceleration
//   Fe = (Voltage * Charge) / PlateDistance             Fd = (DragFactor * r) * VY
//   AY = ((Fe + Fg) + Fd) / (m + MassGuard)             VY = AY * Dt + VY        Y = VY * Dt + Y
// DragFactor * r, m + MassGuard, X * X and Fe + Fg (while Voltage keeps its bits) do not change from step to step, so
// each is computed once in that order and kept as a pair of doubles (Fg only within Fe + Fg, from the kept m): Hi is
// the extended result rounded to double, and Lo = result - Hi is exact in extended (at most 11 significant bits) and
// in double (within its range), so the pair's extended sum is the very result again. PrepareDropCaches and PrepareLift
// check that sum and send a drop whose values leave double's range to the plain step.
[[gnu::always_inline]] inline void MoveDrop(TDrop& D, Extended Dt)
{
#ifdef OELTROPFEN_SOFT_EXTENDED
    if (SameBits(D.VY, D.StillVY) && SameBits(Dt, D.StillDt)) [[likely]] {
        D.AY = D.StillAY;
        D.Y = D.Travel + D.Y;
    } else {
        const Extended Before = D.VY;
        const Extended Fd = D.DragPerSpeed * D.VY;
        D.AY = (D.Lift + Fd) / D.MassDivisor;
        D.VY = D.AY * Dt + D.VY;
        const Extended Travel = D.VY * Dt;
        D.Y = Travel + D.Y;
        if (SameBits(D.VY, Before)) {
            D.StillVY = Before;
            D.StillDt = Dt;
            D.StillAY = D.AY;
            D.Travel = Travel;
        }
    }
#else
    const Extended Fd = D.DragPerSpeed * D.VY;
    D.AY = (D.Lift + Fd) / D.MassDivisor;
    D.VY = D.AY * Dt + D.VY;
    D.Y = D.VY * Dt + D.Y;
#endif
    D.PrevScreenY = D.ScreenY;
    D.ScreenY = PixelRow(D.Y);
}

// Before the kept values serve a step: the lift for the current Voltage; false when they cannot serve it (the plain
// step then).
[[gnu::always_inline]] inline bool PairsServe(TDrop& D)
{
    // Comparing the bits keeps -0 and +0 apart and never matches the NaN that marks an empty cache.
    if (!SameBits(Voltage, D.FieldVoltage)) [[unlikely]] {
        PrepareLift(D);
    }
    return D.PairsExact;
}

// StepDrop for a drop already looked up, with the time step passed in. Inline so that the run loop's walk keeps Dt
// in a register and the result never passes through memory.
inline StepResult AdvanceDrop(TDrop& D, Extended Dt)
{
    if (!PairsServe(D)) [[unlikely]] {
        return AdvanceDropPlain(D, Dt);
    }
    MoveDrop(D, Dt);
    const Extended Squared = D.XSquared + D.Y * D.Y;
    if (Squared < D.InsideSquared) [[likely]] {
        return {Squared, false};
    }
    return {Squared, Sqrt(Squared) > D.RimDistance};
}

// The run loop's step: AdvanceDrop's motion and its rim decision, without the squared distance, which the loop does
// not need; computed in software, a drop whose row lies well inside is decided by its row alone.
inline bool StepLeavesField(TDrop& D, Extended Dt)
{
    if (!PairsServe(D)) [[unlikely]] {
        return AdvanceDropPlain(D, Dt).Outside;
    }
    MoveDrop(D, Dt);
#ifdef OELTROPFEN_SOFT_EXTENDED
    // Below 2^-13 m (far beyond the field) the row is the rounded product itself.
    const std::int32_t Offset = FieldCentre - D.ScreenY;
    if (D.Y.Exponent() < SoftExtended::Bias - 13 && (Offset < 0 ? -Offset : Offset) <= D.InsideRows) [[likely]] {
        return false;
    }
#endif
    const Extended Squared = D.XSquared + D.Y * D.Y;
    if (Squared < D.InsideSquared) [[likely]] {
        return false;
    }
    return Sqrt(Squared) > D.RimDistance;
}
