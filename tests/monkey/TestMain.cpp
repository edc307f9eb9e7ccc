// SPDX-License-Identifier: GPL-3.0-or-later
// The monkey drives the real window offscreen, with the program's look, inside one QApplication.

#include "Monkey.h"
#include "WidgetTestMain.h"

int main(int argc, char* argv[])
{
    return RunWidgetTests(argc, argv, [] {
        // No message loop runs here, so a closed window must not leave a quit request behind for the next sequence.
        QApplication::setQuitOnLastWindowClosed(false);
        InstallMonkeyWatch();
    });
}
