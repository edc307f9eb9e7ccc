#pragma once
// One drop through one time step: weight, electric force and Stokes drag, semi-implicit Euler.

#include <cmath>
#include <cstdint>

#include "DropTable.h"
#include "Runtime.h"

constexpr Extended OilDensity = 875.3L;
constexpr Extended GravityAcceleration = 9.81L;
constexpr Extended PlateDistance = 0.006L;
constexpr Extended AirViscosity = 1.8e-5L;
constexpr Extended MassGuard = 1e-20L;
constexpr Extended FieldRadius = 4.25e-5L;
constexpr Extended BaseTimeStep = 1e-8L;
// 4/3 and pi each rounded to extended, then multiplied in extended.
constexpr Extended SphereFactor = (4.0L / 3.0L) * 3.14159265358979323846264338327950288L;
// -6 * pi * 1.8e-5, the extended value nearest to the decimal.
constexpr Extended DragFactor = -3.3929200658769766975e-4L;

struct TStepResult {
    Extended SquaredDistance;  // X * X + Y * Y, m²
    bool Outside;              // the drop's edge has passed the field's rim
    // Distance from the field's centre, m. Taken only where needed: most steps never ask for it.
    Extended CentreDistance() const { return std::sqrt(SquaredDistance); }
};

// (SpeedFactor * BaseTimeStep) * DropCount
Extended ComputeTimeStep(Extended SpeedFactor, std::int32_t DropCount);
// Advances drop Index (1 .. DropCount) by TimeStep under Voltage. Outside 1 .. DropCount it does nothing.
TStepResult StepDrop(std::int32_t Index);
// Recomputes the cached fields of a drop from its X, Charge and Radius (AddDrop does this; call it after
// writing those fields directly).
void PrepareDropCaches(TDrop &Drop);
