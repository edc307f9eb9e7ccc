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
    const double MetresPerPixel = 1.0 / 5000000.0;
    auto Drop = [&](int Column, int Row, int Radius) {
        DrawDrop(Column, Row, Radius, std::hypot(Column - 220.0, Row - 220.0) * MetresPerPixel);
    };
    // A row of every size near the centre, one on a scale line.
    for (int R = 1; R <= 5; ++R)
        Drop(150 + 28 * R, 200, R);
    Drop(250, 270, 4);
    // Drops ever closer to the rim, fading towards white from 200 pixels out.
    const double Distances[] = {194.0, 200.0, 203.0, 205.5, 208.0, 210.0, 212.0};
    for (int K = 0; K < 7; ++K) {
        const double Angle = -0.95 + 0.1 * K;
        Drop(220 + static_cast<int>(std::lround(Distances[K] * std::cos(Angle))),
             220 + static_cast<int>(std::lround(Distances[K] * std::sin(Angle))), 1 + K % 5);
    }
    for (int R = 1; R <= 5; ++R) {
        const double Angle = 2.2 + 0.12 * R;
        const double Distance = 196.0 + 3.0 * R;
        Drop(220 + static_cast<int>(std::lround(Distance * std::cos(Angle))),
             220 + static_cast<int>(std::lround(Distance * std::sin(Angle))), R);
    }
    PresentField();
    if (!PresentedField().save(QString::fromLocal8Bit(argv[1])))
        return 1;
    if (argc > 2) {
        const QImage Crop = PresentedField().copy(160, 180, 140, 110);
        if (!Crop.scaled(Crop.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                 .save(QString::fromLocal8Bit(argv[2])))
            return 1;
    }
    return 0;
}
