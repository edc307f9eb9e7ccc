#pragma once
// The drop table, the metre-to-pixel mapping and the spray.

#include <cstdint>

#include "Runtime.h"

constexpr int FieldCentre = 220;
constexpr Extended PixelsPerMetre = 5000000.0L;
constexpr Extended ElementaryCharge = 1.602176462e-19L;
constexpr int DropCapacity = 100;
constexpr int SprayBatch = 5;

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
    // Bit-identical caches of per-drop values that StepDrop would otherwise recompute every step (set by AddDrop).
    Extended Mass;         // (((SphereFactor * r) * r) * r) * OilDensity
    Extended Weight;       // (-Mass) * GravityAcceleration
    Extended DragPerSpeed; // DragFactor * r
    Extended MassDivisor;  // Mass + MassGuard
    Extended XSquared;     // X * X
    Extended RimDistance;  // FieldRadius - r
    Extended InsideSquared;  // a squared distance below which the drop is surely inside: no square root needed
    // Electric force (Voltage * Charge) / PlateDistance, valid while Voltage equals FieldVoltage.
    Extended FieldVoltage;
    Extended ElectricForce;
};

// Slots 1 .. DropCapacity; slot 0 is never used.
extern TDrop Drops[DropCapacity + 1];
extern std::int32_t DropCount;

// Metres to field pixels: the product in extended, rounded ties-to-even. Inline for the per-drop step.
inline std::int32_t PixelColumn(Extended X)
{
    return static_cast<std::int32_t>(Round(X * PixelsPerMetre) + FieldCentre);
}
inline std::int32_t PixelRow(Extended Y)
{
    return static_cast<std::int32_t>(FieldCentre - Round(Y * PixelsPerMetre));
}

// Appends a drop in slot DropCount + 1. With a full table it does nothing.
void AddDrop(Extended X, Extended Y, Extended VX, Extended VY, Extended Charge, Extended Radius);
// Removes slot Index and closes the gap. Outside 1 .. DropCount it does nothing.
void DeleteDrop(std::int32_t Index);
// Five random drops; TableCleared := false.
void SprayDrops();
