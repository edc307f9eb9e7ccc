// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counts every call of the global operator new in this test binary (Qt's and the standard library's included).

#include <atomic>

extern std::atomic<long> AllocationCount;
