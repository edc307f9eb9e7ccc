// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Looking at a benchmarked program's window on the X screen: find it by process id, read one of its pixels.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// What the window benchmarks wait for: the empty field's grey at the centre of the main window's field of view,
// and the bare comparison window's background (the main window's colour) at a point of its client area.
constexpr unsigned long FieldGrayPixel = 0xF0F0F0;
constexpr int FieldCentreX = 275;
constexpr int FieldCentreY = 327;
constexpr unsigned long BareWindowPixel = 0x3C3C3C;
constexpr int BarePixelX = 100;
constexpr int BarePixelY = 100;

// In the child that is about to start a benchmarked program: the X platform, and none of the program's output in
// the benchmark's report.
inline void PrepareProbedChild()
{
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int Null = open("/dev/null", O_WRONLY);
    dup2(Null, 1);
    dup2(Null, 2);
}

// The mapped top-level window whose _NET_WM_PID is Pid, or 0.
inline Window FindWindow(Display* Connection, pid_t Pid)
{
    const Atom PidAtom = XInternAtom(Connection, "_NET_WM_PID", False);
    Window Root = 0;
    Window Parent = 0;
    Window* Children = nullptr;
    unsigned int Count = 0;
    Window Found = 0;
    if (XQueryTree(Connection, DefaultRootWindow(Connection), &Root, &Parent, &Children, &Count) == 0) {
        return 0;
    }
    for (unsigned int I = 0; I < Count && Found == 0; ++I) {
        Atom Type = 0;
        int Format = 0;
        unsigned long Items = 0;
        unsigned long After = 0;
        unsigned char* Data = nullptr;
        if (XGetWindowProperty(Connection, Children[I], PidAtom, 0, 1, False, XA_CARDINAL, &Type, &Format, &Items,
                               &After, &Data) == Success &&
            Data != nullptr) {
            if (Items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(Data)) == Pid) {
                XWindowAttributes Attributes;
                if (XGetWindowAttributes(Connection, Children[I], &Attributes) != 0 &&
                    Attributes.map_state == IsViewable) {
                    Found = Children[I];
                }
            }
            XFree(Data);
        }
    }
    if (Children != nullptr) {
        XFree(Children);
    }
    return Found;
}

inline bool PixelShows(Display* Connection, Window Target, int X, int Y, unsigned long Pixel)
{
    XImage* Image = XGetImage(Connection, Target, X, Y, 1, 1, AllPlanes, ZPixmap);
    if (Image == nullptr) {
        return false;
    }
    const unsigned long Value = XGetPixel(Image, 0, 0) & 0xFFFFFF;
    XDestroyImage(Image);
    return Value == Pixel;
}

// Connects to DisplayName and makes it the display of every program started from here; without a connection it
// skips State's benchmark and returns null. X errors are ignored: a window may vanish between the tree query and
// the pixel read, and the poll simply tries again.
inline Display* OpenProbeDisplay(const std::string& DisplayName, benchmark::State& State)
{
    setenv("DISPLAY", DisplayName.c_str(), 1);
    Display* Connection = XOpenDisplay(DisplayName.c_str());
    if (Connection == nullptr) {
        State.SkipWithError("cannot open the Xvfb display");
        return nullptr;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return Connection;
}
