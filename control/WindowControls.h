// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the handlers and the run loop need of the window: TForm1's widgets implement these interfaces, and tests
// implement them with plain objects and a scripted event pump. Nothing here knows about widgets.

#include <string>

class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool Value) = 0;
};

class ButtonControl : public WindowControl {
public:
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool Value) = 0;
    // Runs the button's click handler at once, also when the button is hidden or disabled.
    virtual void RunClickHandler() = 0;
};

class EditControl : public WindowControl {
public:
    virtual std::string Text() const = 0;  // UTF-8
    virtual void SetText(const std::string& Value) = 0;
};

class TrackBarControl {
public:
    virtual ~TrackBarControl() = default;
    virtual int Position() const = 0;
    // Clamps into Min..Max; when the position really changes, the change handler runs inside this call.
    virtual void SetPosition(int Value) = 0;
};

class UpDownControl {
public:
    virtual ~UpDownControl() = default;
    virtual int Position() const = 0;
    // Moves the arrows' position (clamped to their range) and runs no handler.
    virtual void SetPosition(int Value) = 0;
};

class GaugeControl {
public:
    virtual ~GaugeControl() = default;
    virtual int Progress() const = 0;
    // Clamps to 0..100; schedules a repaint only when the value changes.
    virtual void SetProgress(int Value) = 0;
};

class RadioButtonControl {
public:
    virtual ~RadioButtonControl() = default;
    virtual bool Checked() const = 0;
};

class PaintBoxControl {
public:
    virtual ~PaintBoxControl() = default;
    // Repaints the paint box's area at once from what lies beneath it: the empty field of view.
    virtual void Refresh() = 0;
};

// The main window as the experiment sees it.
class ExperimentWindow {
public:
    virtual ~ExperimentWindow() = default;
    virtual TrackBarControl& TrackBar1() = 0;
    virtual UpDownControl& UpDown1() = 0;
    virtual EditControl& Edit2() = 0;
    virtual WindowControl& Panel5() = 0;
    virtual WindowControl& Panel6() = 0;
    virtual ButtonControl& Button3() = 0;  // "Start"
    virtual ButtonControl& Button6() = 0;  // "Stopp"
    virtual ButtonControl& Button7() = 0;  // "Reset"
    virtual EditControl& Edit6() = 0;
    virtual EditControl& Edit8() = 0;
    virtual WindowControl& Label6() = 0;
    virtual GaugeControl& Gauge1() = 0;
    virtual RadioButtonControl& RadioButton2() = 0;
    virtual TrackBarControl& TrackBar2() = 0;
    virtual PaintBoxControl& PaintBox1() = 0;
    // The event pump: dispatches every pending event, one after the other, and never waits for new ones.
    virtual void ProcessMessages() = 0;
    // Closes the main window without a question; the application ends once control is back in its message loop.
    virtual void CloseMainWindow() = 0;
};
