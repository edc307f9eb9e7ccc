// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A randomised user for the real main window: seeded sequences of clicks, drags, keys and typing, delivered
// inside the run loop's event pump and from the message loop, with the window's invariants checked throughout.

#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Runtime.h"

class QWidget;
class MonkeyForm;

enum class ActionKind {
    Click,           // a left click where a button of the layout lies, whatever is on top there
    Poke,            // a click sent straight to a button, also when it is hidden, greyed or covered
    VoltageKeys,     // a key on the voltage slider, held for some repeats
    VoltageMouse,    // the voltage slider by mouse: groove click, thumb drag or thumb click
    UpDownArrow,     // one of the arrows, clicked some times in a row
    SpeedKeys,       // a key on the speed slider
    SpeedMouse,      // the speed slider by mouse
    Radio,           // "ohne Linien" or "mit Linien"
    Type,            // click into Edit2, Edit6 or Edit8 and type
    CloseWindow,     // the window manager's close request
    Idle,            // let passes run without touching anything
    ClearThenSpray,  // "Löschen" and "Sprühen" in the same pump call
    SprayBurst,      // "Sprühen" several times in the same pump call
};

struct MonkeyAction {
    ActionKind Kind;
    int A = 0;  // which control, key or mode
    int B = 0;  // repeats, target position or length
};

std::string Describe(const MonkeyAction& Action);

// Qt warnings and error boxes count as failures of the sequence in which they appear; call once after the
// application exists.
void InstallMonkeyWatch();

// The actions of one sequence; they depend only on the seed, not on the window's state.
std::vector<MonkeyAction> MakeSequence(std::uint64_t Seed, int Length);

struct MonkeyStats {
    long Actions = 0;
    long Passes = 0;
    long Removals = 0;
    long NestedRuns = 0;
    long RefusedSprays = 0;
    long FullTables = 0;
    long Closes = 0;
    long IgnoredClicks = 0;  // clicks on hidden, greyed or covered buttons that were checked to change nothing
    long Measurements = 0;   // "Stopp" shown after a real fall
};

struct MonkeyResult {
    bool Failed = false;
    int FailedAction = -1;  // index of the action during or after which the failure showed
    std::string Message;
    int FailedAt() const { return FailedAction + 1; }  // counted from 1, as the listings count
};

class Monkey {
public:
    Monkey();
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    // Runs one sequence on a fresh window and model; stops at the first broken invariant.
    MonkeyResult Run(std::uint64_t Seed, const std::vector<MonkeyAction>& Actions);
    const MonkeyStats& Stats() const { return FStats; }

    // The invariant check on its own, for the current window (used by the checker's own tests).
    std::optional<std::string> CheckRelations();
    // A fresh, shown and activated window with a reset model, for the checker's own tests.
    void StartWindow(std::uint64_t Seed);
    void StopWindow();
    QWidget* Window() const;

    // Breaks something on purpose at the given pump of the next sequences (for the checker's own tests).
    void InjectFault(long AtPump, std::function<void()> Fault)
    {
        FFaultAtPump = AtPump;
        FFault = std::move(Fault);
    }

    // Called by the window's event pump.
    void Pump();

private:
    struct DropId {
        Extended X;
        double Radius;
        double Charge;
        bool operator==(const DropId&) const = default;
    };
    struct PumpRecord {
        bool Valid = false;
        std::vector<DropId> Table;
        Extended SimTime = 0;
        Extended SpeedFactor = 0;
    };
    struct Snapshot;

    void PerformNext();
    void Perform(const MonkeyAction& Action);
    void Fail(const std::string& Message);
    void Check(bool Condition, const char* What);
    void CheckAll(const char* Where);
    void CheckPass(PumpRecord& Record);
    void RecordPump(PumpRecord& Record);
    std::vector<DropId> Table() const;
    Snapshot Take() const;
    void ExpectUnchanged(const Snapshot& Before, const char* What);
    void ClickAt(QPoint WindowPos);
    QWidget* HitAt(QPoint WindowPos) const;
    void ClickButton(int Which, bool Direct);
    void SliderKeys(QWidget* Slider, int Key, int Repeats);
    void SliderMouse(QWidget* Slider, int Mode, int Target);
    void TypeInto(int Which, int Length);
    void VoltageTaken(int Position);

    std::unique_ptr<MonkeyForm> FForm;
    std::vector<MonkeyAction> FActions;
    std::size_t FNext = 0;
    int FDepth = 0;
    std::vector<PumpRecord> FRecords;
    long FIdle = 0;
    long FPumpsThisSequence = 0;
    bool FClosed = false;
    bool FAborting = false;
    MonkeyResult FResult;
    MonkeyStats FStats;
    // Expected FloatingVoltage: the last nonzero voltage that a slider change or a run's entry took.
    Extended FExpectedFloating = 0;
    bool FEdit2Typed = false;
    std::string FEdit2TypedText;
    std::uint32_t FTextSeed = 1;
    std::function<void()> FFault;
    long FFaultAtPump = 0;
};
