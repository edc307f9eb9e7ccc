// Asks a top-level X window to close the way a window manager's close button does: WM_DELETE_WINDOW.
// Without a window manager under Xvfb nothing else delivers that request (xdotool windowclose destroys the window).

#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>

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
    XEvent Event{};
    Event.xclient.type = ClientMessage;
    Event.xclient.window = Target;
    Event.xclient.message_type = XInternAtom(Connection, "WM_PROTOCOLS", False);
    Event.xclient.format = 32;
    Event.xclient.data.l[0] = static_cast<long>(XInternAtom(Connection, "WM_DELETE_WINDOW", False));
    Event.xclient.data.l[1] = CurrentTime;
    XSendEvent(Connection, Target, False, NoEventMask, &Event);
    XSync(Connection, False);
    XCloseDisplay(Connection);
    return 0;
}
