// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's window in the page.

#include <functional>

class QWidget;

// The layout's factor at which it fills the page's area as far as it fits: from half to three times its size, so that
// a tablet's screen shows all of it.
double PageLayoutZoom();

// Shows Window over the page's whole area, without a frame, and tells the page the layout's factor. When the page's
// area changes later (a rotation, a resized browser window), FollowZoom is given the factor that fits it now (the
// same as before for a small change), and the page is told the layout's factor again.
void ShowInPage(QWidget& Window, const std::function<void(double)>& FollowZoom);
