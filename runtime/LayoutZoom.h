// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout enlarged as a whole, for a projector. The layout's positions and sizes are pixels at 96 dpi; enlarged,
// each edge of a rectangle is rounded to a whole pixel on its own, so that controls which meet in the layout meet
// enlarged as well, without a seam or an overlap. Pure C++.

#include <algorithm>
#include <cmath>

// A layout coordinate (from the window's top-left corner) enlarged by Factor.
inline int ZoomedEdge(double Factor, int Coordinate)
{
    return static_cast<int>(std::floor(Coordinate * Factor + 0.5));
}

// How many pixels a line one layout pixel wide becomes: the same for every line, so all of them stay even.
inline int ZoomedLineWidth(double Factor)
{
    return std::max(1, ZoomedEdge(Factor, 1));
}

// Whole factors enlarge pictures pixel by pixel into square blocks; others draw or filter them anew.
inline bool IsWholeZoom(double Factor)
{
    return Factor == std::floor(Factor);
}
