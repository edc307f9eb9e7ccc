// Pace of the run loop in the real main window on an X screen (DISPLAY, or a private Xvfb started here): passes per
// second of a loop that only pumps events, of RunSimulation with 5 and 45 drops, and with 45 drops falling fast
// with scale lines against 45 drops that hardly change rows. All figures come from one process, so the ratios at
// the end compare like with like. Each case runs once for a few seconds of wall time (Iterations(1)).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "DropTable.h"
#include "ExperimentState.h"
#include "Runtime.h"
#include "Unit1.h"
#include "Widgets.h"
#include "XvfbServer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double MeasureSeconds = 3.0;
constexpr int ClockCheckEvery = 256;
constexpr int RedrawSampleEvery = 16;
constexpr int VoltageSliderFor95V = 405;
constexpr int VoltageSliderFor0V = 500;
constexpr int SpeedStart = 20;
constexpr int SpeedFastest = 60;
constexpr int SpeedSlowest = 1;
constexpr int SpraysFor45 = 9;
constexpr int RefillBelow = 41;

// Starts Xvfb and exports DISPLAY, unless a display is already there.
class PrivateXServer {
public:
    PrivateXServer()
    {
        const char* Existing = std::getenv("DISPLAY");
        if (Existing != nullptr && *Existing != '\0') return;
        Server = std::make_unique<XvfbServer>();
        setenv("DISPLAY", Server->DisplayName.c_str(), 1);
    }

private:
    std::unique_ptr<XvfbServer> Server;
};

// The real window, with a probe in its event pump: the run loop calls it once per pass.
class ProbeForm : public TForm1 {
public:
    void ProcessMessages() override
    {
        TForm1::ProcessMessages();
        ++Passes;
        if (OnPass) OnPass();
    }
    long long Passes = 0;
    std::function<void()> OnPass;
};

ProbeForm* Form = nullptr;

struct PaceFigures {
    double PassesPerSecond = 0;
    double RedrawsPerSecond = 0;
    double SimSecondsPerSecond = 0;
    int DropsAtEnd = 0;
};

PaceFigures PumpOnly, Run5, Run45, Falling45, Still45;

struct RunSetup {
    int Sprays;
    int VoltagePosition;
    int SpeedPosition;
    bool Lines;
    bool Refill;  // keep the table near 45 drops while drops leave at the rim
};

void Settle(double Seconds)
{
    const auto End = Clock::now() + std::chrono::duration<double>(Seconds);
    while (Clock::now() < End) QCoreApplication::processEvents();
}

// One run of RunSimulation, started by the spray button as a pupil starts it, measured from the pass after the
// sprays for MeasureSeconds, then ended by the clear button.
PaceFigures MeasureRun(const RunSetup& Setup)
{
    ProbeForm& F = *Form;
    F.TrackBar1().SetPosition(Setup.VoltagePosition);
    F.TrackBar2().SetPosition(Setup.SpeedPosition);
    (Setup.Lines ? F.RadioButton2() : F.RadioButton1()).setChecked(true);

    PaceFigures Result;
    bool Started = false;
    bool Done = false;
    long long FirstPass = 0;
    long long SampledRedraws = 0;
    Extended SimAdvance = 0;
    Clock::time_point Start;
    F.OnPass = [&] {
        if (Done) return;
        if (!Started) {
            for (int I = 1; I < Setup.Sprays; ++I) F.Button2().Click();
            Started = true;
            FirstPass = F.Passes;
            Start = Clock::now();
            return;
        }
        // TimeStep still holds the step of the pass that just ended; a refill's reset of SimTime cannot disturb this.
        SimAdvance += TimeStep;
        if (Setup.Refill && DropCount < RefillBelow) F.Button2().Click();
        const long long Pass = F.Passes - FirstPass;
        if (Pass % RedrawSampleEvery == 0) {
            for (int I = 1; I <= DropCount; ++I) {
                if (Drops[I].ScreenY != Drops[I].PrevScreenY) ++SampledRedraws;
            }
        }
        if (Pass % ClockCheckEvery != 0) return;
        const double Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
        if (Elapsed < MeasureSeconds) return;
        Result.PassesPerSecond = static_cast<double>(Pass) / Elapsed;
        Result.RedrawsPerSecond = static_cast<double>(SampledRedraws * RedrawSampleEvery) / Elapsed;
        Result.SimSecondsPerSecond = static_cast<double>(SimAdvance) / Elapsed;
        Result.DropsAtEnd = DropCount;
        Done = true;
        F.Button1().Click();
    };
    F.Button2().Click();
    F.OnPass = nullptr;
    Settle(0.2);
    return Result;
}

void Report(benchmark::State& State, const PaceFigures& P)
{
    State.SetIterationTime(MeasureSeconds);
    State.counters["passes_per_s"] = P.PassesPerSecond;
    State.counters["redraws_per_s"] = P.RedrawsPerSecond;
    State.counters["sim_s_per_s"] = P.SimSecondsPerSecond;
    State.counters["drops_at_end"] = P.DropsAtEnd;
}

void BM_PumpOnly(benchmark::State& State)
{
    for (auto _ : State) {
        long long Passes = 0;
        const auto Start = Clock::now();
        double Elapsed = 0;
        for (;;) {
            QCoreApplication::processEvents();
            ++Passes;
            if (Passes % ClockCheckEvery != 0) continue;
            Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
            if (Elapsed >= MeasureSeconds) break;
        }
        PumpOnly.PassesPerSecond = static_cast<double>(Passes) / Elapsed;
    }
    Report(State, PumpOnly);
}

void BM_Run5Drops(benchmark::State& State)
{
    for (auto _ : State) Run5 = MeasureRun({1, VoltageSliderFor95V, SpeedStart, false, false});
    Report(State, Run5);
}

void BM_Run45Drops(benchmark::State& State)
{
    for (auto _ : State) Run45 = MeasureRun({SpraysFor45, VoltageSliderFor95V, SpeedStart, false, true});
    Report(State, Run45);
}

void BM_Falling45Lines(benchmark::State& State)
{
    for (auto _ : State) Falling45 = MeasureRun({SpraysFor45, VoltageSliderFor0V, SpeedFastest, true, true});
    Report(State, Falling45);
}

// The comparison for the falling drops: the same 45 drops with lines, at 95 V and the slowest speed, so that few
// rows change (no voltage makes all drops float at once).
void BM_Slow45Lines(benchmark::State& State)
{
    for (auto _ : State) Still45 = MeasureRun({SpraysFor45, VoltageSliderFor95V, SpeedSlowest, true, true});
    Report(State, Still45);
}

void BM_Ratios(benchmark::State& State)
{
    for (auto _ : State) {
    }
    const auto Ratio = [](double A, double B) { return B > 0 ? A / B : 0.0; };
    State.counters["run5_over_pump"] = Ratio(Run5.PassesPerSecond, PumpOnly.PassesPerSecond);
    State.counters["run45_over_pump"] = Ratio(Run45.PassesPerSecond, PumpOnly.PassesPerSecond);
    State.counters["falling_over_slow"] = Ratio(Falling45.PassesPerSecond, Still45.PassesPerSecond);
}

BENCHMARK(BM_PumpOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Run5Drops)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Run45Drops)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Falling45Lines)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Slow45Lines)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Ratios)->Iterations(1);

}  // namespace

int main(int argc, char* argv[])
{
    PrivateXServer Server;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    InitDecimalSeparator();
    QApplication Application(argc, argv);
    SetUpApplicationLook();
    ProbeForm Window;
    Form = &Window;
    Window.showMaximized();
    Settle(1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Form = nullptr;
    return 0;
}
