// SPDX-License-Identifier: GPL-3.0-or-later
// Asks a top-level X window to close the way a window manager's close button does: WM_DELETE_WINDOW.
// Without a window manager under Xvfb nothing else delivers that request (xdotool windowclose destroys the window).

#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>

#include "WmDelete.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    Display* Connection = XOpenDisplay(nullptr);
    if (Connection == nullptr) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const Window Target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    SendWmDelete(Connection, Target);
    XCloseDisplay(Connection);
    return 0;
}
