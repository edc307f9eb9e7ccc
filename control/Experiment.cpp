// SPDX-License-Identifier: GPL-3.0-or-later
#include "Experiment.h"

#include <string>

#include "DropMotion.h"
#include "DropTable.h"
#include "ExperimentState.h"
#include "FieldGeometry.h"
#include "FieldView.h"
#include "Runtime.h"

// Half the radius times twice the field's scale: the radius in field pixels, in the order the drawing always used.
constexpr Extended PixelRadiusScale = 2 * PixelsPerMetre;
// Stops the build if the field's scale changes, since every drop's ring count depends on this
// product.
static_assert(PixelRadiusScale == 10000000.0L);
constexpr Extended GaugeTicksPerSecond = 10000.0L;
constexpr std::int64_t GaugeTicksPerUpdate = 100;
constexpr Extended GaugePercent = 100.0L;
constexpr int SpeedSliderDivisor = 10;
constexpr int SprayRefusalCount = 40;
constexpr int StartBlankLength = 13;
constexpr int ResetBlankLength = 11;

// Keeps ActiveRuns() honest even if a handler inside the pump throws.
class ExperimentRunDepthGuard {
public:
    explicit ExperimentRunDepthGuard(int& Depth) : FDepth(Depth) { ++FDepth; }
    ~ExperimentRunDepthGuard() { --FDepth; }
    ExperimentRunDepthGuard(const ExperimentRunDepthGuard&) = delete;
    ExperimentRunDepthGuard& operator=(const ExperimentRunDepthGuard&) = delete;

private:
    int& FDepth;
};

// Example: a radius of 0.000001 is halved to 0.0000005 and scaled by 10000000, giving 5 rings.
std::int32_t PixelRadius(double Radius)
{
    const Extended Half = static_cast<Extended>(Radius) * 0.5L;
    return static_cast<std::int32_t>(Round(Half * PixelRadiusScale));
}

// The slider counts downwards: position 120 means 380 V, position 500 means 0 V.
int Experiment::SliderVoltage() const
{
    return VoltageSliderMax - FWindow.TrackBar1().Position();
}

// Casting before the division keeps the tenths: position 25 gives 2.5.
void Experiment::TakeSpeedFactor()
{
    SpeedFactor = static_cast<Extended>(FWindow.TrackBar2().Position()) / static_cast<Extended>(SpeedSliderDivisor);
}

void Experiment::FormCreateState()
{
    StopRequested = false;
    DropCount = 0;
    TakeSpeedFactor();
    StopwatchRunning = false;
}

void Experiment::CloseRequested()
{
    StopRequested = true;
}

void Experiment::RunSimulation()
{
    ExperimentRunDepthGuard Guard(FRunDepth);

    Voltage = static_cast<Extended>(SliderVoltage());
    if (Voltage != 0) {
        FloatingVoltage = Voltage;
    }
    StopRequested = false;

    for (;;) {
        // The loop pumps events itself so that every handler runs between two passes, and a spray after a clear
        // starts a nested run inside this pump: that nesting is the program's defined behaviour.
        FWindow.ProcessMessages();
        // A handler may have loaded a DLL that set the FPU to less precision.
        UseExtendedPrecision();

        TimeStep = ComputeTimeStep(SpeedFactor, DropCount);

        // StepDrop for every drop, with the pass's time step held in a local instead of reloaded per drop.
        const Extended Dt = TimeStep;
        // The stopwatch's dial follows SimTime alone, which no step, drawing or handler changes within the walk:
        // whether it is due, and where it stands, are the same for every drop of the pass and reckoned once.
        const bool GaugeDue = StopwatchRunning && Round(SimTime * GaugeTicksPerSecond) % GaugeTicksPerUpdate == 0;
        const int GaugeProgress = GaugeDue ? static_cast<int>(Round((SimTime - Int(SimTime)) * GaugePercent)) : 0;
        std::int32_t Candidate = 0;
        for (std::int32_t I = 1; I <= DropCount; ++I) {
            TDrop& D = Drops[I];
            const bool Outside = StepLeavesField(D, Dt);
            if (D.ScreenY != D.PrevScreenY) {
                if (FWindow.RadioButton2().Checked()) {
                    DrawScaleLines(true);
                }
                const std::int32_t Rings = PixelRadius(D.Radius);
                EraseDrop(D.PrevScreenX, D.PrevScreenY, Rings);
                DrawDrop(D.ScreenX, D.ScreenY, Rings, static_cast<double>(CentreDistance(D)));
                PresentField();
            }
            if (GaugeDue) {
                FWindow.Gauge1().SetProgress(GaugeProgress);
            }
            if (Outside) {
                Candidate = I;
            }
        }

        if (Candidate != 0) {
            const TDrop& C = Drops[Candidate];
            const std::int32_t Rings = PixelRadius(C.Radius) + 2;
            EraseDrop(C.ScreenX, C.ScreenY, Rings);
            EraseDrop(C.PrevScreenX, C.PrevScreenY, Rings);
            DeleteDrop(Candidate);
        }

        SimTime = SimTime + TimeStep;

        if (StopRequested || DropCount == 0) {
            break;
        }
    }

    PresentField();
    FWindow.Button3().SetEnabled(false);
}

void Experiment::TrackBar1Change()
{
    FWindow.UpDown1().SetPosition(SliderVoltage());
    Voltage = static_cast<Extended>(SliderVoltage());
    if (Voltage != 0) {
        FloatingVoltage = Voltage;
    }
    FWindow.Edit2().SetText(FloatToStr(Voltage));
    const bool FieldOff = Voltage == 0;
    FWindow.Panel5().SetVisible(FieldOff);
    FWindow.Panel6().SetVisible(FieldOff);
}

// Inverse of the mapping in TrackBar1Change: arrows at 380 put the slider at 120, which reads back
// as 380, so the two controls agree.
void Experiment::UpDown1Click()
{
    FWindow.TrackBar1().SetPosition(VoltageSliderMax - FWindow.UpDown1().Position());
}

void Experiment::FormActivateVoltage()
{
    FWindow.UpDown1().SetPosition(SliderVoltage());
    Voltage = static_cast<Extended>(SliderVoltage());
    FWindow.Edit2().SetText(FloatToStr(Voltage));
}

void Experiment::Button3Click()
{
    FWindow.Button6().SetVisible(true);
    FWindow.Button3().SetVisible(false);
    FWindow.Button7().SetVisible(false);
    StopwatchRunning = true;
    // The slider's highest position is 0 V, so timing begins with the field switched off.
    FWindow.TrackBar1().SetPosition(VoltageSliderMax);
    SimTime = 0;
    FWindow.Edit6().SetText(std::string(StartBlankLength, ' '));
}

void Experiment::Button6Click()
{
    FWindow.Button3().SetVisible(false);
    FWindow.Button6().SetVisible(false);
    FWindow.Button7().SetVisible(true);
    FWindow.Edit6().SetVisible(true);
    FWindow.Edit8().SetText(FloatToStr(FloatingVoltage) + " V");
    FWindow.Edit8().SetVisible(true);
    FWindow.Label6().SetVisible(true);
    StopwatchRunning = false;
    // Only the text is frozen; an active run goes on advancing SimTime until Button3Click or
    // Button7Click zeroes it.
    FWindow.Edit6().SetText(FloatToStrF(SimTime, ffFixed, 6, 2) + "s");
}

void Experiment::Button7Click()
{
    FWindow.Button3().SetVisible(true);
    FWindow.Button6().SetVisible(false);
    FWindow.Button7().SetVisible(false);
    FWindow.Edit6().SetVisible(false);
    FWindow.Edit6().SetText(std::string(ResetBlankLength, ' '));
    FWindow.Edit8().SetVisible(false);
    FWindow.Label6().SetVisible(false);
    FWindow.Gauge1().SetProgress(0);
    SimTime = 0;
    StopwatchRunning = false;
}

void Experiment::Button2Click()
{
    FWindow.Button3().SetEnabled(true);
    FWindow.Button7().RunClickHandler();
    // Tests the count before spraying: 40 drops still allow another spray, 41 do not. The
    // stopwatch has been reset by then either way.
    if (DropCount > SprayRefusalCount) {
        return;
    }
    // Decided before spraying, since SprayDrops clears TableCleared.
    const bool StartRun = DropCount == 0 || TableCleared;
    SprayDrops();
    if (StartRun) {
        RunSimulation();
    }
}

void Experiment::Button1Click()
{
    FWindow.PaintBox1().Refresh();
    ResetBackground();
    if (FWindow.RadioButton2().Checked()) {
        DrawScaleLines(true);
    }
    // Deletes from the last slot down, so no remaining drop has to move up. The loop relies on
    // DeleteDrop lowering DropCount.
    while (DropCount > 0) {
        DeleteDrop(DropCount);
    }
    StopRequested = true;
    // Lets the next spray start its own run even if the active loop has not yet reached its stop
    // check.
    TableCleared = true;
    FWindow.Button7().RunClickHandler();
}

void Experiment::EndeClick()
{
    StopRequested = true;
    FWindow.CloseMainWindow();
}

void Experiment::TrackBar2Change()
{
    TakeSpeedFactor();
}

void Experiment::DrawFieldAgain()
{
    if (FWindow.RadioButton2().Checked()) {
        DrawScaleLines(true);
    }
    for (std::int32_t I = 1; I <= DropCount; ++I) {
        const TDrop& D = Drops[I];
        DrawDrop(D.ScreenX, D.ScreenY, PixelRadius(D.Radius), static_cast<double>(CentreDistance(D)));
    }
}

void Experiment::RadioButton1Click()
{
    DrawScaleLines(false);
}

void Experiment::RadioButton2Click()
{
    DrawScaleLines(true);
}
