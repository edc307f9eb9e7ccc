#pragma once
// One drop through one time step: weight, electric force and Stokes drag, semi-implicit Euler.

#include <cstdint>

#include "Runtime.h"

constexpr Extended OilDensity = 875.3L;
constexpr Extended GravityAcceleration = 9.81L;
constexpr Extended PlateDistance = 0.006L;
constexpr Extended AirViscosity = 1.8e-5L;
constexpr Extended MassGuard = 1e-20L;
constexpr Extended FieldRadius = 4.25e-5L;
constexpr Extended BaseTimeStep = 1e-8L;
// 4/3 * pi and -6 * pi * 1.8e-5, each the extended value the definitions give.
extern const Extended SphereFactor;
extern const Extended DragFactor;

struct TStepResult {
    Extended CentreDistance;  // m
    bool Outside;             // the drop's edge has passed the field's rim
};

// (SpeedFactor * BaseTimeStep) * DropCount
Extended ComputeTimeStep(Extended SpeedFactor, std::int32_t DropCount);
// Advances drop Index (1 .. DropCount) by TimeStep under Voltage.
TStepResult StepDrop(std::int32_t Index);
