// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Accessible names and roles for every control of the main window, so that a screen reader or another assistive
// program can read and work the whole experiment through the platform's accessibility bridge.

class TForm1;

// Gives every control the German accessible name and description declared with it in the layout, and the widget
// layer's own controls (dial, pictures, labels, panels, arrow pair) their roles; also lets Enter press the focused
// button, as Space does.
void SetAccessibleNames(TForm1& Form);

// Tells assistive programs which controls the information overlay covers or uncovers and which page shows; call it
// after every change of the overlay.
void TellOverlayChanged(TForm1& Form);
