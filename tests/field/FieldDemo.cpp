// SPDX-License-Identifier: GPL-3.0-or-later
// Draws drops of every size, some fading near the rim, and the scale lines, and writes the field and a 4:1 crop.
#include "FieldView.h"

#include <QPainter>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <picture.png> [<crop.png>]\n", argv[0]);
        return 2;
    }
    CreateBackBuffer(FieldSize, FieldSize);
    ResetBackground();
    DrawScaleLines(true);
    const double metresPerPixel = 1.0 / 5000000.0;
    auto drop = [&](int Column, int Row, int Radius) {
        DrawDrop(Column, Row, Radius, std::hypot(Column - 220.0, Row - 220.0) * metresPerPixel);
    };
    // A row of every size near the centre, one on a scale line.
    for (int r = 1; r <= 5; ++r)
        drop(150 + 28 * r, 200, r);
    drop(250, 270, 4);
    // Drops ever closer to the rim, fading towards white from 200 pixels out.
    const double distances[] = {194.0, 200.0, 203.0, 205.5, 208.0, 210.0, 212.0};
    for (int k = 0; k < 7; ++k) {
        const double angle = -0.95 + 0.1 * k;
        drop(220 + static_cast<int>(std::lround(distances[k] * std::cos(angle))),
             220 + static_cast<int>(std::lround(distances[k] * std::sin(angle))), 1 + k % 5);
    }
    for (int r = 1; r <= 5; ++r) {
        const double angle = 2.2 + 0.12 * r;
        const double distance = 196.0 + 3.0 * r;
        drop(220 + static_cast<int>(std::lround(distance * std::cos(angle))),
             220 + static_cast<int>(std::lround(distance * std::sin(angle))), r);
    }
    PresentField();
    if (!PresentedField().save(QString::fromLocal8Bit(argv[1])))
        return 1;
    if (argc > 2) {
        const QImage crop = PresentedField().copy(160, 180, 140, 110);
        if (!crop.scaled(crop.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                 .save(QString::fromLocal8Bit(argv[2])))
            return 1;
    }
    return 0;
}
