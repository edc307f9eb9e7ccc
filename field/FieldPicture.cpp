// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldPicture.h"

#include "FieldView.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstring>

constexpr int RingPenWidth = 3;

void DirtyAreas::Mark(const QRect& Area, const QRect& Bounds)
{
    const QRect R = Area & Bounds;
    if (R.isEmpty()) {
        return;
    }
    for (int K = 0; K < Count; ++K) {
        if (Rects[K].adjusted(-1, -1, 1, 1).intersects(R)) {
            Rects[K] |= R;
            return;
        }
    }
    if (Count < MaxDirtyRects) {
        Rects[Count++] = R;
        return;
    }
    int Best = 0;
    qint64 BestGrowth = -1;
    for (int K = 0; K < Count; ++K) {
        const QRect U = Rects[K] | R;
        const qint64 Growth = qint64(U.width()) * U.height() - qint64(Rects[K].width()) * Rects[K].height();
        if (BestGrowth < 0 || Growth < BestGrowth) {
            BestGrowth = Growth;
            Best = K;
        }
    }
    Rects[Best] |= R;
}

// ---- Drop geometry -------------------------------------------------------------------------------------------

// Draws the rings exactly as the drop is defined (outermost first, white fill then a 3-pixel stroke, no
// antialiasing), centred on the middle of the centre pixel so the disc is symmetric about it. Factor draws the same
// rings enlarged, at the screen's own resolution.
static void PaintRings(QPainter& Painter, int Column, int Row, int PixelRadius, const std::vector<QRgb>& RingColours,
                       double Factor)
{
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setBrush(QColor(255, 255, 255));
    for (int I = PixelRadius; I >= 1; --I) {
        QPen Pen(QColor::fromRgb(RingColours[I]));
        Pen.setWidthF(RingPenWidth * Factor);
        Painter.setPen(Pen);
        const double Radius = I * Factor;
        Painter.drawEllipse(QRectF(Column + 0.5 - Radius, Row + 0.5 - Radius, 2.0 * Radius, 2.0 * Radius));
    }
}

// Rasterising ten 3-pixel ellipses costs tens of microseconds; the ring geometry depends only on the radius, so
// it is rasterised once per radius by the same painter calls and then stamped.
DropStamp BuildStamp(int PixelRadius, double Factor)
{
    const int Margin = static_cast<int>(std::ceil(4 * Factor));
    const int Centre = static_cast<int>(std::ceil(PixelRadius * Factor)) + Margin;
    const int Size = 2 * Centre + 1;
    QImage Scratch(Size, Size, QImage::Format_RGB32);
    const QRgb Untouched = qRgb(0, 0, 77);
    const QRgb WhiteFill = qRgb(255, 255, 255);
    Scratch.fill(Untouched);
    // Ring i is coded in red and green; a fill shows as white; blue stays 0 on every stroke.
    std::vector<QRgb> Codes(PixelRadius + 1);
    for (int I = 1; I <= PixelRadius; ++I) {
        Codes[I] = qRgb(I & 0xFF, (I >> 8) & 0xFF, 0);
    }
    {
        QPainter Painter(&Scratch);
        PaintRings(Painter, Centre, Centre, PixelRadius, Codes, Factor);
    }
    // The ring of every scratch pixel, -1 where nothing was drawn.
    std::vector<int> Rings(static_cast<size_t>(Size) * Size, -1);
    for (int Y = 0; Y < Size; ++Y) {
        const QRgb* Line = reinterpret_cast<const QRgb*>(Scratch.constScanLine(Y));
        for (int X = 0; X < Size; ++X) {
            const QRgb C = Line[X] | 0xFF000000u;
            if (C == (Untouched | 0xFF000000u)) {
                continue;
            }
            int Ring = 0;
            if (C != (WhiteFill | 0xFF000000u)) {
                Ring = qRed(C) | (qGreen(C) << 8);
            }
            // The centre pixel always shows the innermost ring; enlarged, every pixel of its square does.
            if (std::abs(X - Centre) <= Factor / 2 && std::abs(Y - Centre) <= Factor / 2) {
                Ring = 1;
            }
            Rings[static_cast<size_t>(Y) * Size + X] = Ring;
        }
    }
    DropStamp Stamp;
    for (int Y = 0; Y < Size; ++Y) {
        for (int X = 0; X < Size; ++X) {
            // Enlarged, the rasteriser's odd pixel would no longer be one pixel among few; each quarter of the drop
            // mirrors the lower right one, so the rings stay round about the centre.
            const int SourceX = Factor == 1.0 ? X : Centre + std::abs(X - Centre);
            const int SourceY = Factor == 1.0 ? Y : Centre + std::abs(Y - Centre);
            const int Ring = Rings[static_cast<size_t>(SourceY) * Size + SourceX];
            if (Ring < 0) {
                continue;
            }
            Stamp.Pixels.push_back(
                {static_cast<std::int16_t>(X - Centre), static_cast<std::int16_t>(Y - Centre), Ring});
            Stamp.Reach = std::max({Stamp.Reach, std::abs(X - Centre), std::abs(Y - Centre)});
        }
    }
    return Stamp;
}

const DropStamp& LayoutStamp(int PixelRadius)
{
    static std::vector<DropStamp> Stamps;
    static std::vector<bool> Built;
    if (static_cast<int>(Stamps.size()) <= PixelRadius) {
        Stamps.resize(PixelRadius + 1);
        Built.resize(PixelRadius + 1, false);
    }
    if (!Built[PixelRadius]) {
        Stamps[PixelRadius] = BuildStamp(PixelRadius, 1.0);
        Built[PixelRadius] = true;
    }
    return Stamps[PixelRadius];
}

// Whether a stamp centred on (Column, Row) reaches into Area's size. Drops far past the rim can carry any column or
// row; tested in 64 bits so that the offsets cannot overflow.
static bool StampReaches(const DropStamp& Stamp, int Column, int Row, QSize Area)
{
    return std::int64_t(Column) + Stamp.Reach >= 0 && std::int64_t(Column) - Stamp.Reach < Area.width() &&
           std::int64_t(Row) + Stamp.Reach >= 0 && std::int64_t(Row) - Stamp.Reach < Area.height();
}

// ---- Writing pixels ------------------------------------------------------------------------------------------

// Fills Area of Target with Colour and marks only the runs of pixels whose value changed: a screen told about pixels
// that did not change can miss a real change among them.
static void FillChanged(QImage& Target, DirtyAreas& Areas, const QRect& Area, QRgb Colour)
{
    const QRect R = Area & Target.rect();
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        QRgb* Line = reinterpret_cast<QRgb*>(Target.scanLine(Y));
        int X = R.left();
        while (X <= R.right()) {
            if (Line[X] == Colour) {
                ++X;
                continue;
            }
            const int Start = X;
            while (X <= R.right() && Line[X] != Colour) {
                Line[X++] = Colour;
            }
            Areas.Mark(QRect(Start, Y, X - Start, 1), Target.rect());
        }
    }
}

// Writes a stamp centred on (Column, Row) of Target with the colour of each ring (index 0 is the white fill),
// clipped to Target, and marks the box of the pixels whose value changed.
static void ApplyStamp(QImage& Target, DirtyAreas& Areas, const DropStamp& Stamp, int Column, int Row,
                       const QRgb* Colours)
{
    const int W = Target.width(), H = Target.height();
    if (!StampReaches(Stamp, Column, Row, Target.size())) {
        return;
    }
    const QRect Bounds(Column - Stamp.Reach, Row - Stamp.Reach, 2 * Stamp.Reach + 1, 2 * Stamp.Reach + 1);
    uchar* Bits = Target.bits();
    const qsizetype Stride = Target.bytesPerLine();
    const bool Inside = Target.rect().contains(Bounds);
    int Left = W, Right = -1, Top = H, Bottom = -1;
    for (const StampPixel& P : Stamp.Pixels) {
        const int X = Column + P.Dx, Y = Row + P.Dy;
        if (!Inside && (X < 0 || Y < 0 || X >= W || Y >= H)) {
            continue;
        }
        QRgb& Pixel = reinterpret_cast<QRgb*>(Bits + Y * Stride)[X];
        if (Pixel == Colours[P.Ring]) {
            continue;
        }
        Pixel = Colours[P.Ring];
        Left = std::min(Left, X);
        Right = std::max(Right, X);
        Top = std::min(Top, Y);
        Bottom = std::max(Bottom, Y);
    }
    if (Right >= 0) {
        Areas.Mark(QRect(QPoint(Left, Top), QPoint(Right, Bottom)), Target.rect());
    }
}

// ---- Copies between pictures ---------------------------------------------------------------------------------

static void CopyAreas(const DirtyAreas& Areas, const QImage& From, QImage& To)
{
    for (int K = 0; K < Areas.Count; ++K) {
        const QRect& R = Areas.Rects[K];
        const size_t Bytes = static_cast<size_t>(R.width()) * sizeof(QRgb);
        for (int Y = R.top(); Y <= R.bottom(); ++Y) {
            std::memcpy(To.scanLine(Y) + R.left() * sizeof(QRgb), From.constScanLine(Y) + R.left() * sizeof(QRgb),
                        Bytes);
        }
    }
}

// Target filled from Picture, starting at (Left, Top) of the picture, as far as both reach.
static void CopyFromPicture(QImage& Target, const QImage& Picture, int Left, int Top)
{
    const int Columns = std::min(Target.width(), Picture.width() - Left);
    for (int Y = 0; Y < Target.height() && Y + Top < Picture.height(); ++Y) {
        std::memcpy(Target.scanLine(Y), Picture.constScanLine(Y + Top) + Left * sizeof(QRgb),
                    static_cast<size_t>(Columns) * sizeof(QRgb));
    }
}

// ---- A picture at one scale ----------------------------------------------------------------------------------

void FieldPicture::Create(int Width, int Height)
{
    FLayout = QSize(Width, Height);
    const QSize Size = SizeOf(FLayout);
    QImage& Target = Drawn();
    if (Target.size() != Size || Target.format() != QImage::Format_RGB32) {
        Target = QImage(Size, QImage::Format_RGB32);
    }
    Target.fill(qRgb(255, 255, 255));
    FShown = QImage(Size, QImage::Format_RGB32);
    FShown.fill(qRgb(255, 255, 255));
    CopyEmptyField(FShown);
    MarkAllChanged();
}

void FieldPicture::DrawEmptyField()
{
    CopyEmptyField(Drawn());
    MarkAllChanged();
}

void FieldPicture::DrawStamp(int PixelRadius, int Column, int Row, const QRgb* Colours)
{
    // Whether the drop shows is decided at the field's own size, so that every scale shows the same drops.
    if (!StampReaches(LayoutStamp(PixelRadius), Column, Row, FLayout)) {
        return;
    }
    const QPoint Centre = DropCentre(Column, Row);
    ApplyStamp(Drawn(), FChanged, Stamp(PixelRadius), Centre.x(), Centre.y(), Colours);
}

void FieldPicture::DrawPixel(int Column, int Row, QRgb Colour)
{
    // A drop far past the rim can carry any column or row, where the pixel's rectangle itself would overflow.
    if (Column < 0 || Row < 0 || Column >= FLayout.width() || Row >= FLayout.height()) {
        return;
    }
    FillChanged(Drawn(), FChanged, PixelArea(Column, Row), Colour);
}

void FieldPicture::DrawLine(const QRect& Line, QRgb Colour)
{
    FillChanged(Drawn(), FChanged, LineArea(Line), Colour);
}

void FieldPicture::Present(FieldScreen* Screen)
{
    const QImage& Source = Drawn();
    if (FShown.size() != Source.size()) {
        FShown = Source.copy();
        MarkAllChanged();
    } else {
        CopyAreas(FChanged, Source, FShown);
    }
    const DirtyAreas Copied = FChanged;
    FChanged.Count = 0;
    if (Screen != nullptr) {
        for (int K = 0; K < Copied.Count; ++K) {
            Screen->FieldPresented(Copied.Rects[K]);
        }
    }
}

const QImage& FieldPicture::Shown()
{
    if (FShown.isNull()) {
        FShown = QImage(SizeOf(QSize(FieldSize, FieldSize)), QImage::Format_RGB32);
        FShown.fill(qRgb(255, 255, 255));
        CopyEmptyField(FShown);
    }
    return FShown;
}

void FieldPicture::ShowEmptyField()
{
    Shown();
    CopyEmptyField(FShown);
    MarkAllChanged();
}

void FieldPicture::CopyEmptyField(QImage& Target) const
{
    CopyFromPicture(Target, Apparatus(), FieldInApparatus().x(), FieldInApparatus().y());
}

void FieldPicture::MarkAllChanged()
{
    const QRect All = Drawn().rect();
    FChanged.Count = 0;
    FChanged.Mark(All, All);
}

// ---- At the field's own size ---------------------------------------------------------------------------------

const QImage& LayoutFieldPicture::Apparatus() const
{
    return ApparatusPicture();
}

QSize LayoutFieldPicture::SizeOf(QSize Layout) const
{
    return Layout;
}

QRect LayoutFieldPicture::PixelArea(int Column, int Row) const
{
    return {Column, Row, 1, 1};
}

QRect LayoutFieldPicture::LineArea(const QRect& Line) const
{
    return Line;
}

QPoint LayoutFieldPicture::DropCentre(int Column, int Row) const
{
    return {Column, Row};
}

QPoint LayoutFieldPicture::FieldInApparatus() const
{
    return {-BackgroundOffsetX, -BackgroundOffsetY};
}

const DropStamp& LayoutFieldPicture::Stamp(int PixelRadius)
{
    return LayoutStamp(PixelRadius);
}

QImage& LayoutFieldPicture::Drawn()
{
    return BackBuffer;
}
