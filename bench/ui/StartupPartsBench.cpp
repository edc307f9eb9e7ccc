// SPDX-License-Identifier: GPL-3.0-or-later
// Where start-up time goes: this benchmark starts itself as a child that takes the program's start-up steps in
// main's order (app/main.cpp; kept in step with it by hand) and notes the time after each, then as a child that
// does the same with the first font load, the accessibility bridge's start and the window icon taken as steps of
// their own before the window is built, and as the bare window of bench_exit. The parent notes the process start and
// polls the screen until the field (or the bare window's colour) shows, as bench_startup does. Each counter is the
// median, over the rounds, of one step's milliseconds; the conditions (no session bus, a session bus with the
// accessibility bus, the bridge switched on) are those of bench_startup. OELTROPFEN_STARTUP_ROUNDS sets the rounds.

// Qt first: Xlib's macros (Status, Bool, None…) break Qt's headers.
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QWidget>

#include "Application.h"
#include "Assets.h"
#include "LaunchOptions.h"
#include "Runtime.h"
#include "Unit1.h"
#include "Widgets.h"
#include "Zoom.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <signal.h>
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
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int DefaultRounds = 11;
constexpr int StampFd = 3;
constexpr const char* StartVariable = "OELTROPFEN_PARTS_START_NS";

// --- The child -----------------------------------------------------------------------------------------------

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Writes "Step nanoseconds-since-the-parent's-fork" to the parent at once, so a child that hangs still told it.
void Stamp(const char* Step)
{
    static const long long Start = std::atoll(std::getenv(StartVariable));
    char Line[128];
    const int Length = std::snprintf(Line, sizeof Line, "%s %lld\n", Step, NowNs() - Start);
    if (Length > 0) {
        [[maybe_unused]] const ssize_t Written = write(StampFd, Line, static_cast<std::size_t>(Length));
    }
}

// Notes the start and the end of Target's first paint event; the end is the paint done, not yet on the screen.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* Target) : FTarget(Target) { Target->installEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != FTarget || Event->type() != QEvent::Paint) {
            return QObject::eventFilter(Watched, Event);
        }
        FTarget->removeEventFilter(this);
        Stamp("paint_start");
        QCoreApplication::sendEvent(FTarget, Event);
        Stamp("paint_end");
        return true;
    }

private:
    QWidget* FTarget;
};

int RunBareChild(int argc, char* argv[])
{
    Stamp("main");
    QApplication Application(argc, argv);
    Stamp("application");
    QWidget Window;
    QPalette Palette = Window.palette();
    Palette.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(BareWindowPixel)));
    Window.setPalette(Palette);
    Window.setAutoFillBackground(true);
    Window.resize(1217, 795);
    Stamp("window");
    FirstPaint Probe(&Window);
    Window.showMaximized();
    Stamp("shown");
    return QApplication::exec();
}

// main's steps; with Split, the first font load and the bridge's start come before the window as steps of their own.
int RunProgramChild(int argc, char* argv[], bool Split)
{
    Stamp("main");
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    UseUtf8CharacterType();
    const LaunchOptions Options = ParseLaunchOptions({QStringLiteral("oeltropfen")});
    InitDecimalSeparator();
    QApplication Application(argc, argv);
    Stamp("application");
    SetLayoutZoom(Options.Zoom.Fit ? FitZoom(MaximizedClientArea()) : Options.Zoom.Factor);
    LoadPlatformTranslations();
    SetApplicationIdentity();
    SetUpApplicationLook();
    Stamp("setup");
    if (Split) {
        // The font database and the first face the layout uses, measured as the labels measure their captions.
        const QFontMetrics Metrics(LayoutFont(13, true));
        [[maybe_unused]] const int Advance = Metrics.horizontalAdvance(QStringLiteral("Spannung"));
        Stamp("fonts");
        // The platform's bridge is made and asks the session bus whether it is wanted.
        [[maybe_unused]] const bool Active = QAccessible::isActive();
        Stamp("bridge");
        // The window's icon from the built-in resources, as the window's constructor makes it.
        InitAssets();
        const QIcon Icon(QString::fromLatin1(IconResource));
        Stamp("icon");
    }
    TForm1 MainWindow;
    Stamp("window");
    QApplication::setWindowIcon(MainWindow.windowIcon());
    FirstPaint Probe(&MainWindow.PaintBox1());
    MainWindow.showMaximized();
    Stamp("shown");
    return QApplication::exec();
}

// --- The parent ----------------------------------------------------------------------------------------------

enum class Kind { Bare, Program, ProgramSplit };
const char* const KindArgument[] = {"bare", "program", "program-split"};

using Steps = std::map<std::string, double>;  // step → milliseconds since the fork

char SelfPath[4096];

// Starts one child of Kind, waits until its window shows the wanted pixel, closes it and returns its stamps with
// "on_screen" (the parent's poll) added; empty if the window never showed it.
Steps RunChild(Display* Connection, Kind What)
{
    int Pipe[2];
    if (pipe(Pipe) != 0) {
        return {};
    }
    const bool Bare = What == Kind::Bare;
    const int X = Bare ? BarePixelX : FieldCentreX;
    const int Y = Bare ? BarePixelY : FieldCentreY;
    const unsigned long Pixel = Bare ? BareWindowPixel : FieldGrayPixel;
    const auto Start = Clock::now();
    setenv(StartVariable, std::to_string(NowNs()).c_str(), 1);
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        dup2(Pipe[1], StampFd);
        PrepareProbedChild();
        execl(SelfPath, SelfPath, "--child", KindArgument[static_cast<int>(What)], static_cast<char*>(nullptr));
        _exit(127);
    }
    close(Pipe[1]);
    Window Target = 0;
    bool Painted = false;
    const auto Deadline = Start + std::chrono::seconds(10);
    while (!Painted && Clock::now() < Deadline) {
        if (Target == 0) {
            Target = FindWindow(Connection, Child);
        }
        Painted = Target != 0 && PixelShows(Connection, Target, X, Y, Pixel);
        if (!Painted) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    const double OnScreen = std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
    if (Target != 0) {
        SendWmDelete(Connection, Target);
    } else {
        kill(Child, SIGTERM);
    }
    waitpid(Child, nullptr, 0);
    std::string Text;
    char Buffer[512];
    for (ssize_t Read; (Read = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) {
        Text.append(Buffer, static_cast<std::size_t>(Read));
    }
    close(Pipe[0]);
    if (!Painted) {
        return {};
    }
    Steps Result;
    char Name[64];
    long long Ns = 0;
    for (const char* Line = Text.c_str(); std::sscanf(Line, "%63s %lld", Name, &Ns) == 2;) {
        Result.emplace(Name, static_cast<double>(Ns) / 1e6);  // the first stamp of a name counts
        Line = std::strchr(Line, '\n');
        if (Line == nullptr) {
            break;
        }
        ++Line;
    }
    Result["on_screen"] = OnScreen;
    return Result;
}

// Each step's milliseconds after the one before it, in the order the child takes them.
void AddStepDurations(std::map<std::string, std::vector<double>>& Into, const std::string& Prefix, const Steps& Run,
                      const std::vector<std::string>& Order)
{
    double Before = 0;
    for (const std::string& Step : Order) {
        const auto Found = Run.find(Step);
        if (Found == Run.end()) {
            continue;
        }
        Into[Prefix + Step].push_back(Found->second - Before);
        Before = Found->second;
    }
    Into[Prefix + "total"].push_back(Run.at("on_screen"));
}

void RunParts(benchmark::State& State, const XvfbServer& Server, Bus Condition)
{
    Display* Connection = OpenProbeDisplay(Server.DisplayName, State);
    if (Connection == nullptr) {
        return;
    }
    const int Rounds = StartupRounds(DefaultRounds);
    bool Ok = true;
    std::unique_ptr<AccessibilitySession> Session = EnterBusCondition(Condition, Ok);
    if (!Ok) {
        State.SkipWithError("no session bus with an accessibility bus (dbus-daemon, at-spi-bus-launcher)");
        XCloseDisplay(Connection);
        return;
    }
    const std::vector<std::string> BareOrder{"main",        "application", "window",   "shown",
                                             "paint_start", "paint_end",   "on_screen"};
    const std::vector<std::string> ProgramOrder{"main",   "application", "setup",       "fonts",     "bridge",   "icon",
                                                "window", "shown",       "paint_start", "paint_end", "on_screen"};
    std::map<std::string, std::vector<double>> Durations;
    // One start of each kind that is not counted, as in bench_startup.
    for (const Kind What : {Kind::Bare, Kind::Program, Kind::ProgramSplit}) {
        RunChild(Connection, What);
    }
    for (auto _ : State) {
        State.counters["load_start"] = OneMinuteLoad();
        for (int Round = 0; Round < Rounds; ++Round) {
            // The three kinds in a rotating order, so that none always runs on caches the others warmed.
            for (int I = 0; I < 3; ++I) {
                const Kind What = static_cast<Kind>((Round + I) % 3);
                const Steps Run = RunChild(Connection, What);
                if (Run.empty()) {
                    State.SkipWithError("a window was not painted within 10 s");
                    break;
                }
                const char* Prefix = What == Kind::Bare ? "bare_" : What == Kind::Program ? "prog_" : "split_";
                AddStepDurations(Durations, Prefix, Run, What == Kind::Bare ? BareOrder : ProgramOrder);
            }
        }
        State.counters["load_end"] = OneMinuteLoad();
        State.SetIterationTime(Median(Durations["prog_total"]) / 1000.0);
    }
    LeaveBusCondition(Session);
    for (const auto& [Name, Values] : Durations) {
        State.counters[Name] = Median(Values);
    }
    XCloseDisplay(Connection);
}

void BM_StartupParts(benchmark::State& State)
{
    static XvfbServer Server;
    RunParts(State, Server, Bus::Absent);
}

void BM_StartupParts_SessionBus(benchmark::State& State)
{
    static XvfbServer Server;
    RunParts(State, Server, Bus::Session);
}

void BM_StartupParts_BridgeOn(benchmark::State& State)
{
    static XvfbServer Server;
    RunParts(State, Server, Bus::BridgeOn);
}

BENCHMARK(BM_StartupParts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupParts_SessionBus)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupParts_BridgeOn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[])
{
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
        const std::string What = argv[2];
        int ChildArgc = 1;  // the application sees no arguments, as the program's usual start gives it none
        if (What == "bare") {
            return RunBareChild(ChildArgc, argv);
        }
        return RunProgramChild(ChildArgc, argv, What == "program-split");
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
