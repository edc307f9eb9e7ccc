// SPDX-License-Identifier: GPL-3.0-or-later
#include "Monkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "DropMotion.h"
#include "DropTable.h"
#include "ExperimentState.h"
#include "Unit1.h"

// Drives the real main window with seeded random user actions and checks that the display, the
// experiment's globals and the drop table keep agreeing. MakeSequence turns a seed into actions
// and Run performs them. A click that starts a run stays inside its handler, and the run loop
// calls back into Pump on each pass, which performs the next action from there, so runs and
// actions nest. CheckAll tests what must hold at rest, CheckPass what one pass may change, and the
// action methods their own effect. The first failure is kept, and FAborting then unwinds the open
// runs.
constexpr int MaxDrops = 45;
// The voltage slider runs backwards: position 0 is 500 V and position 500 is 0 V, hence the many
// VoltageMax - Position below.
constexpr int VoltageMax = 500;
// A spray adds five drops, so one at exactly 40 still fits and reaches MaxDrops; from 41 on it
// must change nothing.
constexpr int SprayRefusedAbove = 40;
// A run that goes on this long inside one sequence is stuck: nothing the monkey does can keep it alive that long.
constexpr long PumpLimit = 3'000'000;
constexpr std::uint64_t PaintedEvery = 10;

// The real main window, with the run loop's event pump handed to the monkey.
class MonkeyForm : public TForm1 {
public:
    explicit MonkeyForm(Monkey& Driver) : FMonkey(Driver) {}
    // The run loop's call lands here instead of in the toolkit's event pump, which gives the
    // monkey control once per pass.
    void ProcessMessages() override { FMonkey.Pump(); }
    // The qualified call bypasses the override; a plain ProcessMessages would lead back into Pump
    // without end.
    void Dispatch() { TForm1::ProcessMessages(); }

private:
    Monkey& FMonkey;
};

namespace {

// The values index ButtonNames and ButtonWeights and select the case in ButtonOf, so all four must
// keep the same order. ButtonKinds is the count and has to stay last.
enum ButtonIndex { Spray, Clear, End, Info, Page1, Page2, Page3, InfoClose, Start, Stop, Reset, ButtonKinds };
const char* const ButtonNames[ButtonKinds] = {"Sprühen",       "Löschen",   "Ende",       "Info",
                                              "Informationen", "Anleitung", "Konstanten", "Infobox schließen",
                                              "Start",         "Stopp",     "Reset"};
// The weights add up to 169. "Ende" gets only 1 because it closes the window and with it the
// sequence.
const int ButtonWeights[ButtonKinds] = {40, 14, 1, 12, 8, 8, 8, 14, 24, 24, 16};

// SliderKeyNames runs parallel to this table, and MakeSequence draws its index with Below(8); a
// new key needs all three changed.
const int KeyCodes[] = {Qt::Key_Up,   Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                        Qt::Key_Home, Qt::Key_End,  Qt::Key_Left,   Qt::Key_Right};
const char* const SliderKeyNames[] = {"Up", "Down", "PageUp", "PageDown", "Home", "End", "Left", "Right"};
const char* const MouseModes[] = {"groove click at", "thumb drag to", "thumb click, position"};
// The index is the Which of TypeInto, just as an index into MouseModes is the Mode of SliderMouse.
const char* const EditNames[] = {"Edit2", "Edit6", "Edit8"};

struct KindWeight {
    ActionKind Kind;
    int Weight;
};
// Weights per 1000-ish actions; closing is rare so that most sequences run their full length.
const KindWeight KindWeights[] = {
    {ActionKind::Click, 400},       {ActionKind::Poke, 50},           {ActionKind::VoltageKeys, 90},
    {ActionKind::VoltageMouse, 60}, {ActionKind::UpDownArrow, 70},    {ActionKind::SpeedKeys, 50},
    {ActionKind::SpeedMouse, 30},   {ActionKind::Radio, 40},          {ActionKind::Type, 40},
    {ActionKind::Idle, 45},         {ActionKind::ClearThenSpray, 15}, {ActionKind::SprayBurst, 25},
};
// CloseWindow has no entry in KindWeights; MakeSequence rolls for it separately before choosing a
// kind.
constexpr int CloseOneIn = 3000;

TButton& ButtonOf(TForm1& W, int Which)
{
    switch (Which) {
    case Spray:
        return W.Button2();
    case Clear:
        return W.Button1();
    case End:
        return W.Ende();
    case Info:
        return W.Button5();
    case Page1:
        return W.Button9();
    case Page2:
        return W.Button10();
    case Page3:
        return W.Button11();
    case InfoClose:
        return W.Button8();
    case Start:
        return W.Button3();
    case Stop:
        return W.Button6();
    default:
        return W.Button7();
    }
}

// The slider's geometry as its style sees it, built the way QSlider builds it for painting.
QStyleOptionSlider SliderOption(QSlider& Slider)
{
    QStyleOptionSlider Option;
    Option.initFrom(&Slider);
    Option.subControls = QStyle::SC_None;
    Option.activeSubControls = QStyle::SC_None;
    Option.orientation = Slider.orientation();
    Option.maximum = Slider.maximum();
    Option.minimum = Slider.minimum();
    Option.tickPosition = Slider.tickPosition();
    Option.tickInterval = Slider.tickInterval();
    // Must come before the direction is overwritten below, since it reads the widget's real
    // direction from initFrom. From then on upsideDown alone carries a right-to-left layout, and
    // the forced left-to-right keeps the style from mirroring twice.
    Option.upsideDown = Slider.orientation() == Qt::Horizontal
                            ? (Slider.invertedAppearance() != (Option.direction == Qt::RightToLeft))
                            : !Slider.invertedAppearance();
    Option.direction = Qt::LeftToRight;
    Option.sliderPosition = Slider.sliderPosition();
    Option.sliderValue = Slider.value();
    Option.singleStep = Slider.singleStep();
    Option.pageStep = Slider.pageStep();
    if (Slider.orientation() == Qt::Horizontal)
        Option.state |= QStyle::State_Horizontal;
    return Option;
}

// Where the thumb's centre lies when the slider stands at Value.
QPoint ThumbCentre(QSlider& Slider, int Value)
{
    // Works on a copy of the option, so the style can be asked about any value without moving the
    // slider. The point is in the slider's own coordinates.
    QStyleOptionSlider Option = SliderOption(Slider);
    Option.sliderPosition = Value;
    Option.sliderValue = Value;
    return Slider.style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, &Slider).center();
}

// Filled by the message handler and by ErrorBoxWatch, emptied by CheckAll. It is global because
// Qt's message handler is a plain function that gets no object to store into.
std::vector<std::string> IncidentList;

void RecordQtMessage(QtMsgType Type, const QMessageLogContext&, const QString& Message)
{
    if (Type == QtWarningMsg || Type == QtCriticalMsg || Type == QtFatalMsg) {
        IncidentList.push_back("Qt: " + Message.toStdString());
    }
}

// An error box means a handler let an error escape; note it and close the box so that the sequence goes on.
class ErrorBoxWatch : public QObject {
protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show) {
            if (auto* Box = qobject_cast<QMessageBox*>(Watched)) {
                IncidentList.push_back("error box: " + Box->text().toStdString());
                // Closing is put off until the event loop runs again, because at the Show event
                // the box is still being opened and its own loop may not have started. Box as the
                // context object cancels the call if the box is destroyed first.
                QTimer::singleShot(0, Box, [Box] { Box->done(0); });
            }
        }
        // False lets the event go on to its receiver; the filter sees the events of the whole
        // application and must not swallow them.
        return false;
    }
};

// A widget that a click leaves alone: no button, slider or edit field.
bool Passive(QWidget* Hit)
{
    // When a click meant for one widget lands on another, nothing may change only if that other
    // widget is passive. A different button there does its own work, so the callers then make no
    // claim.
    return !qobject_cast<QAbstractButton*>(Hit) && !qobject_cast<QSlider*>(Hit) && !qobject_cast<QLineEdit*>(Hit);
}

}  // namespace

// Needs the QApplication to exist already, since the filter is installed on qApp. The watch is
// static because an event filter is not owned by the object it is installed on and has to outlive
// the sequences.
void InstallMonkeyWatch()
{
    qInstallMessageHandler(RecordQtMessage);
    static ErrorBoxWatch Watch;
    qApp->installEventFilter(&Watch);
}

// A and B mean something different for each kind. A picks the button, key, mouse mode, field or
// direction; B is a repeat count or a target, in volts for the voltage slider and in slider
// positions for the speed slider.
std::string Describe(const MonkeyAction& Action)
{
    std::ostringstream S;
    switch (Action.Kind) {
    case ActionKind::Click:
        S << "click where \"" << ButtonNames[Action.A] << "\" lies";
        break;
    case ActionKind::Poke:
        S << "click sent straight to \"" << ButtonNames[Action.A] << "\"";
        break;
    case ActionKind::VoltageKeys:
        S << "voltage slider: key " << SliderKeyNames[Action.A] << " x" << Action.B;
        break;
    case ActionKind::VoltageMouse:
        S << "voltage slider: " << MouseModes[Action.A] << ' ' << Action.B;
        break;
    case ActionKind::UpDownArrow:
        S << (Action.A ? "upper" : "lower") << " arrow x" << Action.B;
        break;
    case ActionKind::SpeedKeys:
        S << "speed slider: key " << SliderKeyNames[Action.A] << " x" << Action.B;
        break;
    case ActionKind::SpeedMouse:
        S << "speed slider: " << MouseModes[Action.A] << ' ' << Action.B;
        break;
    case ActionKind::Radio:
        S << (Action.A ? "\"mit Linien\"" : "\"ohne Linien\"");
        break;
    case ActionKind::Type:
        S << "type " << Action.B << " characters into " << EditNames[Action.A];
        break;
    case ActionKind::CloseWindow:
        S << "close the window";
        break;
    case ActionKind::Idle:
        S << "let " << Action.B << " passes run";
        break;
    case ActionKind::ClearThenSpray:
        S << "\"Löschen\" then \"Sprühen\" in one pump call";
        break;
    case ActionKind::SprayBurst:
        S << "\"Sprühen\" x" << Action.B << " in one pump call";
        break;
    }
    return S.str();
}

// The same seed and length give the same actions, which makes a failure repeatable. The order and
// number of Below calls are part of that: one draw added or moved changes everything after it for
// every seed.
std::vector<MonkeyAction> MakeSequence(std::uint64_t Seed, int Length)
{
    std::mt19937_64 Rng(Seed);
    // A plain remainder instead of a standard distribution, whose results may differ between
    // libraries; the engine's output is fixed by the standard. N must be positive.
    auto Below = [&Rng](int N) { return static_cast<int>(Rng() % static_cast<std::uint64_t>(N)); };
    int KindTotal = 0;
    for (const KindWeight& K : KindWeights)
        KindTotal += K.Weight;
    int ButtonTotal = 0;
    for (int W : ButtonWeights)
        ButtonTotal += W;

    std::vector<MonkeyAction> Actions;
    Actions.reserve(static_cast<std::size_t>(Length));
    for (int I = 0; I < Length; ++I) {
        if (Below(CloseOneIn) == 0) {
            Actions.push_back({ActionKind::CloseWindow});
            continue;
        }
        int Pick = Below(KindTotal);
        ActionKind Kind = KindWeights[0].Kind;
        // Walks the table and takes off each weight that Pick passes. A Pick of 470 loses 400 for
        // Click and 50 for Poke; the remaining 20 is below 90, so the kind is VoltageKeys.
        for (const KindWeight& K : KindWeights) {
            if (Pick < K.Weight) {
                Kind = K.Kind;
                break;
            }
            Pick -= K.Weight;
        }
        MonkeyAction A{Kind};
        switch (Kind) {
        case ActionKind::Click:
        case ActionKind::Poke: {
            int B = Below(ButtonTotal);
            // The same weighted walk, with A.A as the running index: a B of 45 passes Spray's 40,
            // and the remaining 5 is below 14, which gives Clear. The last button needs no test,
            // as it takes whatever is left.
            for (A.A = 0; A.A < ButtonKinds - 1 && B >= ButtonWeights[A.A]; ++A.A)
                B -= ButtonWeights[A.A];
            break;
        }
        case ActionKind::VoltageKeys:
        case ActionKind::SpeedKeys:
            A.A = Below(8);
            // Mostly short presses, sometimes long enough to run into an end and keep pressing there.
            A.B = Below(4) == 0 ? 1 + Below(600) : 1 + Below(5);
            break;
        case ActionKind::VoltageMouse:
            A.A = Below(3);
            // B is in volts, 0 to 500. One time in six it is an end of the range, which a uniform
            // draw would seldom hit.
            A.B = Below(6) == 0 ? (Below(2) ? 0 : VoltageMax) : Below(VoltageMax + 1);
            break;
        case ActionKind::SpeedMouse:
            A.A = Below(3);
            A.B = Below(4) == 0 ? (Below(2) ? 1 : 60) : 1 + Below(60);
            break;
        case ActionKind::UpDownArrow:
            A.A = Below(2);
            A.B = Below(5) == 0 ? 1 + Below(120) : 1 + Below(4);
            break;
        case ActionKind::Radio:
            A.A = Below(2);
            break;
        case ActionKind::Type:
            A.A = Below(3);
            A.B = 1 + Below(8);
            break;
        case ActionKind::Idle:
            // Now and then long enough for fast drops to reach the rim.
            A.B = Below(60) == 0 ? 2000 + Below(13000) : 1 + Below(40);
            break;
        case ActionKind::SprayBurst:
            // Two to ten sprays. During a run with 5 drops the eighth spray reaches 45 and the
            // next ones must be refused, so long bursts exercise the limit.
            A.B = 2 + Below(9);
            break;
        default:
            break;
        }
        Actions.push_back(A);
    }
    return Actions;
}

// What a click without effect must leave alone: the model's globals, the table and what the window
// shows. The defaulted comparison covers each member, so a new one takes part as soon as Take
// fills it.
struct Monkey::Snapshot {
    Extended Voltage, FloatingVoltage, SpeedFactor, SimTime, TimeStep;
    bool StopRequested, TableCleared, StopwatchRunning;
    std::vector<DropId> Table;
    std::vector<bool> Shown;
    std::vector<std::string> Texts;
    std::vector<int> Positions;
    bool operator==(const Snapshot&) const = default;
};

Monkey::Monkey()
{
    // Room for the usual nesting; Pump enlarges the list when runs nest deeper.
    FRecords.resize(8);
}

Monkey::~Monkey()
{
    StopWindow();
}

QWidget* Monkey::Window() const
{
    // Null while no sequence has a window open. The monkey keeps ownership, and StopWindow
    // destroys the window.
    return FForm.get();
}

void Monkey::StartWindow(std::uint64_t Seed)
{
    StopWindow();
    // Between the old window's end and the new one's construction, so that the old form is gone
    // before the globals change and the new form starts from program-load values.
    ResetModelToProgramLoad();
    FForm = std::make_unique<MonkeyForm>(*this);
    // The spray's draws follow the seed, so a failing sequence can be replayed.
    RandSeed = static_cast<std::uint32_t>(Seed * 2654435761u + 1);
    FTextSeed = static_cast<std::uint32_t>(Seed) | 1u;
    FForm->show();
    if (!QTest::qWaitFor([this] { return FForm->Activated(); }))
        Fail("the window never became active");
    FForm->activateWindow();
    FForm->TrackBar1().setFocus();
    // Painting is most of the cost of an action; every tenth sequence paints, the others switch the window's
    // updates off once it is shown, so that it stays shown, active and clickable without painting.
    if (Seed % PaintedEvery != 0)
        FForm->setUpdatesEnabled(false);
    for (PumpRecord& R : FRecords)
        R.Valid = false;
    // Matches the FloatingVoltage of 0 that the reset has just set; from here VoltageTaken and the
    // first pump of a run keep it up to date.
    FExpectedFloating = 0;
    FEdit2Typed = false;
    FClosed = false;
    FAborting = false;
    FDepth = 0;
    FIdle = 0;
    FPumpsThisSequence = 0;
    // The form is the context object, so the connection ends with the window and a later sequence
    // does not get its calls twice.
    QObject::connect(&FForm->TrackBar1(), &QSlider::valueChanged, FForm.get(),
                     [this](int Position) { VoltageTaken(Position); });
}

void Monkey::StopWindow()
{
    // Without a window there is nothing to do, so Run, StartWindow and the destructor can each
    // call this in any order.
    if (!FForm)
        return;
    FForm.reset();
    // Objects marked with deleteLater are not removed by processEvents alone at this point, so
    // their deletion is sent explicitly before the next window opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Monkey::VoltageTaken(int Position)
{
    // Every change of the slider takes the voltage; the user's typed text is gone from then on.
    const int Volts = VoltageMax - Position;
    // The expected value holds the last voltage other than 0. Moving to position 380 sets it to
    // 120; moving on to 500, which is 0 V, leaves the 120.
    if (Volts != 0)
        FExpectedFloating = Volts;
    FEdit2Typed = false;
}

MonkeyResult Monkey::Run(std::uint64_t Seed, const std::vector<MonkeyAction>& Actions)
{
    FResult = {};
    FActions = Actions;
    FNext = 0;
    // FResult and FNext are reset before this call, because StartWindow can already fail;
    // FailedAction is then -1, as no action has been taken.
    StartWindow(Seed);
    CheckAll("after start-up");
    while (!FResult.Failed && !FClosed) {
        if (FNext >= FActions.size()) {
            // Every sequence ends by closing the window, wherever it stands.
            Perform({ActionKind::CloseWindow, 0, 1});
            break;
        }
        // Outside a run: the message loop dispatches the action and whatever it posts.
        for (PumpRecord& R : FRecords)
            R.Valid = false;
        // May use up many actions: if this one starts a run, the pumps of that run take the
        // following actions before the call returns.
        PerformNext();
        QCoreApplication::processEvents();
        if (FClosed || FResult.Failed)
            break;
        CheckAll("in the message loop");
        // A run lives inside the click that started it, so back at this level it has ended and
        // must have emptied the table and greyed "Start".
        Check(DropCount == 0, "without a run the drop table is empty");
        Check(!FForm->Button3().Enabled(), "without a run \"Start\" is greyed");
    }
    if (!FResult.Failed && FClosed) {
        Check(StopRequested, "a closed window has set StopRequested");
        Check(!FForm->isVisible(), "a closed window is gone");
    }
    StopWindow();
    return FResult;
}

void Monkey::PerformNext()
{
    // FNext moves on before the action is performed, because the action can lead into Pump and
    // from there into this method again. Fail also relies on it and reports FNext - 1.
    const MonkeyAction A = FActions[FNext++];
    ++FStats.Actions;
    Perform(A);
}

// One call per pass of the active run. It first judges the pass that has just ended, then performs
// at most one action, delivers the events, checks again and records the state the next pass starts
// from. A run started by the action calls Pump recursively with FDepth one higher.
void Monkey::Pump()
{
    if (FClosed)
        Fail("the run loop pumped again after the window was closed");
    ++FPumpsThisSequence;
    // A hook set from outside strikes at one chosen pump, before the checks of that pump, which
    // can then show that they notice the change.
    if (FFault && FPumpsThisSequence == FFaultAtPump)
        FFault();
    if (FPumpsThisSequence > PumpLimit) {
        Fail("the run loop does not end");
        // Set here as well as in Fail, which returns at once if a failure is already on record. An
        // empty table also ends runs.
        StopRequested = true;
        DropCount = 0;
    }
    if (FAborting) {
        // After a failure, end every active run as fast as possible.
        StopRequested = true;
        FForm->Dispatch();
        return;
    }
    ++FStats.Passes;
    const std::size_t Depth = static_cast<std::size_t>(FDepth);
    // Slot Depth is for this run and slot Depth + 1 for a run started below. Growing happens
    // before the reference is taken, since a resize can move the records.
    if (FRecords.size() <= Depth + 1)
        FRecords.resize(Depth + 2);
    PumpRecord& Here = FRecords[Depth];
    if (Here.Valid) {
        CheckPass(Here);
    } else {
        // The first pump of a run: its entry took the slider's voltage.
        if (Voltage != 0)
            FExpectedFloating = Voltage;
    }
    CheckAll("after a pass");

    ++FDepth;
    // A record left by an earlier run at the inner depth says nothing about a new run there.
    FRecords[Depth + 1].Valid = false;
    // While idling, the passes run with no action between them, but the window's events are still
    // delivered below.
    if (FIdle > 0) {
        --FIdle;
    } else if (FNext < FActions.size()) {
        PerformNext();
    } else if (!FClosed) {
        Perform({ActionKind::CloseWindow, 0, 1});
    }
    FForm->Dispatch();
    // Lowered before the abort check, so FDepth stays balanced on both ways out.
    --FDepth;
    if (FAborting)
        return;
    CheckAll("after the handlers of a pump");
    // Looked up again instead of using Here: a nested Pump may have enlarged FRecords and left
    // that reference dangling.
    RecordPump(FRecords[Depth]);
}

// Taken as the last step of a pump, so that changes made by the handlers are already in it and
// CheckPass sees only what the pass did.
void Monkey::RecordPump(PumpRecord& Record)
{
    Record.Valid = true;
    Record.Table = Table();
    Record.SimTime = SimTime;
    Record.SpeedFactor = SpeedFactor;
}

std::vector<Monkey::DropId> Monkey::Table() const
{
    std::vector<DropId> Ids;
    // A wrong DropCount is for CheckAll to report; the clamp keeps this copy inside the array
    // until then.
    const int Count = std::clamp(DropCount, 0, DropCapacity);
    Ids.reserve(static_cast<std::size_t>(Count));
    for (int I = 1; I <= Count; ++I)
        Ids.push_back({Drops[I].X, Drops[I].Radius, Drops[I].Charge});
    return Ids;
}

void Monkey::Fail(const std::string& Message)
{
    // Only the first failure counts; what follows is often a result of it or of the forced stop.
    if (FResult.Failed)
        return;
    FResult.Failed = true;
    FResult.FailedAction = static_cast<int>(FNext) - 1;
    FResult.Message = Message;
    // Nothing is thrown, so control returns to the caller. Code that has just sent an event or
    // made a check must look at FAborting before it relies on the state.
    FAborting = true;
    // Stop the runs; the spray handlers unwind on their own.
    StopRequested = true;
}

void Monkey::Check(bool Condition, const char* What)
{
    if (!Condition)
        Fail(What);
}

void Monkey::CheckPass(PumpRecord& Record)
{
    // Between the end of one pump and the start of the next only the pass ran: a walk, at most one removal and
    // the clock step.
    const std::vector<DropId> Now = Table();
    const std::vector<DropId>& Before = Record.Table;
    // Uses the recorded size and not the present DropCount, because the pass may have removed a
    // drop after it computed its step.
    Check(TimeStep == ComputeTimeStep(Record.SpeedFactor, static_cast<std::int32_t>(Before.size())),
          "the pass's time step comes from SpeedFactor and DropCount as the pump left them");
    // Compared without tolerance: the same two values added in the same type give the same sum.
    Check(SimTime == Record.SimTime + TimeStep, "every pass adds its time step to SimTime");
    auto OutsideAt = [](int Slot) {
        const TDrop& D = Drops[Slot];
        // Distance from the centre, with the square of X taken from the drop's cache.
        return std::sqrt(D.XSquared + D.Y * D.Y) > D.RimDistance;
    };
    if (Now.size() == Before.size()) {
        Check(Now == Before, "a pass without removal keeps the drops and their order");
        for (int I = 1; I <= DropCount; ++I) {
            if (OutsideAt(I)) {
                Fail("a drop past the rim was left in the table by a pass that removed none");
                break;
            }
        }
        return;
    }
    if (Now.size() + 1 != Before.size()) {
        Fail("a pass removed more than one drop, or added drops");
        return;
    }
    // The first difference is the removed drop's zero-based place. With A B C before and A C now
    // it is 1, and the rest, C, must equal the old table from index 2. If the last drop went, the
    // loop reaches the end and the rest is empty.
    std::size_t Removed = 0;
    while (Removed < Now.size() && Now[Removed] == Before[Removed])
        ++Removed;
    Check(std::equal(Now.begin() + static_cast<std::ptrdiff_t>(Removed), Now.end(),
                     Before.begin() + static_cast<std::ptrdiff_t>(Removed) + 1),
          "a removal closes the gap and keeps the order of the other drops");
    // The removed drop is the highest slot that was past the rim: no later drop is past it now.
    for (int I = static_cast<int>(Removed) + 1; I <= DropCount; ++I) {
        if (OutsideAt(I)) {
            Fail("a removal took a lower slot while a higher one was past the rim");
            break;
        }
    }
    ++FStats.Removals;
}

// Tests relations that hold whenever no handler is half done, so it may be called between passes,
// after handlers and in the message loop. Where is added to the message to tell these places
// apart.
void Monkey::CheckAll(const char* Where)
{
    if (FResult.Failed)
        return;
    if (!IncidentList.empty()) {
        // Copied before the list is cleared, since the text is still needed for the message.
        const std::string First = IncidentList.front();
        IncidentList.clear();
        Fail(First + " (" + Where + ")");
        return;
    }
    TForm1& W = *FForm;
    auto Require = [this, Where](bool Condition, const char* What) {
        if (!Condition)
            Fail(std::string(What) + " (" + Where + ")");
    };
    Require(DropCount >= 0 && DropCount <= MaxDrops, "DropCount stays within 0..45");
    // Counts checks made with a full table, not how often the table filled up.
    if (DropCount == MaxDrops)
        ++FStats.FullTables;
    for (int I = 1; I <= std::clamp(DropCount, 0, MaxDrops); ++I) {
        const TDrop& D = Drops[I];
        // Every slot in use holds a sprayed drop: radius 0.30..1.09 um, charge 1..10 elementary charges.
        Require(D.Radius >= 0.29e-6 && D.Radius <= 1.10e-6, "a drop in use has a sprayed radius");
        const double Charges = D.Charge / static_cast<double>(ElementaryCharge);
        // The charge is a rounded double, so the quotient is only close to a whole number; 1e-6
        // allows for that and still catches a charge that is no multiple.
        Require(Charges > 0.5 && Charges < 10.5 && std::fabs(Charges - std::round(Charges)) < 1e-6,
                "a drop in use has a sprayed charge");
        Require(D.ScreenY == PixelRow(D.Y), "a drop's ScreenY is PixelRow(Y)");
        Require(D.ScreenX == PixelColumn(D.X), "a drop's ScreenX is PixelColumn(X)");
    }

    const int Position = W.TrackBar1().Position();
    Require(Voltage == static_cast<Extended>(VoltageMax - Position), "Voltage is 500 minus the slider position");
    // The arrows count in volts, against the slider's direction: slider position 380 stands beside
    // arrow position 120.
    Require(W.UpDown1().Position() == VoltageMax - Position, "the arrows' position equals the voltage");
    const std::string Shown = W.Edit2().Text();
    // The typed text is compared as well, so a display that changes after typing without a change
    // of voltage is still caught.
    Require(Shown == FloatToStr(Voltage) || (FEdit2Typed && Shown == FEdit2TypedText),
            "Edit2 shows the voltage unless the user typed into it since the last change");
    Require(W.Panel5().Visible() == (Voltage == 0) && W.Panel6().Visible() == (Voltage == 0),
            "the plate covers show exactly at 0 V");
    Require(FloatingVoltage == FExpectedFloating, "FloatingVoltage is the last nonzero voltage taken");
    Require(SpeedFactor == static_cast<Extended>(W.TrackBar2().Position()) / 10.0L,
            "SpeedFactor is the speed slider's position / 10");

    const bool StartShown = W.Button3().Visible();
    const bool StopShown = W.Button6().Visible();
    const bool ResetShown = W.Button7().Visible();
    // The bools add up as 0 or 1, so the sum is the number of buttons shown.
    Require(StartShown + StopShown + ResetShown == 1, "exactly one of Start, Stopp, Reset is visible");
    Require(StopShown == StopwatchRunning, "\"Stopp\" shows exactly while the stopwatch runs");
    Require(W.Gauge1().Progress() >= 0 && W.Gauge1().Progress() <= 100, "the gauge stays within 0..100");
    if (StartShown)
        Require(W.Gauge1().Progress() == 0, "with \"Start\" shown the gauge is empty");
    Require(
        W.Edit6().Visible() == ResetShown && W.Edit8().Visible() == ResetShown && W.Label6().Visible() == ResetShown,
        "the time and floating-voltage displays show exactly with \"Reset\"");

    const int Pages = W.Image2().Visible() + W.Image3().Visible() + W.Image4().Visible();
    Require(Pages <= 1, "at most one information page shows");
    if (!W.Panel10().Visible())
        Require(Pages == 0, "a closed overlay keeps no page");
    Require(W.RadioButton1().Checked() != W.RadioButton2().Checked(), "exactly one scale button is chosen");
}

// Lets a caller outside Run ask for the same relations while a window is open. Result and abort
// flag are cleared before and after, so an answer does not leak into a later sequence; nullopt
// means that all relations held.
std::optional<std::string> Monkey::CheckRelations()
{
    FResult = {};
    FAborting = false;
    CheckAll("on request");
    if (!FResult.Failed)
        return std::nullopt;
    const std::string Message = FResult.Message;
    FResult = {};
    FAborting = false;
    return Message;
}

Monkey::Snapshot Monkey::Take() const
{
    TForm1& W = *FForm;
    Snapshot S{Voltage,      FloatingVoltage,  SpeedFactor, SimTime, TimeStep, StopRequested,
               TableCleared, StopwatchRunning, Table(),     {},      {},       {}};
    // The order matters: ClickButton reads Shown[8] as Panel10 and, from the entries added below,
    // Shown[12] as the enabled state of Button3. Put new widgets at the end.
    for (QWidget* C : std::initializer_list<QWidget*>{&W.Button3(), &W.Button6(), &W.Button7(), &W.Edit6(), &W.Edit8(),
                                                      &W.Label6(), &W.Panel5(), &W.Panel6(), &W.Panel10(), &W.Image2(),
                                                      &W.Image3(), &W.Image4()}) {
        // isHidden tells whether the widget itself was hidden. isVisible would also change for
        // children when a parent such as the overlay opens or closes.
        S.Shown.push_back(!C->isHidden());
    }
    S.Shown.push_back(W.Button3().Enabled());
    S.Shown.push_back(W.RadioButton2().Checked());
    S.Texts = {W.Edit2().Text(), W.Edit6().Text(), W.Edit8().Text()};
    S.Positions = {W.TrackBar1().Position(), W.UpDown1().Position(), W.TrackBar2().Position(), W.Gauge1().Progress()};
    return S;
}

// For a click that reached nothing active. Such a click starts no run, so not even SimTime may
// differ from the snapshot.
void Monkey::ExpectUnchanged(const Snapshot& Before, const char* What)
{
    if (!(Take() == Before))
        Fail(std::string(What) + " changed something");
    ++FStats.IgnoredClicks;
}

QWidget* Monkey::HitAt(QPoint WindowPos) const
{
    // childAt finds the topmost visible child, so an open overlay is returned instead of the
    // button beneath it. It gives null on the bare form, which is then the target itself.
    QWidget* Hit = FForm->childAt(WindowPos);
    return Hit ? Hit : FForm.get();
}

void Monkey::ClickAt(QPoint WindowPos)
{
    QWidget* Hit = HitAt(WindowPos);
    // QTest delivers to exactly the widget named, so the point is converted to that widget's
    // coordinates.
    QTest::mouseClick(Hit, Qt::LeftButton, Qt::NoModifier, Hit->mapFrom(FForm.get(), WindowPos));
}

void Monkey::ClickButton(int Which, bool Direct)
{
    TForm1& W = *FForm;
    TButton& Target = ButtonOf(W, Which);
    const QPoint Centre = Target.mapTo(FForm.get(), Target.rect().center());
    QWidget* Hit = Direct ? static_cast<QWidget*>(&Target) : HitAt(Centre);
    // A click acts only if it lands on the button and the button is visible and enabled;
    // everything below is judged against this.
    const bool Reaches = Hit == &Target && Target.isVisible() && Target.isEnabled();
    if (Direct && !Target.isVisible()) {
        // A hidden button has no place on the screen; the nearest a user gets is a click on its hidden
        // widget, which the window system never delivers. Skip rather than test the toolkit.
        return;
    }
    const Snapshot Before = Take();
    // The open overlay covers all buttons except those placed in GroupBox1.
    const bool Covered = W.Panel10().isVisible() && Target.parentWidget() != &W.GroupBox1();
    // A spray may start a run whose pumps nest at this depth; it has no pass before its first pump.
    if (Which == Spray)
        FRecords[static_cast<std::size_t>(FDepth)].Valid = false;
    if (Direct && Covered && Target.isEnabled()) {
        // Under the open overlay the keyboard still reaches a button that has the focus.
        Target.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&Target, Qt::Key_Space);
    } else if (Direct) {
        QTest::mouseClick(&Target, Qt::LeftButton);
    } else {
        ClickAt(Centre);
    }
    // The click can have contained a whole run with many further actions, so the sequence may be
    // over by now.
    if (FAborting || FClosed)
        return;
    const bool Acted = Reaches || (Direct && Covered && Target.isEnabled());
    if (!Acted) {
        // A greyed button counts here although it is not passive. If another button lies at that
        // place, it may have acted, and nothing can be said.
        if (Passive(Hit) || Hit == &Target)
            ExpectUnchanged(Before, "a click on a hidden, greyed or covered button");
        return;
    }
    // What the button's own handler must have done.
    const int Count = static_cast<int>(Before.Table.size());
    switch (Which) {
    case Spray:
        Check(W.Button3().Visible(), "\"Sprühen\" shows \"Start\"");
        // Drops in the table and no clearing pending mean that a run is active, which takes the
        // new drops. Otherwise the click started a run of its own and returned only when that run
        // was over.
        if (Count > 0 && !Before.TableCleared) {
            // Joined the active run.
            if (Count > SprayRefusedAbove)
                ++FStats.RefusedSprays;
            // With 40 drops before there must be 45 after; with 41 there must still be 41.
            Check(DropCount == (Count > SprayRefusedAbove ? Count : Count + 5),
                  "\"Sprühen\" adds five drops, none above 40");
            const std::vector<DropId> After = Table();
            Check(std::equal(Before.Table.begin(), Before.Table.end(), After.begin()),
                  "\"Sprühen\" keeps the drops already there");
            Check(W.Button3().Enabled(), "\"Sprühen\" enables \"Start\"");
            Check(SimTime == 0 && !StopwatchRunning && W.Gauge1().Progress() == 0, "\"Sprühen\" resets the watch");
        } else {
            // Started a run that has ended by now.
            Check(DropCount == 0 || StopRequested, "a run ends only on a stop request or an empty table");
            Check(!W.Button3().Enabled(), "the end of a run greys \"Start\"");
        }
        break;
    case Clear:
        Check(DropCount == 0 && StopRequested && TableCleared, "\"Löschen\" empties the table and stops the run");
        Check(W.Button3().Visible() && SimTime == 0 && W.Gauge1().Progress() == 0, "\"Löschen\" resets the watch");
        break;
    case End:
        Check(StopRequested && !W.isVisible(), "\"Ende\" stops the run and closes the window");
        break;
    case Info:
        Check(W.Panel10().Visible(), "\"Info\" opens the overlay");
        // Shown[8] is the overlay's state before the click. If it was already open, a page may
        // have been showing and may stay.
        Check(Before.Shown[8] || !(W.Image2().Visible() || W.Image3().Visible() || W.Image4().Visible()),
              "\"Info\" opens without a page");
        break;
    case Page1:
    case Page2:
    case Page3: {
        const bool Want[3] = {Which == Page1, Which == Page2, Which == Page3};
        Check(W.Image2().Visible() == Want[0] && W.Image3().Visible() == Want[1] && W.Image4().Visible() == Want[2],
              "a page button shows its page alone");
        break;
    }
    case InfoClose:
        Check(!W.Panel10().Visible(), "\"Infobox schließen\" closes the overlay");
        break;
    case Start:
        Check(W.Button6().Visible() && StopwatchRunning && SimTime == 0, "\"Start\" runs the watch from 0");
        // The last slider position is 0 V.
        Check(W.TrackBar1().Position() == VoltageMax && Voltage == 0, "\"Start\" switches the field off");
        Check(W.Edit6().Text() == std::string(13, ' '), "\"Start\" blanks the time with 13 spaces");
        break;
    case Stop:
        Check(W.Button7().Visible() && !StopwatchRunning, "\"Stopp\" stops the watch and shows \"Reset\"");
        Check(W.Edit6().Text() == FloatToStrF(SimTime, ffFixed, 6, 2) + "s", "\"Stopp\" shows SimTime");
        Check(W.Edit8().Text() == FloatToStr(FloatingVoltage) + " V", "\"Stopp\" shows the floating voltage");
        // A watch stopped before any pass has advanced the clock is not counted as a measurement.
        if (SimTime > 0)
            ++FStats.Measurements;
        break;
    case Reset:
        Check(W.Button3().Visible() && SimTime == 0 && !StopwatchRunning && W.Gauge1().Progress() == 0,
              "\"Reset\" empties the watch");
        Check(W.Edit6().Text() == std::string(11, ' '), "\"Reset\" blanks the time with 11 spaces");
        // Shown[12] is whether "Start" was enabled before the click.
        Check(W.Button3().Enabled() == Before.Shown[12], "\"Reset\" leaves \"Start\" enabled or greyed");
        break;
    default:
        break;
    }
}

void Monkey::SliderKeys(QWidget* Slider, int Key, int Repeats)
{
    Slider->setFocus(Qt::TabFocusReason);
    // Held down: the first press and then auto-repeated ones, one release at the end.
    for (int I = 0; I < Repeats; ++I) {
        // All presses but the first carry the auto-repeat flag, as from a key held down. The event
        // goes straight to the slider, so an open overlay does not stop it.
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, QString(), I > 0);
        QApplication::sendEvent(Slider, &Press);
        if (FAborting || FClosed)
            return;
    }
    QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier);
    QApplication::sendEvent(Slider, &Release);
}

void Monkey::SliderMouse(QWidget* Widget, int Mode, int Target)
{
    QSlider& Slider = *static_cast<QSlider*>(Widget);
    const QPoint Thumb = ThumbCentre(Slider, Slider.value());
    const QPoint Goal = ThumbCentre(Slider, Target);
    const QPoint ThumbInWindow = Slider.mapTo(FForm.get(), Thumb);
    QWidget* Hit = HitAt(ThumbInWindow);
    // Something else lies over the thumb, so a real click would go there and no drag can start.
    if (Hit != &Slider) {
        // Covered by the overlay: the click lands there.
        const Snapshot Before = Take();
        ClickAt(ThumbInWindow);
        if (!FAborting && !FClosed && Passive(Hit))
            ExpectUnchanged(Before, "a click on the covered slider");
        return;
    }
    switch (Mode) {
    case 0:
        QTest::mouseClick(&Slider, Qt::LeftButton, Qt::NoModifier, Goal);
        break;
    case 1:
        QTest::mousePress(&Slider, Qt::LeftButton, Qt::NoModifier, Thumb);
        QTest::mouseMove(&Slider, (Thumb + Goal) / 2);
        // The halfway move comes first, so the slider sees a movement and not one jump to the
        // goal.
        QTest::mouseMove(&Slider, Goal);
        QTest::mouseRelease(&Slider, Qt::LeftButton, Qt::NoModifier, Goal);
        // The goal is a whole pixel and need not fall exactly on one value, so a difference of 1
        // is accepted.
        if (!FAborting && !FClosed && std::abs(Slider.value() - Target) > 1) {
            Fail("a thumb drag left the slider at " + std::to_string(Slider.value()) + " instead of " +
                 std::to_string(Target));
        }
        break;
    default:
        QTest::mouseClick(&Slider, Qt::LeftButton, Qt::NoModifier, Thumb);
        break;
    }
}

void Monkey::TypeInto(int Which, int Length)
{
    TForm1& W = *FForm;
    TEdit* Edit = Which == 0 ? &W.Edit2() : (Which == 1 ? &W.Edit6() : &W.Edit8());
    const QPoint Centre = Edit->mapTo(FForm.get(), Edit->rect().center());
    QWidget* Hit = HitAt(Centre);
    const Snapshot Before = Take();
    ClickAt(Centre);
    if (FAborting || FClosed)
        return;
    if (Hit != Edit) {
        if (Passive(Hit))
            ExpectUnchanged(Before, "a click where a hidden or covered edit field lies");
        return;
    }
    static const QString Alphabet = QStringLiteral("0123456789,.- Vsäöüß");
    QString Text;
    for (int I = 0; I < Length; ++I) {
        FTextSeed = FTextSeed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        Text += Alphabet.at(static_cast<int>((FTextSeed >> 16) % static_cast<std::uint32_t>(Alphabet.size())));
    }
    // Key codes of Latin-1 characters are their upper-case code points; QTest's helpers take ASCII only.
    for (const QChar C : Text) {
        const int Key = C.toUpper().unicode();
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, QString(C));
        QApplication::sendEvent(Edit, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier, QString(C));
        QApplication::sendEvent(Edit, &Release);
    }
    if (Which == 0) {
        // Until the next change of the slider clears the flag in VoltageTaken, CheckAll accepts
        // this text in place of the voltage.
        FEdit2Typed = true;
        FEdit2TypedText = Edit->Text();
    }
    // Typing is never read back: the experiment is where it was.
    Snapshot After = Take();
    Snapshot Expected = Before;
    // Only the texts may differ, so they are taken over before the comparison; everything else
    // must equal the state before the click.
    Expected.Texts = After.Texts;
    if (!(After == Expected))
        Fail("typing into an edit field changed the experiment");
}

namespace {

// Where a run of key presses leaves a slider: up and left lower the position, down and right raise it.
int AfterKeys(int Position, int Key, int Repeats, int Min, int Max)
{
    for (int I = 0; I < Repeats; ++I) {
        switch (Key) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            Position -= 1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            Position += 1;
            break;
        case Qt::Key_PageUp:
            Position -= 2;
            break;
        case Qt::Key_PageDown:
            Position += 2;
            break;
        case Qt::Key_Home:
            Position = Min;
            break;
        default:
            Position = Max;
            break;
        }
        Position = std::clamp(Position, Min, Max);
    }
    return Position;
}

}  // namespace

void Monkey::Perform(const MonkeyAction& A)
{
    TForm1& W = *FForm;
    switch (A.Kind) {
    case ActionKind::Click:
        ClickButton(A.A, false);
        break;
    case ActionKind::Poke:
        ClickButton(A.A, true);
        break;
    case ActionKind::VoltageKeys:
    case ActionKind::SpeedKeys: {
        TTrackBar& Slider = A.Kind == ActionKind::VoltageKeys ? W.TrackBar1() : W.TrackBar2();
        // Worked out before the keys are sent, as it starts from the present position.
        const int Expected = AfterKeys(Slider.Position(), KeyCodes[A.A], A.B, Slider.minimum(), Slider.maximum());
        SliderKeys(&Slider, KeyCodes[A.A], A.B);
        if (!FAborting)
            Check(Slider.Position() == Expected, "a slider key moves by 1, a page key by 2, within range");
        break;
    }
    case ActionKind::VoltageMouse:
        // B is in volts and the slider wants a position: 120 V becomes 380. The speed slider's B
        // already is a position.
        SliderMouse(&W.TrackBar1(), A.A, VoltageMax - A.B);
        break;
    case ActionKind::SpeedMouse:
        SliderMouse(&W.TrackBar2(), A.A, A.B);
        break;
    case ActionKind::UpDownArrow: {
        QToolButton* Arrow = A.A ? W.UpDown1().UpButton() : W.UpDown1().DownButton();
        const QPoint Centre = Arrow->mapTo(FForm.get(), Arrow->rect().center());
        QWidget* Hit = HitAt(Centre);
        const bool Reaches = Hit == Arrow;
        const Snapshot Before = Take();
        const int Volts = VoltageMax - W.TrackBar1().Position();
        for (int I = 0; I < A.B && !FAborting && !FClosed; ++I)
            ClickAt(Centre);
        if (FAborting)
            break;
        if (Reaches) {
            // Volts was read before the first click. From 498 V, four clicks on the upper arrow
            // must end at 500, not 502.
            const int Expected = std::clamp(Volts + (A.A ? A.B : -A.B), 0, VoltageMax);
            Check(Voltage == Expected, "each arrow click moves the voltage by one volt, within 0..500");
        } else if (Passive(Hit)) {
            ExpectUnchanged(Before, "a click on the covered arrows");
        }
        break;
    }
    case ActionKind::Radio: {
        TRadioButton& Radio = A.A ? W.RadioButton2() : W.RadioButton1();
        // Near the left edge, where the round mark lies; a radio button need not react across the
        // whole width of its widget.
        const QPoint Spot = Radio.mapTo(FForm.get(), QPoint(7, Radio.height() / 2));
        QWidget* Hit = HitAt(Spot);
        const bool Reaches = Hit == &Radio;
        const Snapshot Before = Take();
        ClickAt(Spot);
        if (FAborting || FClosed)
            break;
        if (Reaches) {
            Check(Radio.Checked(), "a scale button becomes chosen when clicked");
        } else if (Passive(Hit)) {
            ExpectUnchanged(Before, "a click on the covered scale buttons");
        }
        break;
    }
    case ActionKind::Type:
        TypeInto(A.A, A.B);
        break;
    case ActionKind::CloseWindow:
        W.close();
        Check(StopRequested, "a close request sets StopRequested");
        break;
    case ActionKind::Idle:
        // Only sets the counter, which Pump uses up one pass at a time. Outside a run nothing
        // counts down, so the passes are spent in the next run.
        FIdle = A.B;
        break;
    case ActionKind::ClearThenSpray: {
        // Clearing inside a pump leaves the outer run on the stack, not yet aware of it, so the
        // spray that follows starts a second run within it. Under the open overlay the clicks
        // would not reach the buttons.
        const bool Nested = FDepth > 0 && !W.Panel10().isVisible();
        ClickButton(Clear, false);
        if (FAborting || FClosed)
            break;
        if (Nested)
            ++FStats.NestedRuns;
        ClickButton(Spray, false);
        if (FAborting || FClosed)
            break;
        if (Nested) {
            // The inner run has ended; the outer one ends after its current pass.
            Check(DropCount == 0 || StopRequested, "an inner run ends only on a stop request or an empty table");
        }
        break;
    }
    case ActionKind::SprayBurst:
        for (int I = 0; I < A.B && !FAborting && !FClosed; ++I)
            ClickButton(Spray, false);
        break;
    }
    // Looks at the window itself, so a close is noticed whichever action caused it, "Ende"
    // included. FClosed makes nested Perform calls count it once.
    if (FForm && FForm->isHidden() && !FClosed) {
        FClosed = true;
        if (A.B == 0 || A.Kind != ActionKind::CloseWindow)
            ++FStats.Closes;
    }
}
