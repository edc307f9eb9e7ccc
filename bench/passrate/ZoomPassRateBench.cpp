// SPDX-License-Identifier: GPL-3.0-or-later
// Pace of the run loop in the window enlarged for a projector, against the window at the layout's own size: passes
// per second of RunSimulation with about 45 drops in the real window on a private 1920 x 1080 Xvfb screen (or
// DISPLAY), at factor 1, 1.5 and fitted to the screen. The three windows take turns, round after round, so that a
// change of the machine's load touches all of them alike; each ratio is reported as min, median and max over the
// rounds, per second of wall time and per second of this thread's processor time (less sensitive to other load).
// OELTROPFEN_ZOOM_ROUNDS sets the number of rounds.

#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "DropTable.h"
#include "Experiment.h"
#include "ExperimentState.h"
#include "Runtime.h"
#include "Unit1.h"
#include "Widgets.h"
#include "XvfbServer.h"
#include "Zoom.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double MeasureSeconds = 3.0;
constexpr int ClockCheckEvery = 256;
constexpr int VoltageSliderFor95V = VoltageSliderMax - 95;
constexpr int SpraysFor45 = 9;
constexpr int RefillBelow = 41;
constexpr int DefaultRounds = 3;

// The real window, with a probe in its event pump: the run loop calls it once per pass.
class ProbeForm : public TForm1 {
public:
    void ProcessMessages() override
    {
        TForm1::ProcessMessages();
        ++Passes;
        if (OnPass) {
            OnPass();
        }
    }
    long long Passes = 0;
    std::function<void()> OnPass;
};

struct Pace {
    double PerSecond = 0;
    double PerCpuSecond = 0;
};

double ThreadSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

void Settle(double Seconds)
{
    const auto End = Clock::now() + std::chrono::duration<double>(Seconds);
    while (Clock::now() < End) {
        QCoreApplication::processEvents();
    }
}

// Passes per second of one run with about 45 drops, started and ended by the buttons as a pupil does, in a new
// window at Factor (0: fitted to the screen).
Pace PassesPerSecond(double Factor)
{
    SetLayoutZoom(Factor > 0 ? Factor : FitZoom(MaximizedClientArea()));
    SetUpApplicationLook();
    ResetModelToProgramLoad();
    ProbeForm F;
    F.showMaximized();
    Settle(0.5);
    F.TrackBar1().SetPosition(VoltageSliderFor95V);
    bool Started = false;
    bool Done = false;
    long long FirstPass = 0;
    Pace Rate;
    Clock::time_point Start;
    double CpuStart = 0;
    F.OnPass = [&] {
        if (Done) {
            return;
        }
        if (!Started) {
            for (int I = 1; I < SpraysFor45; ++I) {
                F.Button2().RunClickHandler();
            }
            Started = true;
            FirstPass = F.Passes;
            Start = Clock::now();
            CpuStart = ThreadSeconds();
            return;
        }
        if (DropCount < RefillBelow) {
            F.Button2().RunClickHandler();
        }
        const long long Pass = F.Passes - FirstPass;
        if (Pass % ClockCheckEvery != 0) {
            return;
        }
        const double Elapsed = std::chrono::duration<double>(Clock::now() - Start).count();
        if (Elapsed < MeasureSeconds) {
            return;
        }
        Rate.PerSecond = static_cast<double>(Pass) / Elapsed;
        Rate.PerCpuSecond = static_cast<double>(Pass) / (ThreadSeconds() - CpuStart);
        Done = true;
        F.Button1().RunClickHandler();
    };
    F.Button2().RunClickHandler();
    F.OnPass = nullptr;
    F.hide();
    Settle(0.2);
    return Rate;
}

void ReportSpread(benchmark::State& State, const std::string& Name, std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t N = Values.size();
    State.counters[Name + "_min"] = Values.front();
    State.counters[Name + "_med"] = N % 2 == 1 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
    State.counters[Name + "_max"] = Values.back();
}

void BM_ZoomRounds(benchmark::State& State)
{
    int Rounds = DefaultRounds;
    if (const char* Text = std::getenv("OELTROPFEN_ZOOM_ROUNDS")) {
        Rounds = std::max(1, std::atoi(Text));
    }
    std::vector<double> AtOne, AtOneAndHalf, Fitted, HalfOverOne, FitOverOne, HalfOverOneCpu, FitOverOneCpu;
    for (auto _ : State) {
        for (int Round = 0; Round < Rounds; ++Round) {
            const Pace One = PassesPerSecond(1.0);
            const Pace OneAndHalf = PassesPerSecond(1.5);
            const Pace Fit = PassesPerSecond(0);
            AtOne.push_back(One.PerSecond);
            AtOneAndHalf.push_back(OneAndHalf.PerSecond);
            Fitted.push_back(Fit.PerSecond);
            HalfOverOne.push_back(OneAndHalf.PerSecond / One.PerSecond);
            FitOverOne.push_back(Fit.PerSecond / One.PerSecond);
            HalfOverOneCpu.push_back(OneAndHalf.PerCpuSecond / One.PerCpuSecond);
            FitOverOneCpu.push_back(Fit.PerCpuSecond / One.PerCpuSecond);
        }
    }
    State.SetIterationTime(MeasureSeconds);
    ReportSpread(State, "x1_per_s", AtOne);
    ReportSpread(State, "x1_5_per_s", AtOneAndHalf);
    ReportSpread(State, "fit_per_s", Fitted);
    ReportSpread(State, "x1_5_over_x1", HalfOverOne);
    ReportSpread(State, "fit_over_x1", FitOverOne);
    ReportSpread(State, "x1_5_over_x1_cpu", HalfOverOneCpu);
    ReportSpread(State, "fit_over_x1_cpu", FitOverOneCpu);
    SetLayoutZoom(FitZoom(MaximizedClientArea()));
    State.SetLabel("fit factor " + std::to_string(LayoutZoom()));
    SetLayoutZoom(1.0);
}

BENCHMARK(BM_ZoomRounds)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char* argv[])
{
    // A private screen at a projector's size unless a display is given.
    std::unique_ptr<XvfbServer> Screen;
    const char* Existing = std::getenv("DISPLAY");
    if (Existing == nullptr || *Existing == '\0') {
        Screen = std::make_unique<XvfbServer>("1920x1080x24");
        setenv("DISPLAY", Screen->DisplayName.c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_NO_GLIB", "1", 0);
    InitDecimalSeparator();
    QApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
