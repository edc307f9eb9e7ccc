// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The field of view in pixels and in metres: the model places drops on it, the field layer draws it. Pure C++.

#include <cstdint>

#include "Runtime.h"

// Width and height of the field of view in pixels; its centre pixel is the origin of the drops' coordinates.
constexpr int FieldSize = 440;
constexpr int FieldCentre = FieldSize / 2;
constexpr Extended PixelsPerMetre = 5000000.0L;

// The seven scale lines of the eyepiece, one scale division apart: 10 micrometres, 50 field pixels.
constexpr int ScaleLineCount = 7;
constexpr int FirstScaleLineRow = 70;
constexpr int ScaleLineSpacing = 50;
constexpr Extended ScaleDivision = 1e-5L;
static_assert(ScaleDivision * PixelsPerMetre == ScaleLineSpacing);

// Top-left corners of the apparatus picture and of the field of view in the window's layout (pixels at 96 dpi).
// The field shows the picture's magnifier, so its background is the picture's pixels under it.
constexpr int ApparatusPictureLeft = 8;
constexpr int ApparatusPictureTop = 8;
constexpr int FieldLeft = 55;
constexpr int FieldTop = 107;

// Metres to field pixels: the product in extended, rounded ties-to-even. Inline for the per-drop step.
inline std::int32_t PixelColumn(Extended X)
{
    return static_cast<std::int32_t>(Round(X * PixelsPerMetre) + FieldCentre);
}
[[gnu::always_inline]] inline std::int32_t PixelRow(const Extended& Y)
{
    return static_cast<std::int32_t>(FieldCentre - Round(Y * PixelsPerMetre));
}
