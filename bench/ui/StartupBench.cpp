// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the real program on a private Xvfb screen: time from process start until the field of view's centre
// shows FieldGray on the screen, and the process's peak resident memory. The anchor is a bare Qt window painting one
// colour (bench_exit --bare-window, built beside this benchmark), started the same way in every round, alternately
// before and after the program; ratio is program / bare of the same round. OELTROPFEN_STARTUP_ROUNDS sets the
// number of rounds (21 unless set); each figure has its minimum, quartiles, median and maximum over them;
// load_start and load_end are the machine's one-minute load average around them.
//
// Three conditions, each on its own Xvfb:
//   BM_StartupToFirstPaintedField            no session bus (a bare Xvfb): Qt's accessibility bridge, made at the
//                                            first show, finds no bus and stays off
//   BM_StartupToFirstPaintedField_SessionBus a session bus with the accessibility bus, as a desktop has them; the
//                                            bridge asks the bus whether it is wanted (no assistive program is)
//   BM_StartupToFirstPaintedField_BridgeOn   the same with QT_LINUX_ACCESSIBILITY_ALWAYS_ON, as with a screen
//                                            reader running: the bridge connects to the accessibility bus

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "StartupConditions.h"
#include "WmDelete.h"
#include "XWindowProbe.h"
#include "XvfbServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bare window at the main window's size: both fill and hand over the same area on their first paint.
const std::vector<std::string> BareWindowArguments{"--bare-window", "-geometry", "1217x795"};
constexpr int DefaultRounds = 21;

// bench_exit lies beside this benchmark in the build tree.
std::string BareWindowBinary()
{
    char Path[4096] = {};
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof Path - 1);
    std::string Self = Length > 0 ? std::string(Path, static_cast<std::size_t>(Length)) : std::string();
    return Self.substr(0, Self.rfind('/') + 1) + "bench_exit";
}

struct StartupFigures {
    double Seconds = -1;  // negative: the window was not painted within the limit
    double PeakMegabytes = 0;
};

// Starts Binary with Arguments and waits until its window shows Pixel at (X, Y); then closes it as the window
// manager's close button would and collects its peak memory.
StartupFigures MeasureStartup(Display* Connection, const std::string& Binary, const std::vector<std::string>& Arguments,
                              int X, int Y, unsigned long Pixel)
{
    StartupFigures Result;
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Child = fork();
    if (Child == 0) {
        PrepareProbedChild();
        std::vector<char*> Argv{const_cast<char*>(Binary.c_str())};
        for (const std::string& Argument : Arguments) {
            Argv.push_back(const_cast<char*>(Argument.c_str()));
        }
        Argv.push_back(nullptr);
        execv(Binary.c_str(), Argv.data());
        _exit(127);
    }
    Window Target = 0;
    bool Painted = false;
    const auto Deadline = Start + std::chrono::seconds(10);
    while (!Painted && std::chrono::steady_clock::now() < Deadline) {
        if (Target == 0) {
            Target = FindWindow(Connection, Child);
        }
        Painted = Target != 0 && PixelShows(Connection, Target, X, Y, Pixel);
        if (!Painted) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    const auto End = std::chrono::steady_clock::now();
    if (Target != 0) {
        SendWmDelete(Connection, Target);
    } else {
        kill(Child, SIGTERM);
    }
    int ExitStatus = 0;
    rusage Usage{};
    wait4(Child, &ExitStatus, 0, &Usage);
    if (Painted) {
        Result.Seconds = std::chrono::duration<double>(End - Start).count();
    }
    Result.PeakMegabytes = static_cast<double>(Usage.ru_maxrss) / 1024.0;
    return Result;
}

// Server is the condition's own: the accessibility bus leaves its address on the root window.
void RunStartupRounds(benchmark::State& State, const XvfbServer& Server, Bus Condition)
{
    Display* Connection = OpenProbeDisplay(Server.DisplayName, State);
    if (Connection == nullptr) {
        return;
    }
    const std::string Bare = BareWindowBinary();
    if (access(Bare.c_str(), X_OK) != 0) {
        State.SkipWithError("bench_exit, whose bare window is the anchor, is not built beside this benchmark");
        XCloseDisplay(Connection);
        return;
    }
    const int Rounds = StartupRounds(DefaultRounds);
    // Both windows are started under the same condition.
    bool Ok = true;
    std::unique_ptr<AccessibilitySession> Session = EnterBusCondition(Condition, Ok);
    if (!Ok) {
        State.SkipWithError("no session bus with an accessibility bus (dbus-daemon, at-spi-bus-launcher)");
        XCloseDisplay(Connection);
        return;
    }
    std::vector<double> ProgramMs, BareMs, Ratios, ProgramMB, BareMB;
    const auto StartBare = [&] {
        return MeasureStartup(Connection, Bare, BareWindowArguments, BarePixelX, BarePixelY, BareWindowPixel);
    };
    const auto StartProgram = [&] {
        return MeasureStartup(Connection, OELTROPFEN_BINARY, {}, FieldCentreX, FieldCentreY, FieldGrayPixel);
    };
    // One start of each that is not counted: the first start on a new bus starts the accessibility registry, and
    // the first after a build reads the files from the disk.
    StartBare();
    StartProgram();
    for (auto _ : State) {
        State.counters["load_start"] = OneMinuteLoad();
        for (int Round = 0; Round < Rounds; ++Round) {
            // Alternate which starts first, so that neither always finds the caches warmed by the other.
            StartupFigures Anchor, Program;
            if (Round % 2 == 0) {
                Anchor = StartBare();
                Program = StartProgram();
            } else {
                Program = StartProgram();
                Anchor = StartBare();
            }
            if (Program.Seconds < 0 || Anchor.Seconds < 0) {
                State.SkipWithError("a window was not painted within 10 s");
                break;
            }
            ProgramMs.push_back(Program.Seconds * 1000.0);
            BareMs.push_back(Anchor.Seconds * 1000.0);
            Ratios.push_back(Program.Seconds / Anchor.Seconds);
            ProgramMB.push_back(Program.PeakMegabytes);
            BareMB.push_back(Anchor.PeakMegabytes);
        }
        State.SetIterationTime(Median(ProgramMs) / 1000.0);
        State.counters["load_end"] = OneMinuteLoad();
    }
    LeaveBusCondition(Session);
    ReportSpread(State, "program_ms", ProgramMs);
    ReportSpread(State, "bare_ms", BareMs);
    ReportSpread(State, "ratio", Ratios);
    ReportSpread(State, "peak_rss_MB", ProgramMB);
    ReportSpread(State, "bare_peak_rss_MB", BareMB);
    State.counters["rounds"] = static_cast<double>(Ratios.size());
    // Less sensitive than the median of the rounds' ratios to a round in which only one start met a busy moment.
    State.counters["ratio_of_medians"] = Median(BareMs) > 0 ? Median(ProgramMs) / Median(BareMs) : 0;
    XCloseDisplay(Connection);
}

void BM_StartupToFirstPaintedField(benchmark::State& State)
{
    static XvfbServer Server;
    RunStartupRounds(State, Server, Bus::Absent);
}

void BM_StartupToFirstPaintedField_SessionBus(benchmark::State& State)
{
    static XvfbServer Server;
    RunStartupRounds(State, Server, Bus::Session);
}

void BM_StartupToFirstPaintedField_BridgeOn(benchmark::State& State)
{
    static XvfbServer Server;
    RunStartupRounds(State, Server, Bus::BridgeOn);
}

// Rounds inside one iteration rather than benchmark repetitions: each round pairs a bare start with a program start.
BENCHMARK(BM_StartupToFirstPaintedField)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupToFirstPaintedField_SessionBus)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupToFirstPaintedField_BridgeOn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
