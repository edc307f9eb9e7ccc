#include "DropMotion.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "ExperimentState.h"

Extended ComputeTimeStep(Extended SpeedFactor, std::int32_t DropCount)
{
    return (SpeedFactor * BaseTimeStep) * static_cast<Extended>(DropCount);
}

void PrepareDropCaches(TDrop &Drop)
{
    const Extended R = Drop.Radius;
    Drop.Mass = (((SphereFactor * R) * R) * R) * OilDensity;
    Drop.Weight = (-Drop.Mass) * GravityAcceleration;
    Drop.DragPerSpeed = DragFactor * R;
    Drop.MassDivisor = Drop.Mass + MassGuard;
    Drop.XSquared = Drop.X * Drop.X;
    Drop.RimDistance = FieldRadius - R;
    // Below R² (1 - 2^-40) the correctly rounded root cannot exceed R, so the rim test is decided without it.
    Drop.InsideSquared = Drop.RimDistance > 0 ? (Drop.RimDistance * Drop.RimDistance) * (1.0L - 0x1p-40L) : -1.0L;
    // NaN never equals a voltage, so the first step computes the force.
    Drop.FieldVoltage = std::numeric_limits<Extended>::quiet_NaN();
    Drop.ElectricForce = 0;
}

// The bytes that hold an extended value's sign, exponent and significand; the rest of its storage is padding.
constexpr std::size_t ExtendedBytes = 10;

TStepResult StepDrop(std::int32_t Index)
{
    if (Index < 1 || Index > DropCount || Index > DropCapacity)
        return {0, false};
    TDrop &D = Drops[Index];

    // The quotient depends only on Voltage and the fixed charge; comparing the value's bits keeps -0 and +0 apart
    // and never matches the NaN that marks an empty cache.
    if (std::memcmp(&Voltage, &D.FieldVoltage, ExtendedBytes) != 0) {
        D.FieldVoltage = Voltage;
        D.ElectricForce = (Voltage * static_cast<Extended>(D.Charge)) / PlateDistance;
    }
    const Extended Fd = D.DragPerSpeed * D.VY;
    D.AY = ((D.ElectricForce + D.Weight) + Fd) / D.MassDivisor;
    D.VY = D.AY * TimeStep + D.VY;
    D.Y = D.VY * TimeStep + D.Y;

    D.PrevScreenY = D.ScreenY;
    D.ScreenY = PixelRow(D.Y);

    const Extended Squared = D.XSquared + D.Y * D.Y;
    if (Squared < D.InsideSquared)
        return {Squared, false};
    return {Squared, std::sqrt(Squared) > D.RimDistance};
}
