// SPDX-License-Identifier: GPL-3.0-or-later
// Watches the field's middle scale line in two places at once: in the program's own window (what the program drew)
// and on the screen (what a compositing window manager shows of it). Telling the two apart says whether a stale
// field is the program's fault or the desktop's. Reads one row of pixels per look, so it can look often on a busy
// machine where a screenshot and an image tool per look would take seconds.
//
//   line_watch WID FIELD_X FIELD_Y on|off LIMIT
//       looks every 50 ms until the window and the screen both show the line drawn (on) or gone (off), or LIMIT
//       seconds have passed. Prints "window T1 screen T2": the seconds from the start until each first showed it,
//       -1 where it never did. Status 0 when both showed it, 1 otherwise, 2 on bad arguments.
//
// WID: the program's window; FIELD_X, FIELD_Y: the field of view's top-left corner in the window.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int LineRow = 220;
constexpr int StretchLeft = 70;
constexpr int StretchWidth = 300;
constexpr int DrawnAtLeast = 200;  // a drop on the line covers a dozen pixels at most
constexpr unsigned long FieldGray = 0xF0F0F0;

using Clock = std::chrono::steady_clock;

// A window that is unmapped (minimized) for a moment must not end the watch.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Pixels of the stretch that are not the empty field's grey, read from Drawable at (X, Y); -1 when unreadable.
int Marked(Display* Connection, Drawable Source, int X, int Y)
{
    XImage* Image = XGetImage(Connection, Source, X, Y, StretchWidth, 1, AllPlanes, ZPixmap);
    if (Image == nullptr) {
        return -1;
    }
    int Count = 0;
    for (int Column = 0; Column < StretchWidth; ++Column) {
        Count += (XGetPixel(Image, Column, 0) & 0xFFFFFF) != FieldGray ? 1 : 0;
    }
    XDestroyImage(Image);
    return Count;
}

// Whether the stretch read from Source shows the line as Wanted (drawn or gone).
bool Shows(Display* Connection, Drawable Source, int X, int Y, bool Wanted)
{
    const int Count = Marked(Connection, Source, X, Y);
    return Count >= 0 && (Count >= DrawnAtLeast) == Wanted;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 6 || (std::string(argv[4]) != "on" && std::string(argv[4]) != "off")) {
        std::fprintf(stderr, "usage: %s WID FIELD_X FIELD_Y on|off LIMIT\n", argv[0]);
        return 2;
    }
    Display* Connection = XOpenDisplay(nullptr);
    if (Connection == nullptr) {
        std::fprintf(stderr, "%s: no display\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window Program = std::strtoul(argv[1], nullptr, 0);
    const int X = std::atoi(argv[2]) + StretchLeft;
    const int Y = std::atoi(argv[3]) + LineRow;
    const bool Wanted = std::string(argv[4]) == "on";
    const double Limit = std::atof(argv[5]);
    const Window Root = DefaultRootWindow(Connection);
    const Clock::time_point Start = Clock::now();
    double InWindow = -1, OnScreen = -1;
    for (;;) {
        const double Now = std::chrono::duration<double>(Clock::now() - Start).count();
        if (InWindow < 0 && Shows(Connection, Program, X, Y, Wanted)) {
            InWindow = Now;
        }
        int ScreenX = 0, ScreenY = 0;
        Window Child = 0;
        if (OnScreen < 0 && XTranslateCoordinates(Connection, Program, Root, X, Y, &ScreenX, &ScreenY, &Child) &&
            Shows(Connection, Root, ScreenX, ScreenY, Wanted)) {
            OnScreen = Now;
        }
        if ((InWindow >= 0 && OnScreen >= 0) || Now > Limit) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("window %.2f screen %.2f\n", InWindow, OnScreen);
    XCloseDisplay(Connection);
    return InWindow >= 0 && OnScreen >= 0 ? 0 : 1;
}
