// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "DropMotion.h"
#include "DropTable.h"
#include "ExperimentState.h"

namespace {

// A table of sprayed drops at the start voltage, as after a few sprays.
void FillTable(int Count)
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

// Seconds per drop step of a pass over State.range(0) drops, shown with an SI prefix ("25n" is 25 ns).
void CountPerDrop(benchmark::State& State)
{
    State.counters["per_drop"] =
        benchmark::Counter(static_cast<double>(State.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StepDrop(benchmark::State& State)
{
    FillTable(5);
    TimeStep = ComputeTimeStep(SpeedFactor, DropCount);
    std::int32_t Index = 1;
    for (auto _ : State) {
        benchmark::DoNotOptimize(StepDrop(Index));
        Index = Index == DropCount ? 1 : Index + 1;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_StepDrop);

// The pass's time step, then every drop in slot order as the run loop walks them; true when one has left the field.
bool StepEveryDrop()
{
    TimeStep = ComputeTimeStep(SpeedFactor, DropCount);
    const Extended Dt = TimeStep;
    bool AnyOutside = false;
    for (std::int32_t I = 1; I <= DropCount; ++I)
        AnyOutside |= AdvanceDrop(Drops[I], Dt).Outside;
    return AnyOutside;
}

// One pass of the run loop without the event pump and drawing: time step, then every drop in slot order.
void BM_Pass(benchmark::State& State)
{
    FillTable(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        benchmark::DoNotOptimize(StepEveryDrop());
        SimTime = SimTime + TimeStep;
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
    CountPerDrop(State);
}
BENCHMARK(BM_Pass)->Arg(5)->Arg(45);

// The same pass while the voltage changes every pass, so the electric force is never reused.
void BM_PassVoltageChanging(benchmark::State& State)
{
    FillTable(static_cast<int>(State.range(0)));
    int Step = 0;
    for (auto _ : State) {
        Voltage = 90 + (Step++ & 7);
        benchmark::DoNotOptimize(StepEveryDrop());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_PassVoltageChanging)->Arg(45);

// The step as it was before the per-drop values became pairs of doubles, kept as the yardstick for the new one: its
// own table of records with every cache in extended, called out of line once per drop as the run loop called it.
struct TodayDrop {
    Extended X, Y, VX, VY, AX, AY;
    std::int32_t ScreenX, ScreenY, PrevScreenX, PrevScreenY;
    double Charge, Radius;
    Extended Mass, Weight, DragPerSpeed, MassDivisor, XSquared, RimDistance, InsideSquared, FieldVoltage, ElectricForce;
};
TodayDrop TodayDrops[DropCapacity + 1];

struct TodayResult {
    Extended SquaredDistance;
    bool Outside;
};

void FillTodayTable()
{
    for (std::int32_t I = 1; I <= DropCount; ++I) {
        const TDrop& S = Drops[I];
        TodayDrop& D = TodayDrops[I];
        D = {S.X,
             S.Y,
             S.VX,
             S.VY,
             S.AX,
             S.AY,
             S.ScreenX,
             S.ScreenY,
             S.PrevScreenX,
             S.PrevScreenY,
             S.Charge,
             S.Radius,
             {},
             {},
             {},
             {},
             {},
             {},
             {},
             {},
             {}};
        const Extended R = D.Radius;
        D.Mass = (((SphereFactor * R) * R) * R) * OilDensity;
        D.Weight = (-D.Mass) * GravityAcceleration;
        D.DragPerSpeed = DragFactor * R;
        D.MassDivisor = D.Mass + MassGuard;
        D.XSquared = D.X * D.X;
        D.RimDistance = FieldRadius - R;
        D.InsideSquared = D.RimDistance > 0 ? (D.RimDistance * D.RimDistance) * (1.0L - 0x1p-40L) : -1.0L;
        D.FieldVoltage = std::numeric_limits<Extended>::quiet_NaN();
    }
}

__attribute__((noinline)) TodayResult TodayStep(std::int32_t Index)
{
    if (Index < 1 || Index > DropCount || Index > DropCapacity)
        return {0, false};
    TodayDrop& D = TodayDrops[Index];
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
    return {Squared, Sqrt(Squared) > D.RimDistance};
}

void BM_PassToday(benchmark::State& State)
{
    FillTable(static_cast<int>(State.range(0)));
    FillTodayTable();
    for (auto _ : State) {
        TimeStep = ComputeTimeStep(SpeedFactor, DropCount);
        bool AnyOutside = false;
        for (std::int32_t I = 1; I <= DropCount; ++I)
            AnyOutside |= TodayStep(I).Outside;
        benchmark::DoNotOptimize(AnyOutside);
        SimTime = SimTime + TimeStep;
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
    CountPerDrop(State);
}
BENCHMARK(BM_PassToday)->Arg(5)->Arg(45);

// The step written out plainly, recomputing every per-drop value, as the yardstick for the cached step.
StepResult PlainStep(std::int32_t Index)
{
    return AdvanceDropPlain(Drops[Index], TimeStep);
}

void BM_PassPlain(benchmark::State& State)
{
    FillTable(static_cast<int>(State.range(0)));
    for (auto _ : State) {
        TimeStep = ComputeTimeStep(SpeedFactor, DropCount);
        bool AnyOutside = false;
        for (std::int32_t I = 1; I <= DropCount; ++I)
            AnyOutside |= PlainStep(I).Outside;
        benchmark::DoNotOptimize(AnyOutside);
    }
    CountPerDrop(State);
}
BENCHMARK(BM_PassPlain)->Arg(45);

}  // namespace
