// Start-up of the real program on a private Xvfb screen: time from process start until the field of view's centre
// shows FieldGray on the screen, and the process's peak resident memory. Medians over several runs.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include "WmDelete.h"
#include "XvfbServer.h"
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Measures a cold start by forking and executing the program on a virtual X display and polling
// one pixel until it takes the field's colour. The benchmark function owns the sequence: start the
// clock, fork, find the child's window by process id, poll its pixel, stop the clock, close the
// window and reap the child. Reaping comes last because it also yields the child's peak memory.
// Polling talks to the server through a connection of its own, so the program needs no hooks for
// the measurement.
constexpr unsigned long FieldGrayPixel = 0xF0F0F0;
constexpr int FieldCentreX = 275;
constexpr int FieldCentreY = 327;



// The mapped top-level window whose _NET_WM_PID is Pid, or 0.
Window FindWindow(Display* Connection, pid_t Pid)
{
    const Atom PidAtom = XInternAtom(Connection, "_NET_WM_PID", False);
    Window Root = 0;
    Window Parent = 0;
    Window* Children = nullptr;
    unsigned int Count = 0;
    Window Found = 0;
    // Lists only direct children of the root, so the program's window must not sit inside a window
    // manager's frame.
    if (XQueryTree(Connection, DefaultRootWindow(Connection), &Root, &Parent, &Children, &Count) == 0) {
        return 0;
    }
    for (unsigned int I = 0; I < Count && Found == 0; ++I) {
        Atom Type = 0;
        int Format = 0;
        unsigned long Items = 0;
        unsigned long After = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(Connection, Children[I], PidAtom, 0, 1, False, XA_CARDINAL, &Type, &Format, &Items,
                               &After, &Data) == Success &&
            Data != nullptr) {
            // Xlib returns 32-bit property items as an array of unsigned long, even where long has
            // 64 bits, hence this cast.
            if (Items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(Data)) == Pid) {
                XWindowAttributes Attributes;
                // Reading pixels from an unmapped window is an X error, so a window counts only
                // once it is viewable.
                if (XGetWindowAttributes(Connection, Children[I], &Attributes) != 0 &&
                    Attributes.map_state == IsViewable) {
                    Found = Children[I];
                }
            }
            XFree(Data);
        }
    }
    if (Children != nullptr) {
        XFree(Children);
    }
    return Found;
}

bool FieldPainted(Display* Connection, Window Target)
{
    XImage* Image = XGetImage(Connection, Target, FieldCentreX, FieldCentreY, 1, 1, AllPlanes, ZPixmap);
    if (Image == nullptr) {
        return false;
    }
    // Drops bits above the 24 colour bits: 0xFFF0F0F0 becomes 0xF0F0F0 and still matches.
    const unsigned long Value = XGetPixel(Image, 0, 0) & 0xFFFFFF;
    XDestroyImage(Image);
    return Value == FieldGrayPixel;
}

// Replaces Xlib's default handler, which would end the whole benchmark process on a protocol
// error.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    // The window may vanish between the tree query and the pixel read; the poll simply tries again.
    return 0;
}

void BM_StartupToFirstPaintedField(benchmark::State& State)
{
    // Static, so all repetitions share one server and its start is not timed.
    static XvfbServer Server;
    setenv("DISPLAY", Server.DisplayName.c_str(), 1);
    Display* Connection = XOpenDisplay(Server.DisplayName.c_str());
    if (Connection == nullptr) {
        State.SkipWithError("cannot open the Xvfb display");
        return;
    }
    XSetErrorHandler(IgnoreXErrors);
    double PeakMegabytes = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        const pid_t Child = fork();
        if (Child == 0) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            const int Null = open("/dev/null", O_WRONLY);
            dup2(Null, 1);
            dup2(Null, 2);
            execl(OELTROPFEN_BINARY, OELTROPFEN_BINARY, static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit avoids running the parent's exit handlers and
            // flushing its copied buffers in the child.
            _exit(127);
        }
        Window Target = 0;
        bool Painted = false;
        const auto Deadline = Start + std::chrono::seconds(10);
        while (!Painted && std::chrono::steady_clock::now() < Deadline) {
            if (Target == 0) {
                Target = FindWindow(Connection, Child);
            }
            Painted = Target != 0 && FieldPainted(Connection, Target);
            if (!Painted) {
                // The pause limits polling load but lets the measured time run late by about half
                // a millisecond.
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
        // Reports this child's usage alone, and runs before the failure check so that a timed-out
        // child is reaped too.
        wait4(Child, &ExitStatus, 0, &Usage);
        if (!Painted) {
            State.SkipWithError("the field of view was not painted within 10 s");
            break;
        }
        State.SetIterationTime(std::chrono::duration<double>(End - Start).count());
        // Linux gives ru_maxrss in kibibytes: 204800 becomes 200.
        PeakMegabytes = static_cast<double>(Usage.ru_maxrss) / 1024.0;
    }
    State.counters["peak_rss_MB"] = PeakMegabytes;
    XCloseDisplay(Connection);
}

// One iteration per repetition makes each start a separate sample, so the median is taken over
// nine starts.
BENCHMARK(BM_StartupToFirstPaintedField)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
