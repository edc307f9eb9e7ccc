// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shared variables through which the handlers, the run loop and the model work together.

#include "Runtime.h"

extern Extended Voltage;          // V, 500 - TrackBar1 position
extern Extended FloatingVoltage;  // V, last nonzero voltage taken, 0 before the first
extern Extended TimeStep;         // s, set once per pass
extern Extended SpeedFactor;      // TrackBar2 position / 10
extern Extended SimTime;          // s, simulated time since the last stopwatch reset
extern bool StopRequested;
extern bool TableCleared;
extern bool StopwatchRunning;

// Every variable of the model back to its program-load value (0 / false, empty drop table). For tests and
// for a fresh start of the model; the program itself relies on static initialisation.
void ResetModelToProgramLoad();
