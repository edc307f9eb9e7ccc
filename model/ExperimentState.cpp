// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExperimentState.h"

#include <algorithm>

#include "DropTable.h"

Extended Voltage = 0;
Extended FloatingVoltage = 0;
Extended TimeStep = 0;
Extended SpeedFactor = 0;
Extended SimTime = 0;
bool StopRequested = false;
bool TableCleared = false;
bool StopwatchRunning = false;

void ResetModelToProgramLoad()
{
    Voltage = 0;
    FloatingVoltage = 0;
    TimeStep = 0;
    SpeedFactor = 0;
    SimTime = 0;
    StopRequested = false;
    TableCleared = false;
    StopwatchRunning = false;
    std::fill(std::begin(Drops), std::end(Drops), TDrop{});
    DropCount = 0;
}
