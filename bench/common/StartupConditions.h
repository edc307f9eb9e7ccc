// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the start-up benchmarks share: the bus condition both windows start under, the number of rounds, the machine's
// load, and the spread of the rounds' figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AccessibilitySession.h"

// No session bus; a session bus with the accessibility bus, as a desktop without a screen reader has; the same with
// Qt's accessibility bridge switched on.
enum class Bus { Absent, Session, BridgeOn };

// Sets up Condition for every start that follows; a session bus of the caller's own is never used. Null for
// Bus::Absent, or when the buses could not be started (then Ok is false).
inline std::unique_ptr<AccessibilitySession> EnterBusCondition(Bus Condition, bool& Ok)
{
    Ok = true;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    std::unique_ptr<AccessibilitySession> Session;
    if (Condition != Bus::Absent) {
        Session = std::make_unique<AccessibilitySession>();
        if (!Session->Ready) {
            Ok = false;
            return nullptr;
        }
    }
    if (Condition == Bus::BridgeOn) {
        setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    }
    return Session;
}

// Ends the condition that EnterBusCondition set up.
inline void LeaveBusCondition(std::unique_ptr<AccessibilitySession>& Session)
{
    unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    Session.reset();
}

// OELTROPFEN_STARTUP_ROUNDS, or Default.
inline int StartupRounds(int Default)
{
    if (const char* Text = std::getenv("OELTROPFEN_STARTUP_ROUNDS")) {
        return std::max(1, std::atoi(Text));
    }
    return Default;
}

inline double OneMinuteLoad()
{
    std::array<double, 1> Load{};
    return getloadavg(Load.data(), 1) == 1 ? Load[0] : -1;
}

// The Q-quantile of a copy (0.5: the median), interpolated between neighbours; 0 for none.
inline double Quantile(std::vector<double> Values, double Q)
{
    if (Values.empty()) {
        return 0;
    }
    std::sort(Values.begin(), Values.end());
    const double Position = Q * static_cast<double>(Values.size() - 1);
    const auto Lower = static_cast<std::size_t>(Position);
    const std::size_t Upper = std::min(Lower + 1, Values.size() - 1);
    return Values[Lower] + (Values[Upper] - Values[Lower]) * (Position - static_cast<double>(Lower));
}

inline double Median(const std::vector<double>& Values)
{
    return Quantile(Values, 0.5);
}

// Minimum, quartiles, median and maximum of the rounds' Values as counters Name_min … Name_max.
inline void ReportSpread(benchmark::State& State, const std::string& Name, const std::vector<double>& Values)
{
    if (Values.empty()) {
        return;
    }
    State.counters[Name + "_min"] = *std::min_element(Values.begin(), Values.end());
    State.counters[Name + "_q1"] = Quantile(Values, 0.25);
    State.counters[Name + "_med"] = Median(Values);
    State.counters[Name + "_q3"] = Quantile(Values, 0.75);
    State.counters[Name + "_max"] = *std::max_element(Values.begin(), Values.end());
}
