// SPDX-License-Identifier: GPL-3.0-or-later
#include "DropMotion.h"

#include <cmath>
#include <limits>

Extended ComputeTimeStep(Extended SpeedFactor, std::int32_t DropCount)
{
    return (SpeedFactor * BaseTimeStep) * static_cast<Extended>(DropCount);
}

namespace {

#ifdef OELTROPFEN_SOFT_EXTENDED
// Computed in software, a kept value is the value itself (a divisor with its reciprocal); false outside the finite
// range.
template <typename Kept>
bool SplitExactly(Extended Value, Kept& Into)
{
    Into = Kept{Value};
    return IsFinite(Value);
}
#else
// Splits Value into Hi + Lo; false when the pair's extended sum is not Value (Value or its rest outside double's
// range).
bool SplitExactly(Extended Value, ExactPair& Pair)
{
    Pair.Hi = static_cast<double>(Value);
    Pair.Lo = static_cast<double>(Value - static_cast<Extended>(Pair.Hi));
    return std::isfinite(Pair.Hi) && SameBits(Pair, Value);
}
#endif

}  // namespace

void PrepareDropCaches(TDrop& Drop)
{
    const Extended R = Drop.Radius;
    Drop.Mass = (((SphereFactor * R) * R) * R) * OilDensity;
    bool Exact = SplitExactly(DragFactor * R, Drop.DragPerSpeed);
    Exact &= SplitExactly(Drop.Mass + MassGuard, Drop.MassDivisor);
    Exact &= SplitExactly(Drop.X * Drop.X, Drop.XSquared);
    Drop.FixedPairsExact = Exact;
    Drop.RimDistance = FieldRadius - R;
    // Below R² (1 - 2^-40) the correctly rounded root cannot exceed R, so the rim test is decided without it. The
    // bound is rounded down to double, which keeps it below.
    const Extended Inside = Drop.RimDistance > 0 ? (Drop.RimDistance * Drop.RimDistance) * (1.0L - 0x1p-40L) : -1.0L;
    double Bound = static_cast<double>(Inside);
    if (Bound > Inside) {
        Bound = std::nextafter(Bound, -std::numeric_limits<double>::infinity());
    }
    Drop.InsideSquared = Bound;
#ifdef OELTROPFEN_SOFT_EXTENDED
    // |Y| <= (|row offset| + 0.5) / PixelsPerMetre, but for the product's rounding; inside the rim when
    // X * X + Y * Y < InsideSquared, but for that sum's two roundings. The margins (1e-20 m², a relative 1e-9, 1e-6
    // rows) are far wider than those roundings and the ones in working this out in double.
    const double Room = (static_cast<double>(Drop.InsideSquared) - static_cast<double>(Drop.X * Drop.X)) - 1e-20;
    Drop.InsideRows = Room > 0 ? static_cast<std::int32_t>(std::floor(
                                     std::sqrt(Room) * (1 - 1e-9) * static_cast<double>(PixelsPerMetre) - 0.5 - 1e-6))
                               : -1;
    Drop.StillDt = std::numeric_limits<Extended>::quiet_NaN();
#endif
    // NaN never equals a voltage, so the first step computes the lift.
    Drop.FieldVoltage = std::numeric_limits<Extended>::quiet_NaN();
    Drop.Lift = {};
    Drop.PairsExact = false;
}

void PrepareLift(TDrop& Drop)
{
    Drop.FieldVoltage = Voltage;
    const Extended Fe = (Voltage * static_cast<Extended>(Drop.Charge)) / PlateDistance;
    const Extended Fg = (-Drop.Mass) * GravityAcceleration;
    Drop.PairsExact = SplitExactly(Fe + Fg, Drop.Lift) && Drop.FixedPairsExact;
#ifdef OELTROPFEN_SOFT_EXTENDED
    // A still velocity holds for one lift only.
    Drop.StillDt = std::numeric_limits<Extended>::quiet_NaN();
#endif
}

StepResult AdvanceDropPlain(TDrop& D, Extended Dt)
{
    const Extended R = D.Radius;
    const Extended M = (((SphereFactor * R) * R) * R) * OilDensity;
    const Extended Fg = (-M) * GravityAcceleration;
    const Extended Fe = (Voltage * static_cast<Extended>(D.Charge)) / PlateDistance;
    const Extended Fd = (DragFactor * R) * D.VY;
    D.AY = ((Fe + Fg) + Fd) / (M + MassGuard);
    D.VY = D.AY * Dt + D.VY;
    D.Y = D.VY * Dt + D.Y;
    D.PrevScreenY = D.ScreenY;
    D.ScreenY = PixelRow(D.Y);
    const Extended Squared = D.X * D.X + D.Y * D.Y;
    return {Squared, Sqrt(Squared) > FieldRadius - R};
}

StepResult StepDrop(std::int32_t Index)
{
    if (Index < 1 || Index > DropCount || Index > DropCapacity) {
        return {0, false};
    }
    return AdvanceDrop(Drops[Index], TimeStep);
}
