// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run loop and the logic of the voltage, stopwatch and command handlers. TForm1 forwards its events here.

#include <cstdint>

#include "WindowControls.h"

// Highest position of the voltage slider and of the arrows; the slider's position 0 stands for this many volts.
constexpr int VoltageSliderMax = 500;

// Number of rings with which a drop of this radius is drawn: Round((Radius * 0.5) * 10000000) in extended precision.
std::int32_t PixelRadius(double Radius);

class Experiment {
public:
    explicit Experiment(ExperimentWindow& Window) : FWindow(Window) {}

    // The run loop; runs inside the spray handler until StopRequested or an empty table.
    void RunSimulation();

    // The model part of FormCreate: no run pending, an empty table, the speed taken from its slider, the
    // stopwatch stopped.
    void FormCreateState();
    // The model part of a close request in any form: the run loop stops after its current pass.
    void CloseRequested();

    // Voltage control.
    void TrackBar1Change();
    void UpDown1Click();
    void FormActivateVoltage();  // the voltage part of FormActivate

    // Stopwatch.
    void Button3Click();  // "Start"
    void Button6Click();  // "Stopp"
    void Button7Click();  // "Reset"

    // Commands.
    void Button2Click();  // "Sprühen"
    void Button1Click();  // "Löschen"
    void EndeClick();     // "Ende"
    void TrackBar2Change();
    void RadioButton1Click();  // "ohne Linien"
    void RadioButton2Click();  // "mit Linien"

    // The field's scale lines, when shown, and every drop of the table drawn where it is now, as the run loop
    // draws them: for a picture of the field made anew (the layout's factor changed).
    void DrawFieldAgain();

    // Nesting depth of RunSimulation (0 when no run is active).
    int ActiveRuns() const { return FRunDepth; }

private:
    // The voltage the slider stands for: VoltageSliderMax at the top, 0 at the bottom.
    int SliderVoltage() const;
    // SpeedFactor from the speed slider's position.
    void TakeSpeedFactor();

    ExperimentWindow& FWindow;
    int FRunDepth = 0;
};
