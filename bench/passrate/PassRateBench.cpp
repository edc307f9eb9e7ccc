// SPDX-License-Identifier: GPL-3.0-or-later
// Pace of the run loop in the real main window on an X screen (DISPLAY, or a private Xvfb started here): passes per
// second of a loop that only pumps events, of RunSimulation with 5 and 45 drops, and with 45 drops falling fast
// with scale lines against 45 drops that hardly change rows. All figures come from one process, so the ratios
// compare like with like. Each case runs for a few seconds of wall time (Iterations(1)). Each run also counts the
// field pixels handed to the screen per pass and the pixels the paint box paints.
//
// The anchor is a bare Qt loop: one plain 1217 x 795 QWidget, the main window's size, spinning in processEvents()
// with the program's event dispatcher. BM_Rounds measures it interleaved with the program's cases, round after
// round, and reports each ratio's min, median and max over the rounds. BM_PassAnatomy takes the 45-drop pass apart
// the same way: the bare loop with the drop table read or stepped after each pump, the steps and the run without the
// pump, each against the bare loop of its round. Every run starts from the same sprays.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "DropMotion.h"
#include "DropTable.h"
#include "Experiment.h"
#include "ExperimentState.h"
#include "FieldView.h"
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
constexpr int AnatomyRounds = 3;
constexpr int BareWidth = 1217;
constexpr int BareHeight = 795;
constexpr double LongestTimeStep = 2.7e-6;  // s, 45 drops at speed 6.0
// Every run starts from the same sprays, so that the rounds compare the same drops on the same paths.
constexpr std::uint32_t SpraySeed = 20261216u;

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
        if (!SkipPump)
            TForm1::ProcessMessages();
        ++Passes;
        if (OnPass)
            OnPass();
    }
    long long Passes = 0;
    bool SkipPump = false;  // the run loop without the event pump, to see what the pump costs it
    std::function<void()> OnPass;
};

ProbeForm* Form = nullptr;
QWidget* Bare = nullptr;

// Counts the field's areas handed to the screen and passes them on to the paint box.
class CountingScreen : public FieldScreen {
public:
    void FieldPresented(const QRect& Area) override
    {
        Pixels += static_cast<long long>(Area.width()) * Area.height();
        Form->PaintBox1().FieldPresented(Area);
    }
    long long Pixels = 0;
};
CountingScreen PresentCounter;

// Counts the pixels of the paint box's paint events.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
            for (const QRect& R : static_cast<QPaintEvent*>(Event)->region())
                Pixels += static_cast<long long>(R.width()) * R.height();
        }
        return QObject::eventFilter(Watched, Event);
    }
    long long Paints = 0;
    long long Pixels = 0;
};
PaintCounter Paints;

struct PaceFigures {
    double PassesPerSecond = 0;
    double PassesPerCpuSecond = 0;  // per second of this thread's processor time: less sensitive to other load
    // Processor time per pass, median over windows of ClockCheckEvery passes: a window in which another process
    // took the core and left the caches cold counts once, whatever it cost.
    double CpuNsPerPass = 0;
    double RedrawsPerSecond = 0;
    double SimSecondsPerSecond = 0;
    int DropsAtEnd = 0;
    // Field pixels handed to the screen per pass, and pixels the paint box painted per paint and per second.
    double PresentedPixelsPerPass = 0;
    double PaintedPixelsPerPaint = 0;
    double PaintedPixelsPerSecond = 0;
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

// Processor time per pass of each window of ClockCheckEvery passes.
class CpuWindows {
public:
    void Start() { FLast = ThreadSeconds(); }
    void WindowEnded()
    {
        const double Now = ThreadSeconds();
        FNsPerPass.push_back((Now - FLast) * 1e9 / ClockCheckEvery);
        FLast = Now;
    }
    double Median() const;

private:
    double FLast = 0;
    std::vector<double> FNsPerPass;
};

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
    long long PresentedStart = 0, PaintsStart = 0, PaintedStart = 0;
    CpuWindows Windows;
    F.OnPass = [&] {
        if (Done)
            return;
        if (!Started) {
            for (int I = 1; I < Setup.Sprays; ++I)
                F.Button2().RunClickHandler();
            Started = true;
            FirstPass = F.Passes;
            Start = Clock::now();
            CpuStart = ThreadSeconds();
            PresentedStart = PresentCounter.Pixels;
            PaintsStart = Paints.Paints;
            PaintedStart = Paints.Pixels;
            Windows.Start();
            return;
        }
        // TimeStep still holds the step of the pass that just ended; a refill's reset of SimTime cannot disturb this.
        SimAdvance += TimeStep;
        if (Setup.Refill && DropCount < RefillBelow)
            F.Button2().RunClickHandler();
        const long long Pass = F.Passes - FirstPass;
        if (Pass % RedrawSampleEvery == 0) {
            for (int I = 1; I <= DropCount; ++I) {
                if (Drops[I].ScreenY != Drops[I].PrevScreenY)
                    ++SampledRedraws;
            }
        }
        if (Pass % ClockCheckEvery != 0)
            return;
        Windows.WindowEnded();
        const double Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
        if (Elapsed < MeasureSeconds)
            return;
        Result.PassesPerSecond = static_cast<double>(Pass) / Elapsed;
        Result.PassesPerCpuSecond = static_cast<double>(Pass) / (ThreadSeconds() - CpuStart);
        Result.CpuNsPerPass = Windows.Median();
        Result.RedrawsPerSecond = static_cast<double>(SampledRedraws * RedrawSampleEvery) / Elapsed;
        Result.SimSecondsPerSecond = static_cast<double>(SimAdvance) / Elapsed;
        Result.DropsAtEnd = DropCount;
        Result.PresentedPixelsPerPass = static_cast<double>(PresentCounter.Pixels - PresentedStart) / Pass;
        const long long PaintCount = Paints.Paints - PaintsStart;
        Result.PaintedPixelsPerPaint =
            PaintCount > 0 ? static_cast<double>(Paints.Pixels - PaintedStart) / PaintCount : 0.0;
        Result.PaintedPixelsPerSecond = static_cast<double>(Paints.Pixels - PaintedStart) / Elapsed;
        Done = true;
        F.Button1().RunClickHandler();
    };
    RandSeed = SpraySeed;
    F.Button2().RunClickHandler();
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
    State.counters["presented_px_per_pass"] = P.PresentedPixelsPerPass;
    State.counters["painted_px_per_paint"] = P.PaintedPixelsPerPaint;
    State.counters["painted_px_per_s"] = P.PaintedPixelsPerSecond;
}

// Passes per second of a loop that pumps events and then runs AfterPump (nothing, for the bare loop). Pump false
// leaves the pump out.
template <class Body>
PaceFigures LoopPassesPerSecond(Body&& AfterPump, bool Pump = true)
{
    long long Passes = 0;
    const auto Start = Clock::now();
    const double CpuStart = ThreadSeconds();
    CpuWindows Windows;
    Windows.Start();
    double Elapsed = 0;
    for (;;) {
        if (Pump)
            QCoreApplication::processEvents();
        AfterPump();
        ++Passes;
        if (Passes % ClockCheckEvery != 0)
            continue;
        Windows.WindowEnded();
        Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
        if (Elapsed >= MeasureSeconds)
            break;
    }
    PaceFigures Result;
    Result.PassesPerSecond = static_cast<double>(Passes) / Elapsed;
    Result.PassesPerCpuSecond = static_cast<double>(Passes) / (ThreadSeconds() - CpuStart);
    Result.CpuNsPerPass = Windows.Median();
    return Result;
}

PaceFigures PumpPassesPerSecond()
{
    return LoopPassesPerSecond([] {});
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

// Measure() with the bare window alone on the screen, the main window hidden meanwhile.
template <class Measurement>
PaceFigures OnBareWindow(Measurement&& Measure)
{
    Form->hide();
    Bare->show();
    Settle(0.3);
    const PaceFigures Rate = Measure();
    Bare->hide();
    Form->showMaximized();
    Settle(0.3);
    return Rate;
}

PaceFigures BarePassesPerSecond()
{
    return OnBareWindow(PumpPassesPerSecond);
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

double CpuWindows::Median() const
{
    return SpreadOf(FNsPerPass).Median;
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
        Run45CpuRatios, BareCpuRates, Run5CpuRates, Run45CpuRates, Run5WindowRatios, Run45WindowRatios, Pace45Windows;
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
            Run5WindowRatios.push_back(BareLoop.CpuNsPerPass / Five.CpuNsPerPass);
            Run45WindowRatios.push_back(BareLoop.CpuNsPerPass / FortyFive.CpuNsPerPass);
            Pace45Windows.push_back(1e9 / Fast.CpuNsPerPass * LongestTimeStep);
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
    // The same ratios from the median processor time per pass of short windows, and the pace at speed 6.0 that the
    // processor time alone would give.
    ReportSpread(State, "run5_over_bare_win", Run5WindowRatios);
    ReportSpread(State, "run45_over_bare_win", Run45WindowRatios);
    ReportSpread(State, "pace45_at_6_win", Pace45Windows);
    State.SetLabel(QAbstractEventDispatcher::instance()->metaObject()->className());
}

// ---- Where a 45-drop pass goes ---------------------------------------------------------------------------------
// The 45-drop run taken apart: the bare loop with the drop table read or stepped after each pump, the steps and the
// program's run without the pump. Every figure is a ratio to the bare loop of the same round, and a processor time
// per pass.

TDrop Start45[DropCapacity + 1];
long long TableRowChanges = 0;
long long TableSteps = 0;
std::int32_t Start45Count = 0;

// The 45 drops the 45-drop run starts with, as the spray button makes them, kept to start every variant alike.
void MakeTable45()
{
    Form->TrackBar1().SetPosition(VoltageSliderFor95V);
    Form->TrackBar2().SetPosition(SpeedStart);
    DropCount = 0;
    RandSeed = SpraySeed;
    for (int I = 0; I < SpraysFor45; ++I)
        SprayDrops();
    std::copy(std::begin(Drops), std::end(Drops), std::begin(Start45));
    Start45Count = DropCount;
    DropCount = 0;
}

void LoadTable45()
{
    std::copy(std::begin(Start45), std::end(Start45), std::begin(Drops));
    DropCount = Start45Count;
}

// One byte of every Stride-th byte of the first Fraction of the drops: the cost of bringing the table back after the
// pump (Stride 64: every cache line; 4096: one line per page).
void TouchTable(std::size_t Stride = 64, double Fraction = 1.0)
{
    const auto* Bytes = reinterpret_cast<const volatile unsigned char*>(&Drops[1]);
    const auto Size = static_cast<std::size_t>(static_cast<double>(sizeof(TDrop)) * DropCount * Fraction);
    unsigned Sum = 0;
    for (std::size_t Offset = 0; Offset < Size; Offset += Stride)
        Sum += Bytes[Offset];
    benchmark::DoNotOptimize(Sum);
}

// The run loop's steps without drawing; a drop that leaves the field sets the table back to its start.
void StepTable()
{
    const Extended Dt = ComputeTimeStep(SpeedFactor, DropCount);
    bool Left = false;
    for (std::int32_t I = 1; I <= DropCount; ++I) {
        TDrop& D = Drops[I];
        Left |= AdvanceDrop(D, Dt).Outside;
        TableRowChanges += D.ScreenY != D.PrevScreenY ? 1 : 0;
    }
    ++TableSteps;
    if (Left)
        LoadTable45();
}

// The same drops in a record whose step fields come first, packed into three cache lines instead of spread over five:
// whether the table's footprint is what the pump costs a pass. Stepped by a copy of the step's fast path.
struct alignas(64) PackedDrop {
    Extended Y, VY, AY, FieldVoltage;
    ExactPair Lift, DragPerSpeed, MassDivisor, XSquared;
    double InsideSquared;
    std::int32_t ScreenY, PrevScreenY;
    bool PairsExact;
    bool FixedPairsExact;
    std::int32_t ScreenX, PrevScreenX;
    double Charge, Radius;
    Extended X, VX, AX, Mass, RimDistance;
};
PackedDrop PackedDrops[DropCapacity + 1];

void LoadPackedTable()
{
    LoadTable45();
    for (std::int32_t I = 1; I <= DropCount; ++I) {
        TDrop& S = Drops[I];
        PrepareLift(S);
        PackedDrop& D = PackedDrops[I];
        D = {};
        D.X = S.X;
        D.Y = S.Y;
        D.VY = S.VY;
        D.ScreenX = S.ScreenX;
        D.ScreenY = S.ScreenY;
        D.PrevScreenY = S.PrevScreenY;
        D.Charge = S.Charge;
        D.Radius = S.Radius;
        D.Mass = S.Mass;
        D.DragPerSpeed = S.DragPerSpeed;
        D.MassDivisor = S.MassDivisor;
        D.XSquared = S.XSquared;
        D.RimDistance = S.RimDistance;
        D.InsideSquared = S.InsideSquared;
        D.FieldVoltage = S.FieldVoltage;
        D.Lift = S.Lift;
        D.PairsExact = S.PairsExact;
    }
}

// The step's fast path (AdvanceDrop) on the packed record; the table's drops all fit their pairs at 95 V.
void StepPackedTable()
{
    const Extended Dt = ComputeTimeStep(SpeedFactor, DropCount);
    bool Left = false;
    for (std::int32_t I = 1; I <= DropCount; ++I) {
        PackedDrop& D = PackedDrops[I];
        if (std::memcmp(&Voltage, &D.FieldVoltage, ExtendedBytes) != 0 || !D.PairsExact) [[unlikely]] {
            Left = true;
            continue;
        }
        const Extended Fd = D.DragPerSpeed * D.VY;
        D.AY = (D.Lift + Fd) / D.MassDivisor;
        D.VY = D.AY * Dt + D.VY;
        D.Y = D.VY * Dt + D.Y;
        D.PrevScreenY = D.ScreenY;
        D.ScreenY = PixelRow(D.Y);
        const Extended Squared = D.XSquared + D.Y * D.Y;
        if (Squared >= D.InsideSquared) [[unlikely]] {
            Left |= std::sqrt(Squared) > D.RimDistance;
        }
        TableRowChanges += D.ScreenY != D.PrevScreenY ? 1 : 0;
    }
    ++TableSteps;
    if (Left)
        LoadPackedTable();
}

template <class Body>
PaceFigures PackedTableLoop(Body&& AfterPump, bool Pump = true)
{
    LoadPackedTable();
    const PaceFigures Rate = LoopPassesPerSecond(AfterPump, Pump);
    DropCount = 0;
    return Rate;
}

template <class Body>
PaceFigures TableLoop(Body&& AfterPump, bool Pump = true)
{
    LoadTable45();
    const PaceFigures Rate = LoopPassesPerSecond(AfterPump, Pump);
    DropCount = 0;
    return Rate;
}

PaceFigures RunWithoutPump(const RunSetup& Setup)
{
    Form->SkipPump = true;
    const PaceFigures Rate = MeasureRun(Setup);
    Form->SkipPump = false;
    return Rate;
}

// The bare loop with the bare window repainted at the display's pace, as the field is while drops move.
PaceFigures BareWithFrames()
{
    QTimer Frames;
    Frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Frames, &QTimer::timeout, [] { Bare->update(55, 107, 440, 440); });
    Frames.start(16);
    return PumpPassesPerSecond();
}

// The pump loop with the main window on the screen and no run; with Frames, its field repainted whole at the
// display's pace, as when drops all over the field change rows within every frame.
PaceFigures FormPump(bool Frames)
{
    QTimer FrameTimer;
    FrameTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FrameTimer, &QTimer::timeout, [] { Form->PaintBox1().update(); });
    if (Frames)
        FrameTimer.start(16);
    return PumpPassesPerSecond();
}

struct Variant {
    const char* Name;
    std::function<PaceFigures()> Measure;
};

void BM_PassAnatomy(benchmark::State& State)
{
    int Rounds = AnatomyRounds;
    if (const char* Text = std::getenv("OELTROPFEN_PASSRATE_ROUNDS"))
        Rounds = std::max(1, std::atoi(Text));
    MakeTable45();
    const RunSetup Setup45{SpraysFor45, VoltageSliderFor95V, SpeedStart, false, true};
    const std::vector<Variant> Variants = {
        {"bare_touch", [] { return OnBareWindow([] { return TableLoop([] { TouchTable(); }); }); }},
        {"bare_touch_half", [] { return OnBareWindow([] { return TableLoop([] { TouchTable(64, 0.5); }); }); }},
        {"bare_touch_pages", [] { return OnBareWindow([] { return TableLoop([] { TouchTable(4096); }); }); }},
        {"bare_frames", [] { return OnBareWindow(BareWithFrames); }},
        {"bare_steps", [] { return OnBareWindow([] { return TableLoop(StepTable); }); }},
        {"bare_touch_steps",
         [] {
             return OnBareWindow([] {
                 return TableLoop([] {
                     TouchTable();
                     StepTable();
                 });
             });
         }},
        {"bare_steps_packed", [] { return OnBareWindow([] { return PackedTableLoop(StepPackedTable); }); }},
        {"steps_nopump", [] { return TableLoop(StepTable, false); }},
        {"steps_packed_nopump", [] { return PackedTableLoop(StepPackedTable, false); }},
        {"form_pump", [] { return FormPump(false); }},
        {"form_frames", [] { return FormPump(true); }},
        {"run45", [&] { return MeasureRun(Setup45); }},
        {"run45_nopump", [&] { return RunWithoutPump(Setup45); }},
    };
    std::vector<double> BareNs;
    std::vector<std::vector<double>> Ratios(Variants.size()), CpuNs(Variants.size()), Rows(Variants.size());
    for (auto _ : State) {
        for (int Round = 0; Round < Rounds; ++Round) {
            const PaceFigures BareLoop = BarePassesPerSecond();
            BareNs.push_back(BareLoop.CpuNsPerPass);
            for (std::size_t K = 0; K < Variants.size(); ++K) {
                const long long RowsBefore = TableRowChanges, StepsBefore = TableSteps;
                const PaceFigures P = Variants[K].Measure();
                Ratios[K].push_back(BareLoop.CpuNsPerPass / P.CpuNsPerPass);
                CpuNs[K].push_back(P.CpuNsPerPass);
                // Row changes per pass: counted by the table's own steps, sampled by the probe in the program's run.
                const long long Steps = TableSteps - StepsBefore;
                Rows[K].push_back(Steps > 0 ? static_cast<double>(TableRowChanges - RowsBefore) / Steps
                                            : P.RedrawsPerSecond / P.PassesPerSecond);
            }
        }
    }
    State.SetIterationTime(MeasureSeconds);
    State.counters["bare_ns_med"] = SpreadOf(BareNs).Median;
    for (std::size_t K = 0; K < Variants.size(); ++K) {
        const std::string Name = Variants[K].Name;
        ReportSpread(State, Name + "_over_bare", Ratios[K]);
        State.counters[Name + "_ns_med"] = SpreadOf(CpuNs[K]).Median;
        State.counters[Name + "_rows_per_pass"] = SpreadOf(Rows[K]).Median;
    }
}

BENCHMARK(BM_PassAnatomy)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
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
    SetFieldScreen(&PresentCounter);
    Window.PaintBox1().installEventFilter(&Paints);
    Window.showMaximized();
    Settle(1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Form = nullptr;
    Bare = nullptr;
    return 0;
}
