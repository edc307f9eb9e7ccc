// SPDX-License-Identifier: GPL-3.0-or-later
// Pace of the run loop in the real main window on an X screen (DISPLAY, or a private Xvfb started here): passes per
// second of a loop that only pumps events, of RunSimulation with 5 and 45 drops, and with 45 drops falling fast
// with scale lines against 45 drops that hardly change rows. All figures come from one process, so the ratios
// compare like with like. Each case runs for a few seconds of wall time (Iterations(1)).
//
// The anchor is a bare Qt loop: one plain 1217 x 795 QWidget, the main window's size, spinning in processEvents()
// with the program's event dispatcher. BM_Rounds measures it interleaved with the program's cases, round after
// round, and reports each ratio's min, median and max over the rounds.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DropTable.h"
#include "Experiment.h"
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
// The voltage slider counts from the top: its position is VoltageSliderMax minus the volts.
constexpr int VoltageSliderFor95V = VoltageSliderMax - 95;
constexpr int VoltageSliderFor0V = VoltageSliderMax;
constexpr int SpeedStart = 20;
constexpr int SpeedFastest = 60;
constexpr int SpeedSlowest = 1;
constexpr int SpraysFor45 = 9;
constexpr int RefillBelow = 41;
constexpr int DefaultRounds = 5;
constexpr int BareWidth = 1217;
constexpr int BareHeight = 795;
constexpr double LongestTimeStep = 2.7e-6;  // s, 45 drops at speed 6.0

// Starts Xvfb and exports DISPLAY, unless a display is already there.
class PrivateXServer {
public:
    PrivateXServer()
    {
        const char* Existing = std::getenv("DISPLAY");
        if (Existing != nullptr && *Existing != '\0')
            return;
        FServer = std::make_unique<XvfbServer>();
        setenv("DISPLAY", FServer->DisplayName.c_str(), 1);
    }

private:
    std::unique_ptr<XvfbServer> FServer;
};

// The real window, with a probe in its event pump: the run loop calls it once per pass.
class ProbeForm : public TForm1 {
public:
    void ProcessMessages() override
    {
        TForm1::ProcessMessages();
        ++Passes;
        if (OnPass)
            OnPass();
    }
    long long Passes = 0;
    std::function<void()> OnPass;
};

ProbeForm* Form = nullptr;
QWidget* Bare = nullptr;

struct PaceFigures {
    double PassesPerSecond = 0;
    double PassesPerCpuSecond = 0;  // per second of this thread's processor time: less sensitive to other load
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

// Processor time of the calling thread (user and kernel), s.
double ThreadSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

void Settle(double Seconds)
{
    const auto End = Clock::now() + std::chrono::duration<double>(Seconds);
    while (Clock::now() < End)
        QCoreApplication::processEvents();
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
    double CpuStart = 0;
    F.OnPass = [&] {
        if (Done)
            return;
        if (!Started) {
            for (int I = 1; I < Setup.Sprays; ++I)
                F.Button2().Click();
            Started = true;
            FirstPass = F.Passes;
            Start = Clock::now();
            CpuStart = ThreadSeconds();
            return;
        }
        // TimeStep still holds the step of the pass that just ended; a refill's reset of SimTime cannot disturb this.
        SimAdvance += TimeStep;
        if (Setup.Refill && DropCount < RefillBelow)
            F.Button2().Click();
        const long long Pass = F.Passes - FirstPass;
        if (Pass % RedrawSampleEvery == 0) {
            for (int I = 1; I <= DropCount; ++I) {
                if (Drops[I].ScreenY != Drops[I].PrevScreenY)
                    ++SampledRedraws;
            }
        }
        if (Pass % ClockCheckEvery != 0)
            return;
        const double Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
        if (Elapsed < MeasureSeconds)
            return;
        Result.PassesPerSecond = static_cast<double>(Pass) / Elapsed;
        Result.PassesPerCpuSecond = static_cast<double>(Pass) / (ThreadSeconds() - CpuStart);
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
    State.counters["passes_per_cpu_s"] = P.PassesPerCpuSecond;
    State.counters["redraws_per_s"] = P.RedrawsPerSecond;
    State.counters["sim_s_per_s"] = P.SimSecondsPerSecond;
    State.counters["drops_at_end"] = P.DropsAtEnd;
}

// Passes per second of a loop that does nothing but pump events.
PaceFigures PumpPassesPerSecond()
{
    long long Passes = 0;
    const auto Start = Clock::now();
    const double CpuStart = ThreadSeconds();
    double Elapsed = 0;
    for (;;) {
        QCoreApplication::processEvents();
        ++Passes;
        if (Passes % ClockCheckEvery != 0)
            continue;
        Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
        if (Elapsed >= MeasureSeconds)
            break;
    }
    PaceFigures Result;
    Result.PassesPerSecond = static_cast<double>(Passes) / Elapsed;
    Result.PassesPerCpuSecond = static_cast<double>(Passes) / (ThreadSeconds() - CpuStart);
    return Result;
}

void BM_PumpOnly(benchmark::State& State)
{
    for (auto _ : State)
        PumpOnly = PumpPassesPerSecond();
    Report(State, PumpOnly);
}

// Runs the benchmark's iterations with Setup, keeps the last figures in Into for the ratios, and reports them.
void MeasureAndReport(benchmark::State& State, PaceFigures& Into, const RunSetup& Setup)
{
    for (auto _ : State)
        Into = MeasureRun(Setup);
    Report(State, Into);
}

void BM_Run5Drops(benchmark::State& State)
{
    MeasureAndReport(State, Run5, {1, VoltageSliderFor95V, SpeedStart, false, false});
}

void BM_Run45Drops(benchmark::State& State)
{
    MeasureAndReport(State, Run45, {SpraysFor45, VoltageSliderFor95V, SpeedStart, false, true});
}

void BM_Falling45Lines(benchmark::State& State)
{
    MeasureAndReport(State, Falling45, {SpraysFor45, VoltageSliderFor0V, SpeedFastest, true, true});
}

// The comparison for the falling drops: the same 45 drops with lines, at 95 V and the slowest speed, so that few
// rows change (no voltage makes all drops float at once).
void BM_Slow45Lines(benchmark::State& State)
{
    MeasureAndReport(State, Still45, {SpraysFor45, VoltageSliderFor95V, SpeedSlowest, true, true});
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

// The bare window alone on the screen, the main window hidden meanwhile.
PaceFigures BarePassesPerSecond()
{
    Form->hide();
    Bare->show();
    Settle(0.3);
    const PaceFigures Rate = PumpPassesPerSecond();
    Bare->hide();
    Form->showMaximized();
    Settle(0.3);
    return Rate;
}

struct Spread {
    double Min = 0, Median = 0, Max = 0;
};

Spread SpreadOf(std::vector<double> Values)
{
    if (Values.empty())
        return {};
    std::sort(Values.begin(), Values.end());
    const std::size_t N = Values.size();
    const double Median = N % 2 == 1 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
    return {Values.front(), Median, Values.back()};
}

void ReportSpread(benchmark::State& State, const std::string& Name, const std::vector<double>& Values)
{
    const Spread S = SpreadOf(Values);
    State.counters[Name + "_min"] = S.Min;
    State.counters[Name + "_med"] = S.Median;
    State.counters[Name + "_max"] = S.Max;
}

// Rounds of bare loop, 5 drops, 45 drops and 45 drops at the fastest speed, one after the other, so that a change
// of the machine's load touches all cases of a round alike. OELTROPFEN_PASSRATE_ROUNDS sets the number of rounds.
void BM_Rounds(benchmark::State& State)
{
    int Rounds = DefaultRounds;
    if (const char* Text = std::getenv("OELTROPFEN_PASSRATE_ROUNDS"))
        Rounds = std::max(1, std::atoi(Text));
    std::vector<double> BareRates, Run5Rates, Run45Rates, Run5Ratios, Run45Ratios, Pace45, Run5CpuRatios,
        Run45CpuRatios, BareCpuRates, Run5CpuRates, Run45CpuRates;
    for (auto _ : State) {
        for (int Round = 0; Round < Rounds; ++Round) {
            const PaceFigures BareLoop = BarePassesPerSecond();
            const double BareRate = BareLoop.PassesPerSecond;
            const PaceFigures Five = MeasureRun({1, VoltageSliderFor95V, SpeedStart, false, false});
            const PaceFigures FortyFive = MeasureRun({SpraysFor45, VoltageSliderFor95V, SpeedStart, false, true});
            const PaceFigures Fast = MeasureRun({SpraysFor45, VoltageSliderFor95V, SpeedFastest, false, true});
            BareRates.push_back(BareRate);
            Run5Rates.push_back(Five.PassesPerSecond);
            Run45Rates.push_back(FortyFive.PassesPerSecond);
            Run5Ratios.push_back(Five.PassesPerSecond / BareRate);
            Run45Ratios.push_back(FortyFive.PassesPerSecond / BareRate);
            Pace45.push_back(Fast.PassesPerSecond * LongestTimeStep);
            BareCpuRates.push_back(BareLoop.PassesPerCpuSecond);
            Run5CpuRates.push_back(Five.PassesPerCpuSecond);
            Run45CpuRates.push_back(FortyFive.PassesPerCpuSecond);
            Run5CpuRatios.push_back(Five.PassesPerCpuSecond / BareLoop.PassesPerCpuSecond);
            Run45CpuRatios.push_back(FortyFive.PassesPerCpuSecond / BareLoop.PassesPerCpuSecond);
        }
    }
    State.SetIterationTime(MeasureSeconds);
    ReportSpread(State, "bare_per_s", BareRates);
    ReportSpread(State, "run5_per_s", Run5Rates);
    ReportSpread(State, "run45_per_s", Run45Rates);
    ReportSpread(State, "run5_over_bare", Run5Ratios);
    ReportSpread(State, "run45_over_bare", Run45Ratios);
    ReportSpread(State, "pace45_at_6", Pace45);
    ReportSpread(State, "bare_per_cpu_s", BareCpuRates);
    ReportSpread(State, "run5_per_cpu_s", Run5CpuRates);
    ReportSpread(State, "run45_per_cpu_s", Run45CpuRates);
    ReportSpread(State, "run5_over_bare_cpu", Run5CpuRatios);
    ReportSpread(State, "run45_over_bare_cpu", Run45CpuRatios);
    State.SetLabel(QAbstractEventDispatcher::instance()->metaObject()->className());
}

BENCHMARK(BM_Rounds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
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
    // The program's event dispatcher; QT_NO_GLIB= (set but empty) in the environment measures glib's instead.
    setenv("QT_NO_GLIB", "1", 0);
    InitDecimalSeparator();
    QApplication Application(argc, argv);
    SetUpApplicationLook();
    QWidget BareWindow;
    BareWindow.resize(BareWidth, BareHeight);
    Bare = &BareWindow;
    ProbeForm Window;
    Form = &Window;
    Window.showMaximized();
    Settle(1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Form = nullptr;
    Bare = nullptr;
    return 0;
}
