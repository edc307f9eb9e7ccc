// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one pass of the run loop, drawing and presenting into the real field layer, with a pump that only
// decides when to stop.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "DropMotion.h"
#include "DropTable.h"
#include "Experiment.h"
#include "ExperimentState.h"
#include "FakeWindow.h"
#include "FieldView.h"
#include "Runtime.h"

class NullScreen : public FieldScreen {
public:
    void FieldPresented(const QRect&) override { ++Presents; }
    long Presents = 0;
};

enum class Motion { Floating, Falling, EveryRowChanges };

static Extended MassOf(double Radius)
{
    const Extended R = Radius;
    return (((SphereFactor * R) * R) * R) * OilDensity;
}

// Drops spread over the field: each in its own column, rows a few pixels apart.
static void PlaceDrops(int Count, Motion How, Extended Volts)
{
    for (int I = 0; I < Count; ++I) {
        const double Radius = 3e-7 + (I % 8) * 1e-7;
        const Extended X = ((I % 9) - 4) * 7 * Micrometre;
        const Extended Y = ((I / 9) - 2) * 4 * Micrometre;
        const Extended Mass = MassOf(Radius);
        Extended Charge = ElementaryCharge;
        Extended VY = 0;
        if (How == Motion::Floating)
            Charge = Mass * GravityAcceleration * PlateDistance / Volts;
        if (How == Motion::Falling)
            VY = -(Mass * GravityAcceleration) / (-DragFactor * static_cast<Extended>(Radius));
        AddDrop(X, Y, 0, VY, Charge, Radius);
    }
}

static void BM_Pass(benchmark::State& State, int Count, Motion How)
{
    ResetModelToProgramLoad();
    ResetBackground();
    NullScreen Screen;
    SetFieldScreen(&Screen);
    FakeWindow Win;
    Experiment E(Win);
    Win.Wire(E);
    Win.MaxPumps = 1 << 30;
    const bool Falls = How != Motion::Floating;
    Win.Speed.SetPosition(Falls ? 60 : 20);
    Win.Slider.SetPosition(Falls ? 500 : 300);
    Win.WithLines.On = Falls;
    PlaceDrops(Count, How, 200);

    long Passes = 0;
    int Flip = 1;
    Win.EveryPump = [&](int) {
        if (!State.KeepRunning()) {
            StopRequested = true;
            return;
        }
        ++Passes;
        if (How == Motion::EveryRowChanges) {
            // Rock every drop by one row per pass around its start row.
            Flip = -Flip;
            const Extended Step = ComputeTimeStep(SpeedFactor, DropCount);
            for (int I = 1; I <= DropCount; ++I)
                Drops[I].VY = Flip * 0.2L * Micrometre / Step;
        } else if (DropCount < Count) {
            PlaceDrops(Count - DropCount, How, 200);  // drops that fell out of the field come back at the top
        }
    };
    E.RunSimulation();
    State.counters["presents_per_pass"] =
        benchmark::Counter(static_cast<double>(Screen.Presents) / static_cast<double>(Passes ? Passes : 1));
    SetFieldScreen(nullptr);
}

BENCHMARK_CAPTURE(BM_Pass, floating_5, 5, Motion::Floating);
BENCHMARK_CAPTURE(BM_Pass, floating_45, 45, Motion::Floating);
BENCHMARK_CAPTURE(BM_Pass, falling_speed6_lines_5, 5, Motion::Falling);
BENCHMARK_CAPTURE(BM_Pass, falling_speed6_lines_45, 45, Motion::Falling);
BENCHMARK_CAPTURE(BM_Pass, every_row_changes_lines_5, 5, Motion::EveryRowChanges);
BENCHMARK_CAPTURE(BM_Pass, every_row_changes_lines_45, 45, Motion::EveryRowChanges);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    CreateBackBuffer(FieldSize, FieldSize);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
