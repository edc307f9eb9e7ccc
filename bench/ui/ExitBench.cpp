// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the real program on a private Xvfb screen: time from the close request (WM_DELETE_WINDOW, as a window
// manager's close button sends it) until the process has exited, against a bare Qt window closed the same way in
// the same run. The iteration time is the program's; the counters give both and their ratio.

// Qt first: Xlib's macros (Status, Bool, CursorShape…) break Qt's headers.
#include <QApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include "WmDelete.h"
#include "XWindowProbe.h"
#include "XvfbServer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr const char* BareWindowArgument = "--bare-window";

using Clock = std::chrono::steady_clock;

// The bare window: an empty top-level widget in the window's background colour, shown maximized.
int RunBareWindow(int argc, char* argv[])
{
    QApplication Application(argc, argv);
    QWidget Window;
    QPalette Palette = Window.palette();
    Palette.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(BareWindowPixel)));
    Window.setPalette(Palette);
    Window.setAutoFillBackground(true);
    Window.showMaximized();
    return QApplication::exec();
}

// Starts Program (with Argument, if any), waits until pixel (X, Y) of its window shows Wanted, asks it to close and
// returns the seconds from the request until the process has gone, or a negative value if it never got that far.
double SecondsToExit(Display* Connection, const char* Program, const char* Argument, int X, int Y, unsigned long Wanted)
{
    const pid_t Child = fork();
    if (Child == 0) {
        PrepareProbedChild();
        execl(Program, Program, Argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    Window Target = 0;
    bool Painted = false;
    const auto Deadline = Clock::now() + std::chrono::seconds(60);
    while (!Painted && Clock::now() < Deadline) {
        if (Target == 0) {
            Target = FindWindow(Connection, Child);
        }
        Painted = Target != 0 && PixelShows(Connection, Target, X, Y, Wanted);
        if (!Painted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (!Painted) {
        kill(Child, SIGKILL);
        waitpid(Child, nullptr, 0);
        return -1;
    }
    // Settle: the start-up's own work (first activation, deferred paints) is not part of ending.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto Start = Clock::now();
    SendWmDelete(Connection, Target);
    int ExitStatus = 0;
    waitpid(Child, &ExitStatus, 0);
    const auto End = Clock::now();
    if (!WIFEXITED(ExitStatus) || WEXITSTATUS(ExitStatus) != 0) {
        return -1;
    }
    return std::chrono::duration<double>(End - Start).count();
}

char SelfPath[4096];

void BM_CloseRequestToExit(benchmark::State& State)
{
    static XvfbServer Server;
    Display* Connection = OpenProbeDisplay(Server.DisplayName, State);
    if (Connection == nullptr) {
        return;
    }
    double Program = 0;
    double Bare = 0;
    for (auto _ : State) {
        Bare = SecondsToExit(Connection, SelfPath, BareWindowArgument, BarePixelX, BarePixelY, BareWindowPixel);
        Program = SecondsToExit(Connection, OELTROPFEN_BINARY, nullptr, FieldCentreX, FieldCentreY, FieldGrayPixel);
        if (Program < 0 || Bare < 0) {
            State.SkipWithError("a window did not paint or a process did not end with status 0");
            break;
        }
        State.SetIterationTime(Program);
    }
    State.counters["program_ms"] = Program * 1000.0;
    State.counters["bare_qt_ms"] = Bare * 1000.0;
    State.counters["ratio"] = Bare > 0 ? Program / Bare : 0.0;
    XCloseDisplay(Connection);
}

BENCHMARK(BM_CloseRequestToExit)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], BareWindowArgument) == 0) {
        return RunBareWindow(argc, argv);
    }
    const ssize_t Length = readlink("/proc/self/exe", SelfPath, sizeof SelfPath - 1);
    if (Length <= 0) {
        return 1;
    }
    SelfPath[Length] = '\0';
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
