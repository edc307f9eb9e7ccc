// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldView.h"

#include <QPainter>
#include <QPen>

#include <benchmark/benchmark.h>

// A screen that only counts, so that presenting costs what the field side costs.
struct CountingScreen : FieldScreen {
    long long Calls = 0;
    void FieldPresented(const QRect&) override { ++Calls; }
};

static CountingScreen Screen;

static void Prepare()
{
    CreateBackBuffer(FieldSize, FieldSize);
    ResetBackground();
    SetFieldScreen(&Screen);
    PresentField();
}

// One drop moving down one row: erase at the old row, draw at the new one, present.
static void BM_DropRedraw(benchmark::State& State)
{
    Prepare();
    const int radius = static_cast<int>(State.range(0));
    int row = 100;
    DrawDrop(220, row, radius, 0);
    for (auto _ : State) {
        EraseDrop(220, row, radius);
        row = row >= 340 ? 100 : row + 1;
        DrawDrop(220, row, radius, 1e-5);
        PresentField();
    }
    benchmark::DoNotOptimize(PresentedField().constBits());
}
BENCHMARK(BM_DropRedraw)->Arg(1)->Arg(5);

// The same redraw drawn ellipse by ellipse with a painter, for comparison.
static void BM_DropRedrawWithPainter(benchmark::State& State)
{
    Prepare();
    int row = 100;
    for (auto _ : State) {
        QPainter painter(&BackBuffer);
        painter.setBrush(Qt::white);
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 5; i >= 1; --i) {
                QPen pen(pass == 0 ? QColor(240, 240, 240) : QColor(85 + 32 * (5 - i), 85 + 32 * (5 - i), 85 + 32 * (5 - i)));
                pen.setWidth(3);
                painter.setPen(pen);
                painter.drawEllipse(QRectF(220 - i + 0.5, row + pass - i + 0.5, 2.0 * i, 2.0 * i));
            }
        }
        painter.end();
        row = row >= 340 ? 100 : row + 1;
    }
}
BENCHMARK(BM_DropRedrawWithPainter);

static void BM_DrawScaleLines(benchmark::State& State)
{
    Prepare();
    bool show = true;
    for (auto _ : State) {
        DrawScaleLines(show);
        show = !show;
    }
}
BENCHMARK(BM_DrawScaleLines);

// One drop redraw followed by N calls of PresentField: only the first call has anything to copy, so 10 calls
// should cost about what 1 does.
static void BM_RedrawThenPresentTimes(benchmark::State& State)
{
    Prepare();
    const int calls = static_cast<int>(State.range(0));
    int row = 100;
    DrawDrop(220, row, 5, 0);
    PresentField();
    for (auto _ : State) {
        EraseDrop(220, row, 5);
        row = row >= 340 ? 100 : row + 1;
        DrawDrop(220, row, 5, 0);
        for (int k = 0; k < calls; ++k)
            PresentField();
    }
}
BENCHMARK(BM_RedrawThenPresentTimes)->Arg(1)->Arg(10);

// The whole field marked changed (after a reset) and presented.
static void BM_PresentWholeField(benchmark::State& State)
{
    Prepare();
    for (auto _ : State) {
        ResetBackground();
        PresentField();
    }
}
BENCHMARK(BM_PresentWholeField);

BENCHMARK_MAIN();
