// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop's pass over 45 and 5 drops, timed without Google Benchmark, so that the same source runs where that
// library is not built (WebAssembly under Node) and natively beside it. Prints nanoseconds per pass: the median of
// several timed batches, each long enough to swamp the clock's granularity.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ModelPasses.h"

namespace {

bool (*volatile Step)() = &StepEveryDrop;

double NanosecondsPerPass(int Drops, void (*Prepare)(int))
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> Batches;
    long Passes = 1000;
    int Outside = 0;
    for (int Batch = 0; Batch < 15; ++Batch) {
        Prepare(Drops);
        const auto Start = Clock::now();
        for (long I = 0; I < Passes; ++I)
            Outside += Step() ? 1 : 0;
        const double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
        // Batches grow until each lasts at least 50 ms; only those count.
        if (Seconds < 0.05) {
            Passes *= 2;
            --Batch;
            continue;
        }
        Batches.push_back(Seconds * 1e9 / static_cast<double>(Passes));
    }
    std::sort(Batches.begin(), Batches.end());
    if (Outside < 0)
        std::printf("unreachable\n");
    return Batches[Batches.size() / 2];
}

}  // namespace

int main()
{
    for (const int Drops : {45, 5}) {
        const double Ns = NanosecondsPerPass(Drops, &FillTable);
        std::printf("pass over %2d drops: %9.1f ns, %6.2f ns a drop\n", Drops, Ns, Ns / Drops);
        const double Falling = NanosecondsPerPass(Drops, &LetTableFall);
        std::printf("pass over %2d falling drops: %9.1f ns, %6.2f ns a drop\n", Drops, Falling, Falling / Drops);
    }
    return 0;
}
