// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window made of plain objects that behave like TForm1's controls, with a scripted event pump.

#include <functional>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Experiment.h"
#include "ExperimentState.h"
#include "FieldView.h"
#include "WindowControls.h"

class FakeControl : public WindowControl {
public:
    explicit FakeControl(bool InitiallyVisible) : Shown(InitiallyVisible) {}
    bool Visible() const override { return Shown; }
    void SetVisible(bool Value) override { Shown = Value; }

private:
    bool Shown;
};

class FakeButton : public ButtonControl {
public:
    FakeButton(bool InitiallyVisible, bool InitiallyEnabled) : Shown(InitiallyVisible), Active(InitiallyEnabled) {}
    bool Visible() const override { return Shown; }
    void SetVisible(bool Value) override { Shown = Value; }
    bool Enabled() const override { return Active; }
    void SetEnabled(bool Value) override
    {
        Active = Value;
        if (OnEnabledSet) OnEnabledSet(Value);
    }
    void Click() override
    {
        ++Clicks;
        if (OnClick) OnClick();
    }

    std::function<void()> OnClick;
    std::function<void(bool)> OnEnabledSet;
    int Clicks = 0;

private:
    bool Shown;
    bool Active;
};

class FakeEdit : public EditControl {
public:
    explicit FakeEdit(bool InitiallyVisible) : Shown(InitiallyVisible) {}
    bool Visible() const override { return Shown; }
    void SetVisible(bool Value) override { Shown = Value; }
    std::string Text() const override { return Content; }
    void SetText(const std::string& Value) override { Content = Value; }

private:
    bool Shown;
    std::string Content;
};

class FakeTrackBar : public TrackBarControl {
public:
    FakeTrackBar(int MinValue, int MaxValue, int Start) : Min(MinValue), Max(MaxValue), Pos(Start) {}
    int Position() const override { return Pos; }
    void SetPosition(int Value) override
    {
        const int Clamped = Value < Min ? Min : (Value > Max ? Max : Value);
        if (Clamped == Pos) return;
        Pos = Clamped;
        ++Changes;
        if (OnChange) OnChange();
    }

    std::function<void()> OnChange;
    int Changes = 0;

private:
    int Min;
    int Max;
    int Pos;
};

class FakeUpDown : public UpDownControl {
public:
    int Position() const override { return Pos; }
    void SetPosition(int Value) override { Pos = Value < 0 ? 0 : (Value > 500 ? 500 : Value); }
    // A user click on an arrow: moves by one inside 0..500 and runs the click handler only on a real move.
    void ClickArrow(int Direction)
    {
        const int Target = Pos + Direction;
        if (Target < 0 || Target > 500) return;
        Pos = Target;
        if (OnClick) OnClick();
    }

    std::function<void()> OnClick;

private:
    int Pos = 0;
};

class FakeGauge : public GaugeControl {
public:
    int Progress() const override { return Value; }
    void SetProgress(int NewValue) override
    {
        ++Sets;
        const int Clamped = NewValue < 0 ? 0 : (NewValue > 100 ? 100 : NewValue);
        if (Clamped == Value) return;
        Value = Clamped;
        ++Repaints;
    }

    int Sets = 0;
    int Repaints = 0;

private:
    int Value = 0;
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
        if (Areas.size() < AreaCapacity) Areas.push_back(Area);
    }
    // Index of the first area from First on that contains the pixel, or -1.
    int FindArea(std::size_t First, int X, int Y) const
    {
        for (std::size_t I = First; I < Areas.size(); ++I)
            if (Areas[I].contains(X, Y)) return static_cast<int>(I);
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
        if (EveryPump) EveryPump(Number);
        const auto It = Script.find(Number);
        if (It != Script.end()) {
            std::vector<std::function<void()>> Actions = std::move(It->second);
            Script.erase(It);
            for (auto& Action : Actions) Action();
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
