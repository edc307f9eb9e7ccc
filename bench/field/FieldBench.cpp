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
    const int Radius = static_cast<int>(State.range(0));
    int Row = 100;
    DrawDrop(220, Row, Radius, 0);
    for (auto _ : State) {
        EraseDrop(220, Row, Radius);
        Row = Row >= 340 ? 100 : Row + 1;
        DrawDrop(220, Row, Radius, 1e-5);
        PresentField();
    }
    benchmark::DoNotOptimize(PresentedField().constBits());
}
BENCHMARK(BM_DropRedraw)->Arg(1)->Arg(5);

// The same redraw drawn ellipse by ellipse with a painter, for comparison.
static void BM_DropRedrawWithPainter(benchmark::State& State)
{
    Prepare();
    int Row = 100;
    for (auto _ : State) {
        QPainter Painter(&BackBuffer);
        Painter.setBrush(Qt::white);
        for (int Pass = 0; Pass < 2; ++Pass) {
            for (int I = 5; I >= 1; --I) {
                QPen Pen(Pass == 0 ? QColor(240, 240, 240)
                                   : QColor(85 + 32 * (5 - I), 85 + 32 * (5 - I), 85 + 32 * (5 - I)));
                Pen.setWidth(3);
                Painter.setPen(Pen);
                Painter.drawEllipse(QRectF(220 - I + 0.5, Row + Pass - I + 0.5, 2.0 * I, 2.0 * I));
            }
        }
        Painter.end();
        Row = Row >= 340 ? 100 : Row + 1;
    }
}
BENCHMARK(BM_DropRedrawWithPainter);

static void BM_DrawScaleLines(benchmark::State& State)
{
    Prepare();
    bool Show = true;
    for (auto _ : State) {
        DrawScaleLines(Show);
        Show = !Show;
    }
}
BENCHMARK(BM_DrawScaleLines);

// One drop redraw followed by N calls of PresentField: only the first call has anything to copy, so 10 calls
// should cost about what 1 does.
static void BM_RedrawThenPresentTimes(benchmark::State& State)
{
    Prepare();
    const int Calls = static_cast<int>(State.range(0));
    int Row = 100;
    DrawDrop(220, Row, 5, 0);
    PresentField();
    for (auto _ : State) {
        EraseDrop(220, Row, 5);
        Row = Row >= 340 ? 100 : Row + 1;
        DrawDrop(220, Row, 5, 0);
        for (int K = 0; K < Calls; ++K)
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
