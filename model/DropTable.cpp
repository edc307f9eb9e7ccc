// SPDX-License-Identifier: GPL-3.0-or-later
#include "DropTable.h"

#include <cstring>
#include <limits>

#include "DropMotion.h"
#include "ExperimentState.h"

TDrop Drops[DropCapacity + 1];
std::int32_t DropCount = 0;

void AddDrop(Extended X, Extended Y, Extended VX, Extended VY, Extended Charge, Extended Radius)
{
    // Callers keep the table below capacity; a further drop is dropped rather than written past the array.
    if (DropCount < 0 || DropCount >= DropCapacity) {
        return;
    }
    ++DropCount;
    TDrop& D = Drops[DropCount];
    D.X = X;
    D.Y = Y;
    D.VX = VX;
    D.VY = VY;
    D.AX = 0;
    D.AY = 0;
    D.ScreenX = PixelColumn(X);
    D.ScreenY = PixelRow(Y);
    D.PrevScreenX = D.ScreenX;
    D.PrevScreenY = D.ScreenY;
    D.Charge = static_cast<double>(Charge);
    D.Radius = static_cast<double>(Radius);
    PrepareDropCaches(D);
}

void DeleteDrop(std::int32_t Index)
{
    if (Index < 1 || Index > DropCount || DropCount > DropCapacity) {
        return;
    }
    // Ascending copy, slot j + 1 into slot j; TDrop is trivially copyable, so one overlapping move does the same.
    if (Index < DropCount) {
        std::memmove(&Drops[Index], &Drops[Index + 1], sizeof(TDrop) * static_cast<std::size_t>(DropCount - Index));
    }
    --DropCount;
}

void SprayDrops()
{
    TableCleared = false;
    for (int I = 0; I < SprayBatch; ++I) {
        // Each draw is a separate statement: the order of the four draws is part of the sequence.
        const Extended A = Random(26);
        const Extended B = Random(80);
        const Extended C = Random(10);
        const Extended D = Random(80);
        const double X = static_cast<double>((A * 0.0001L - 0.0013L) * 0.02L);
        const double Y = static_cast<double>((B * 0.00001L - 0.0004L) * 0.02L);
        const double Charge = static_cast<double>((C + 1) * ElementaryCharge);
        const double Radius = static_cast<double>(D * 0.00000001L + 0.0000003L);
        AddDrop(X, Y, 0, 0, Charge, Radius);
    }
}
