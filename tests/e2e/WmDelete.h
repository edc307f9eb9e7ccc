// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asks a top-level X window to close the way a window manager's close button does: WM_DELETE_WINDOW.

#include <X11/Xlib.h>

inline void SendWmDelete(Display* Connection, Window Target)
{
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.window = Target;
    Event.xclient.message_type = XInternAtom(Connection, "WM_PROTOCOLS", False);
    Event.xclient.format = 32;
    Event.xclient.data.l[0] = static_cast<long>(XInternAtom(Connection, "WM_DELETE_WINDOW", False));
    Event.xclient.data.l[1] = CurrentTime;
    XSendEvent(Connection, Target, False, NoEventMask, &Event);
    XSync(Connection, False);
}
