// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The off-screen picture of the magnifier's field of view and its drawing operations. QtGui only.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>

#include "FieldGeometry.h"
#include "Runtime.h"

constexpr TColor FieldGray = RGB(240, 240, 240);
// Position of the apparatus picture relative to the field; BackBuffer pixel (x, y) is picture pixel
// (x - BackgroundOffsetX, y - BackgroundOffsetY).
constexpr int BackgroundOffsetX = ApparatusPictureLeft - FieldLeft;
constexpr int BackgroundOffsetY = ApparatusPictureTop - FieldTop;
static_assert(BackgroundOffsetX == -47 && BackgroundOffsetY == -99);
// A drop's rings fade to white between these distances from the field's centre, m.
constexpr Extended FadeStart = 4e-5L;
constexpr Extended FadeEnd = 4.22e-5L;

// The apparatus picture (740 x 640, RGB32): the pixels built into the program at build time, wrapped without a copy.
const QImage& ApparatusPicture();

// Shows the field enlarged by Factor (1 to 3, the layout's enlargement): PictureAt and FieldAt are the apparatus
// picture's and the paint box's top-left corners in the window's layout. Call it before CreateBackBuffer; 1, the
// start's value, shows BackBuffer itself. BackBuffer keeps its size and pixels either way.
void SetFieldZoom(double Factor, QPoint PictureAt, QPoint FieldAt);
// SetFieldZoom for a field already drawn: the screen's picture is made anew at Factor, as the empty field, and
// DrawAgain draws into it alone what it should show (the field at the layout's size, BackBuffer, is left as it is);
// then the screen is handed the whole of it.
void FollowFieldZoom(double Factor, QPoint PictureAt, QPoint FieldAt, const std::function<void()>& DrawAgain);
// The apparatus picture at the screen's size: enlarged with the field's factor, filtered at a fractional one.
const QImage& ScreenApparatusPicture();

// The field of view as drawn so far. Made by CreateBackBuffer, which replaces it only for another size.
extern QImage BackBuffer;
// Creates BackBuffer (white, true colour) of the given size. Start-up calls it once, then ResetBackground.
void CreateBackBuffer(int Width, int Height);

void ResetBackground();
void DrawDrop(std::int32_t Column, std::int32_t Row, std::int32_t PixelRadius, double CentreDistance);
void EraseDrop(std::int32_t Column, std::int32_t Row, std::int32_t PixelRadius);
// Seven scale lines in black (Show) or FieldGray, then PresentField.
void DrawScaleLines(bool Show);
// Hands BackBuffer over to the screen: the screen shows BackBuffer as of this call. Copies only what changed since
// the previous call, so calling it again without drawing costs next to nothing.
void PresentField();

// The screen side of the field of view (the main window's paint box implements it).
class FieldScreen {
public:
    virtual ~FieldScreen() = default;
    // The presented picture changed inside Area; show it at the display's pace.
    virtual void FieldPresented(const QRect& Area) = 0;
};
void SetFieldScreen(FieldScreen* Screen);

// What the screen shows: BackBuffer as of the last PresentField, or the empty field after ShowEmptyField.
const QImage& PresentedField();
// The same at the screen's size: PresentedField itself, or drawn enlarged. FieldScreen's areas are in its pixels.
const QImage& ScreenField();
// The paint box's own refresh: the presented picture becomes the apparatus picture's empty field at once, the
// screen is told that all of it changed, and the next PresentField hands over the whole of BackBuffer.
void ShowEmptyField();
