// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's window in the page.

class QWidget;

// The layout's factor at which it fills the page's area as far as it fits: from half to three times its size, so that
// a tablet's screen shows all of it.
double PageLayoutZoom();

// Shows Window over the page's whole area, without a frame, and tells the page the layout's factor, so that the page
// can follow a later change of its size (a rotation, a resized browser window).
void ShowInPage(QWidget& Window);
