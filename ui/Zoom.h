// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's layout enlarged as a whole for a projector: positions, sizes, fonts and lines of every control times
// one factor, set before the window is built (in the browser it follows the page's size later on). Our own scale in
// screen pixels rather than the platform's device-pixel scaling: every edge lands on a whole pixel, so panels meet
// without seams and lines stay even.

#include <QPoint>
#include <QRect>
#include <QSize>

#include "Application.h"

class QWidget;

// The whole layout from the window's top-left corner to the right and bottom edges of its controls, the information
// overlay included: enlarged to fit, the overlay too lies wholly in the window.
constexpr QSize LayoutExtent{1006, 713};

void SetLayoutZoom(double Factor);
// 1 unless the start asked for more.
double LayoutZoom();

// The largest factor from Smallest to 3 at which the whole layout fits into a client area of the given size.
double FitZoom(QSize ClientArea, double Smallest = 1.0);

// A length inside one control (a margin, an offset, a font height), enlarged.
int Zoomed(int Length);
// How wide a line one layout pixel wide is drawn.
int ZoomedLine();

// Places Control at Bounds, given in its parent's layout pixels as at the layout's own size. The edges are rounded
// in the window's coordinates, so a control ends exactly where its neighbour begins.
void PlaceControl(QWidget* Control, const QRect& Bounds);
// The same for a control that sizes itself: only its top-left corner comes from the layout.
void PlaceControl(QWidget* Control, QPoint Position, QSize ScreenSize);

// Gives Control one of the layout's fonts at the current factor, and keeps which, for PlaceControlsAgain.
void UseLayoutFont(QWidget* Control, LayoutFontKind Font);

// A control with more to it than its place and its font: what it adds when the factor changes (a size of its own, a
// font or margins derived from the layout's font).
class ZoomFollower {
public:
    // Called once the control has been placed and given its font at the new factor.
    virtual void FollowZoom() = 0;

protected:
    ~ZoomFollower() = default;
};

// Every control inside Window placed again at the current factor, as PlaceControl placed it, and given its font
// from UseLayoutFont again; then each ZoomFollower's FollowZoom.
void PlaceControlsAgain(QWidget& Window);
