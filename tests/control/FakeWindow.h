// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window made of plain objects that behave like TForm1's controls, with a scripted event pump.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Experiment.h"
#include "ExperimentState.h"
#include "FieldView.h"
#include "WindowControls.h"

// Drops in the control tests and benchmarks are placed in micrometres.
constexpr Extended Micrometre = 1e-6L;

class FakeControl : public WindowControl {
public:
    explicit FakeControl(bool InitiallyVisible) : FShown(InitiallyVisible) {}
    bool Visible() const override { return FShown; }
    void SetVisible(bool Value) override { FShown = Value; }

private:
    bool FShown;
};

class FakeButton : public ButtonControl {
public:
    FakeButton(bool InitiallyVisible, bool InitiallyEnabled) : FShown(InitiallyVisible), FActive(InitiallyEnabled) {}
    bool Visible() const override { return FShown; }
    void SetVisible(bool Value) override { FShown = Value; }
    bool Enabled() const override { return FActive; }
    void SetEnabled(bool Value) override
    {
        FActive = Value;
        if (OnEnabledSet)
            OnEnabledSet(Value);
    }
    void RunClickHandler() override
    {
        ++Clicks;
        if (OnClick)
            OnClick();
    }

    std::function<void()> OnClick;
    std::function<void(bool)> OnEnabledSet;
    int Clicks = 0;

private:
    bool FShown;
    bool FActive;
};

class FakeEdit : public EditControl {
public:
    explicit FakeEdit(bool InitiallyVisible) : FShown(InitiallyVisible) {}
    bool Visible() const override { return FShown; }
    void SetVisible(bool Value) override { FShown = Value; }
    std::string Text() const override { return FContent; }
    void SetText(const std::string& Value) override { FContent = Value; }

private:
    bool FShown;
    std::string FContent;
};

class FakeTrackBar : public TrackBarControl {
public:
    FakeTrackBar(int MinValue, int MaxValue, int Start) : FMin(MinValue), FMax(MaxValue), FPos(Start) {}
    int Position() const override { return FPos; }
    void SetPosition(int Value) override
    {
        const int Clamped = Value < FMin ? FMin : (Value > FMax ? FMax : Value);
        if (Clamped == FPos)
            return;
        FPos = Clamped;
        ++Changes;
        if (OnChange)
            OnChange();
    }

    std::function<void()> OnChange;
    int Changes = 0;

private:
    int FMin;
    int FMax;
    int FPos;
};

class FakeUpDown : public UpDownControl {
public:
    int Position() const override { return FPos; }
    void SetPosition(int Value) override { FPos = Value < 0 ? 0 : (Value > 500 ? 500 : Value); }
    // A user click on an arrow: moves by one inside 0..500 and runs the click handler only on a real move.
    void ClickArrow(int Direction)
    {
        const int Target = FPos + Direction;
        if (Target < 0 || Target > 500)
            return;
        FPos = Target;
        if (OnClick)
            OnClick();
    }

    std::function<void()> OnClick;

private:
    int FPos = 0;
};

class FakeGauge : public GaugeControl {
public:
    int Progress() const override { return FValue; }
    void SetProgress(int NewValue) override
    {
        ++Sets;
        const int Clamped = NewValue < 0 ? 0 : (NewValue > 100 ? 100 : NewValue);
        if (Clamped == FValue)
            return;
        FValue = Clamped;
        ++Repaints;
    }

    int Sets = 0;
    int Repaints = 0;

private:
    int FValue = 0;
};

class FakeRadioButton : public RadioButtonControl {
public:
    bool Checked() const override { return On; }
    bool On = false;
};

class FakePaintBox : public PaintBoxControl {
public:
    void Refresh() override
    {
        ++Refreshes;
        ShowEmptyField();
    }
    int Refreshes = 0;
};

// Records the areas that the field layer hands to the screen; a present of an unchanged picture hands none.
class RecordingScreen : public FieldScreen {
public:
    RecordingScreen() { Areas.reserve(AreaCapacity); }
    void FieldPresented(const QRect& Area) override
    {
        ++Calls;
        // Bounded, so that recording never allocates inside a pass.
        if (Areas.size() < AreaCapacity)
            Areas.push_back(Area);
    }
    // Index of the first area from First on that contains the pixel, or -1.
    int FindArea(std::size_t First, int X, int Y) const
    {
        for (std::size_t I = First; I < Areas.size(); ++I)
            if (Areas[I].contains(X, Y))
                return static_cast<int>(I);
        return -1;
    }

    static constexpr std::size_t AreaCapacity = 1 << 16;
    std::vector<QRect> Areas;
    long Calls = 0;
};

// The window as laid out at start-up, its controls wired to an Experiment like TForm1 wires them.
class FakeWindow : public ExperimentWindow {
public:
    FakeTrackBar Slider{0, 500, 405};
    FakeUpDown Arrows;
    FakeEdit VoltageDisplay{true};
    FakeControl TopCover{false};
    FakeControl BottomCover{false};
    FakeButton Start{true, false};
    FakeButton Stop{false, true};
    FakeButton Reset{false, true};
    FakeEdit TimeDisplay{false};
    FakeEdit FloatDisplay{false};
    FakeControl FloatHeading{false};
    FakeGauge Dial;
    FakeRadioButton WithLines;
    FakeTrackBar Speed{1, 60, 20};
    FakePaintBox Field;

    TrackBarControl& TrackBar1() override { return Slider; }
    UpDownControl& UpDown1() override { return Arrows; }
    EditControl& Edit2() override { return VoltageDisplay; }
    WindowControl& Panel5() override { return TopCover; }
    WindowControl& Panel6() override { return BottomCover; }
    ButtonControl& Button3() override { return Start; }
    ButtonControl& Button6() override { return Stop; }
    ButtonControl& Button7() override { return Reset; }
    EditControl& Edit6() override { return TimeDisplay; }
    EditControl& Edit8() override { return FloatDisplay; }
    WindowControl& Label6() override { return FloatHeading; }
    GaugeControl& Gauge1() override { return Dial; }
    RadioButtonControl& RadioButton2() override { return WithLines; }
    TrackBarControl& TrackBar2() override { return Speed; }
    PaintBoxControl& PaintBox1() override { return Field; }

    void Wire(Experiment& E)
    {
        Slider.OnChange = [&E] { E.TrackBar1Change(); };
        Arrows.OnClick = [&E] { E.UpDown1Click(); };
        Start.OnClick = [&E] { E.Button3Click(); };
        Stop.OnClick = [&E] { E.Button6Click(); };
        Reset.OnClick = [&E] { E.Button7Click(); };
        Speed.OnChange = [&E] { E.TrackBar2Change(); };
    }

    // Queues an action for the pump call with this number (1 = the first pump of the first run).
    void At(int Pump, std::function<void()> Action) { Script[Pump].push_back(std::move(Action)); }

    void ProcessMessages() override
    {
        const int Number = ++Pumps;
        if (EveryPump)
            EveryPump(Number);
        const auto It = Script.find(Number);
        if (It != Script.end()) {
            std::vector<std::function<void()>> Actions = std::move(It->second);
            Script.erase(It);
            for (auto& Action : Actions)
                Action();
        }
        // A loop that never ends would hang the test binary; stop it and let the test see it.
        if (Number >= MaxPumps) {
            RanAway = true;
            StopRequested = true;
        }
    }

    void CloseMainWindow() override { ++Closes; }

    std::map<int, std::vector<std::function<void()>>> Script;
    std::function<void(int)> EveryPump;
    int Pumps = 0;
    int MaxPumps = 2000000;
    bool RanAway = false;
    int Closes = 0;
};
