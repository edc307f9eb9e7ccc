// SPDX-License-Identifier: GPL-3.0-or-later
// Finds the program's window on the screen by what it shows, for desktops where no window id can be asked (Wayland
// seen from the X screen it is nested in). One look costs a few milliseconds; a screenshot and an image tool per look
// cost seconds on a busy machine, and the desktop tests look hundreds of times.
//
//   window_finder
//       prints "X Y RIGHT FILLS": the client area's top-left corner on the screen, the column just right of the
//       client area, and 1 when the window's background reaches the screen's bottom-right corner (the window fills
//       the screen), else 0. Prints nothing and ends with status 1 when the window is not shown.
//
// The client area is found by the upper plate's red bar, 484 x 19 pixels at (29, 30) in the window; its right end
// is where the window's background ends in the row 720 pixels below its top, under every control.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <initializer_list>

namespace {

constexpr unsigned long PlateRed = 0xFE4949;
constexpr unsigned long WindowBackground = 0x3C3C3C;
constexpr int PlateLeft = 29;
constexpr int PlateTop = 30;
constexpr int PlateWidth = 484;
constexpr int PlateHeight = 19;
constexpr int BackgroundRow = 720;
constexpr int CornerInset = 20;

unsigned long Rgb(XImage* Image, int X, int Y)
{
    return XGetPixel(Image, X, Y) & 0xFFFFFF;
}

// Whether the plate's whole bar starts at (X, Y).
bool PlateAt(XImage* Image, int X, int Y)
{
    if (X + PlateWidth > Image->width || Y + PlateHeight > Image->height) {
        return false;
    }
    for (int Row = Y; Row < Y + PlateHeight; ++Row) {
        for (int Column : {X, X + PlateWidth - 1}) {
            if (Rgb(Image, Column, Row) != PlateRed) {
                return false;
            }
        }
    }
    return (X == 0 || Rgb(Image, X - 1, Y) != PlateRed) && Rgb(Image, X, Y + PlateHeight - 1) == PlateRed &&
           (X + PlateWidth == Image->width || Rgb(Image, X + PlateWidth, Y) != PlateRed);
}

}  // namespace

int main()
{
    Display* Connection = XOpenDisplay(nullptr);
    if (Connection == nullptr) {
        std::fprintf(stderr, "window_finder: cannot open the display\n");
        return 2;
    }
    const Window Root = DefaultRootWindow(Connection);
    XWindowAttributes Attributes{};
    XGetWindowAttributes(Connection, Root, &Attributes);
    XImage* Image = XGetImage(Connection, Root, 0, 0, static_cast<unsigned>(Attributes.width),
                              static_cast<unsigned>(Attributes.height), AllPlanes, ZPixmap);
    if (Image == nullptr) {
        std::fprintf(stderr, "window_finder: cannot read the screen\n");
        return 2;
    }
    int Result = 1;
    for (int Y = 0; Y < Image->height && Result != 0; ++Y) {
        for (int X = 0; X < Image->width; ++X) {
            // A bar's top edge: red here, not red above it.
            if (Rgb(Image, X, Y) != PlateRed || (Y > 0 && Rgb(Image, X, Y - 1) == PlateRed) || !PlateAt(Image, X, Y)) {
                continue;
            }
            const int Left = X - PlateLeft;
            const int Top = Y - PlateTop;
            int Right = Left;
            const int Row = Top + BackgroundRow;
            if (Row < Image->height) {
                for (int Column = Left; Column < Image->width; ++Column) {
                    if (Rgb(Image, Column, Row) == WindowBackground) {
                        Right = Column + 1;
                    }
                }
            }
            const bool Fills = Rgb(Image, Image->width - CornerInset, Image->height - CornerInset) == WindowBackground;
            std::printf("%d %d %d %d\n", Left, Top, Right, Fills ? 1 : 0);
            Result = 0;
            break;
        }
    }
    XDestroyImage(Image);
    XCloseDisplay(Connection);
    return Result;
}
