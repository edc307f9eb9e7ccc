// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldView.h"

#include "EmbeddedPixels.h"
#include "LayoutZoom.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

QImage BackBuffer;

// What the screen shows; owned separately so that drawing into BackBuffer never forces a deep copy of a shared
// picture, and a repaint between two presents shows the last presented state.
static QImage Presented;
static FieldScreen* Screen = nullptr;

constexpr int RingPenWidth = 3;
constexpr int GreyBase = 245;
constexpr int GreySpan = 160;
constexpr int WhiteLevel = 255;
// The fade's length in field pixels, the divisor of the fade's formula.
constexpr int FadeWidth = static_cast<int>((FadeEnd - FadeStart) * PixelsPerMetre + 0.5L);
static_assert(FadeWidth == 11);

struct ScaleLine {
    int Row;
    int StartColumn;
    int EndColumn;  // not drawn
};
constexpr std::array<ScaleLine, ScaleLineCount> ScaleLines = {{
    {70, 100, 340},
    {120, 75, 365},
    {170, 55, 385},
    {220, 40, 400},
    {270, 55, 385},
    {320, 75, 365},
    {370, 100, 340},
}};
constexpr bool LinesEvenlySpaced()
{
    for (int Line = 0; Line < ScaleLineCount; ++Line) {
        if (ScaleLines[Line].Row != FirstScaleLineRow + Line * ScaleLineSpacing) {
            return false;
        }
    }
    return true;
}
static_assert(LinesEvenlySpaced());

// ---- Areas changed since the last present --------------------------------------------------------------------

// A handful of separate rectangles keeps a drop redraw and the seven thin scale lines from merging into one big
// copy; beyond that the nearest ones merge.
constexpr int MaxDirtyRects = 12;
struct DirtyAreas {
    std::array<QRect, MaxDirtyRects> Rects;
    int Count = 0;

    void Mark(const QRect& Area, const QRect& Bounds)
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
};
static DirtyAreas Dirty;

static QRect FieldRect()
{
    return BackBuffer.rect();
}

static void MarkDirty(const QRect& Area)
{
    Dirty.Mark(Area, FieldRect());
}

static void MarkAllDirty()
{
    Dirty.Count = 0;
    MarkDirty(FieldRect());
}

// ---- Drop geometry -------------------------------------------------------------------------------------------

// The pixels of one drop's ring set, relative to its centre, each with the ring that shows there last
// (0: the white fill of some ring).
struct StampPixel {
    std::int16_t Dx;
    std::int16_t Dy;
    std::int32_t Ring;
};
struct DropStamp {
    std::vector<StampPixel> Pixels;
    int Reach = 0;  // largest |Dx| or |Dy|
};

// Draws the rings exactly as the drop is defined (outermost first, white fill then a 3-pixel stroke, no
// antialiasing), centred on the middle of the centre pixel so the disc is symmetric about it. Factor draws the same
// rings enlarged, at the screen's own resolution.
static void PaintRings(QPainter& Painter, int Column, int Row, int PixelRadius, const std::vector<QRgb>& RingColours,
                       double Factor = 1.0)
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
static DropStamp BuildStamp(int PixelRadius, double Factor = 1.0)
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

static const DropStamp& StampFor(int PixelRadius)
{
    static std::vector<DropStamp> Stamps;
    static std::vector<bool> Built;
    if (static_cast<int>(Stamps.size()) <= PixelRadius) {
        Stamps.resize(PixelRadius + 1);
        Built.resize(PixelRadius + 1, false);
    }
    if (!Built[PixelRadius]) {
        Stamps[PixelRadius] = BuildStamp(PixelRadius);
        Built[PixelRadius] = true;
    }
    return Stamps[PixelRadius];
}

static QRgb Grey(std::int64_t Level)
{
    const int G = static_cast<int>(std::clamp<std::int64_t>(Level, 0, WhiteLevel));
    return qRgb(G, G, G);
}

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

static void SetPixel(int Column, int Row, QRgb Colour)
{
    // A drop far past the rim can carry any column or row, where the pixel's rectangle itself would overflow.
    if (Column < 0 || Row < 0 || Column >= BackBuffer.width() || Row >= BackBuffer.height()) {
        return;
    }
    FillChanged(BackBuffer, Dirty, QRect(Column, Row, 1, 1), Colour);
}

// Writes a stamp centred on (Column, Row) of Target with the colour of each ring (index 0 is the white fill),
// clipped to Target, and marks the box of the pixels whose value changed; false when all of it lies outside.
static bool ApplyStamp(QImage& Target, DirtyAreas& Areas, const DropStamp& Stamp, int Column, int Row,
                       const QRgb* Colours)
{
    const int W = Target.width(), H = Target.height();
    // Drops far past the rim can carry any row; test in 64 bits so the offsets below cannot overflow.
    if (std::int64_t(Column) + Stamp.Reach < 0 || std::int64_t(Column) - Stamp.Reach >= W ||
        std::int64_t(Row) + Stamp.Reach < 0 || std::int64_t(Row) - Stamp.Reach >= H) {
        return false;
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
    return true;
}

// The colour of each ring of one drop, index 0 the white of the fills. Small radii keep the table on the stack.
class RingColourTable {
public:
    explicit RingColourTable(int PixelRadius)
    {
        if (PixelRadius + 1 > static_cast<int>(FLocal.size())) {
            FHeap.resize(PixelRadius + 1);
            FColours = FHeap.data();
        }
    }
    RingColourTable(const RingColourTable&) = delete;
    RingColourTable& operator=(const RingColourTable&) = delete;
    QRgb* Data() { return FColours; }
    QRgb& operator[](int Ring) { return FColours[Ring]; }

private:
    std::array<QRgb, 16> FLocal;
    std::vector<QRgb> FHeap;
    QRgb* FColours = FLocal.data();
};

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

// The empty field: the part of the apparatus picture under the paint box, at BackBuffer's size.
static void CopyEmptyField(QImage& Target)
{
    CopyFromPicture(Target, ApparatusPicture(), -BackgroundOffsetX, -BackgroundOffsetY);
}

// ---- The enlarged screen ---------------------------------------------------------------------------------------

// With the layout enlarged, every drawing operation is repeated in a picture at the screen's own resolution, so the
// screen never scales a drawn pixel: a fractional factor draws the rings, lines and background anew at the enlarged
// size, a whole factor repeats each pixel as a square block. BackBuffer stays what it is at the layout's size.
struct EnlargedScreen {
    bool Active = false;
    double Factor = 1.0;
    QPoint FieldAt;    // the paint box's top-left in the window's layout
    QPoint Origin;     // the same, enlarged
    QPoint PictureAt;  // the apparatus picture's top-left, enlarged
    QImage Picture;    // the apparatus picture, enlarged
    QImage Back;       // BackBuffer, enlarged
    QImage Shown;      // Presented, enlarged
    DirtyAreas Dirty;
    std::vector<DropStamp> Stamps;
    std::vector<bool> Built;
};
static EnlargedScreen Zoom;

static int ZoomedColumn(int Column)
{
    return ZoomedEdge(Zoom.Factor, Zoom.FieldAt.x() + Column) - Zoom.Origin.x();
}

static int ZoomedRow(int Row)
{
    return ZoomedEdge(Zoom.Factor, Zoom.FieldAt.y() + Row) - Zoom.Origin.y();
}

// The screen pixel that holds the middle of field pixel (Column, Row): where its rings are centred.
static int ZoomedCentre(int LayoutOrigin, int Coordinate, int Enlarged)
{
    return static_cast<int>(std::floor((LayoutOrigin + Coordinate + 0.5) * Zoom.Factor)) - Enlarged;
}

static void CopyZoomedEmptyField(QImage& Target)
{
    CopyFromPicture(Target, Zoom.Picture, Zoom.Origin.x() - Zoom.PictureAt.x(), Zoom.Origin.y() - Zoom.PictureAt.y());
}

// A whole factor repeats each pixel of the layout-size stamp as a square block around the centre's block.
static DropStamp BlockStamp(const DropStamp& Small, int Factor)
{
    DropStamp Stamp;
    Stamp.Pixels.reserve(Small.Pixels.size() * Factor * Factor);
    const int Half = Factor / 2;
    for (const StampPixel& P : Small.Pixels) {
        for (int B = 0; B < Factor; ++B) {
            for (int A = 0; A < Factor; ++A) {
                const int Dx = P.Dx * Factor + A - Half, Dy = P.Dy * Factor + B - Half;
                Stamp.Pixels.push_back({static_cast<std::int16_t>(Dx), static_cast<std::int16_t>(Dy), P.Ring});
                Stamp.Reach = std::max({Stamp.Reach, std::abs(Dx), std::abs(Dy)});
            }
        }
    }
    return Stamp;
}

static const DropStamp& ZoomedStampFor(int PixelRadius)
{
    if (static_cast<int>(Zoom.Stamps.size()) <= PixelRadius) {
        Zoom.Stamps.resize(PixelRadius + 1);
        Zoom.Built.resize(PixelRadius + 1, false);
    }
    if (!Zoom.Built[PixelRadius]) {
        Zoom.Stamps[PixelRadius] = IsWholeZoom(Zoom.Factor)
                                       ? BlockStamp(StampFor(PixelRadius), static_cast<int>(Zoom.Factor))
                                       : BuildStamp(PixelRadius, Zoom.Factor);
        Zoom.Built[PixelRadius] = true;
    }
    return Zoom.Stamps[PixelRadius];
}

static void ApplyZoomedStamp(int PixelRadius, int Column, int Row, const QRgb* Colours)
{
    ApplyStamp(Zoom.Back, Zoom.Dirty, ZoomedStampFor(PixelRadius),
               ZoomedCentre(Zoom.FieldAt.x(), Column, Zoom.Origin.x()),
               ZoomedCentre(Zoom.FieldAt.y(), Row, Zoom.Origin.y()), Colours);
}

static void FillZoomed(const QRect& Area, QRgb Colour)
{
    FillChanged(Zoom.Back, Zoom.Dirty, Area, Colour);
}

static void SetZoomedPixel(int Column, int Row, QRgb Colour)
{
    if (Column < 0 || Row < 0 || Column >= BackBuffer.width() || Row >= BackBuffer.height()) {
        return;
    }
    FillZoomed(QRect(QPoint(ZoomedColumn(Column), ZoomedRow(Row)),
                     QPoint(ZoomedColumn(Column + 1) - 1, ZoomedRow(Row + 1) - 1)),
               Colour);
}

static void MarkAllZoomedDirty()
{
    Zoom.Dirty.Count = 0;
    Zoom.Dirty.Mark(Zoom.Back.rect(), Zoom.Back.rect());
}

static void PresentZoomed()
{
    if (Zoom.Shown.size() != Zoom.Back.size()) {
        Zoom.Shown = Zoom.Back.copy();
        MarkAllZoomedDirty();
    } else {
        CopyAreas(Zoom.Dirty, Zoom.Back, Zoom.Shown);
    }
    const DirtyAreas Copied = Zoom.Dirty;
    Zoom.Dirty.Count = 0;
    if (Screen) {
        for (int K = 0; K < Copied.Count; ++K) {
            Screen->FieldPresented(Copied.Rects[K]);
        }
    }
}

// The plates in the apparatus picture. Their black covers lie exactly on them; filtered, a plate's edge would bleed
// a pixel past its cover, so the plates and the pixels round them are repeated in blocks as the layout rounds them.
constexpr QRect PictureAreasOfPlates[] = {{21, 22, 484, 19}, {21, 600, 484, 18}};

static void SharpenPlates(QImage& Enlarged, const QImage& Picture, double Factor, QPoint PictureAt)
{
    const int Left = ZoomedEdge(Factor, PictureAt.x()), Top = ZoomedEdge(Factor, PictureAt.y());
    for (const QRect& Plate : PictureAreasOfPlates) {
        const QRect Around = Plate.adjusted(-2, -2, 2, 2) & Picture.rect();
        for (int Y = Around.top(); Y <= Around.bottom(); ++Y) {
            const int Y0 = ZoomedEdge(Factor, PictureAt.y() + Y) - Top;
            const int Y1 = ZoomedEdge(Factor, PictureAt.y() + Y + 1) - Top;
            for (int X = Around.left(); X <= Around.right(); ++X) {
                const int X0 = ZoomedEdge(Factor, PictureAt.x() + X) - Left;
                const int X1 = ZoomedEdge(Factor, PictureAt.x() + X + 1) - Left;
                const QRgb Colour = Picture.pixel(X, Y);
                for (int V = Y0; V < Y1; ++V) {
                    QRgb* Line = reinterpret_cast<QRgb*>(Enlarged.scanLine(V));
                    std::fill(Line + X0, Line + X1, Colour);
                }
            }
        }
    }
}

void SetFieldZoom(double Factor, QPoint PictureAt, QPoint FieldAt)
{
    Zoom = EnlargedScreen();
    if (Factor == 1.0) {
        return;
    }
    Zoom.Active = true;
    Zoom.Factor = Factor;
    Zoom.FieldAt = FieldAt;
    Zoom.Origin = QPoint(ZoomedEdge(Factor, FieldAt.x()), ZoomedEdge(Factor, FieldAt.y()));
    Zoom.PictureAt = QPoint(ZoomedEdge(Factor, PictureAt.x()), ZoomedEdge(Factor, PictureAt.y()));
    const QImage& Picture = ApparatusPicture();
    const QSize Size(ZoomedEdge(Factor, PictureAt.x() + Picture.width()) - Zoom.PictureAt.x(),
                     ZoomedEdge(Factor, PictureAt.y() + Picture.height()) - Zoom.PictureAt.y());
    Zoom.Picture = Picture
                       .scaled(Size, Qt::IgnoreAspectRatio,
                               IsWholeZoom(Factor) ? Qt::FastTransformation : Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    if (!IsWholeZoom(Factor)) {
        SharpenPlates(Zoom.Picture, Picture, Factor, PictureAt);
    }
}

const QImage& ScreenApparatusPicture()
{
    return Zoom.Active ? Zoom.Picture : ApparatusPicture();
}

// ---- Operations ----------------------------------------------------------------------------------------------

const QImage& ApparatusPicture()
{
    static const QImage Picture = [] {
        // Wraps the built-in pixels without a copy; nothing ever paints into this picture.
        const EmbeddedPixels& Pixels = ApparatusPixels;
        return QImage(Pixels.Data, Pixels.Width, Pixels.Height, Pixels.BytesPerLine, QImage::Format_RGB32);
    }();
    return Picture;
}

void CreateBackBuffer(int Width, int Height)
{
    if (BackBuffer.width() != Width || BackBuffer.height() != Height || BackBuffer.format() != QImage::Format_RGB32) {
        BackBuffer = QImage(Width, Height, QImage::Format_RGB32);
    }
    BackBuffer.fill(qRgb(255, 255, 255));
    Presented = QImage(Width, Height, QImage::Format_RGB32);
    Presented.fill(qRgb(255, 255, 255));
    CopyEmptyField(Presented);
    MarkAllDirty();
    if (Zoom.Active) {
        Zoom.Back = QImage(ZoomedColumn(Width), ZoomedRow(Height), QImage::Format_RGB32);
        Zoom.Back.fill(qRgb(255, 255, 255));
        Zoom.Shown = QImage(Zoom.Back.size(), QImage::Format_RGB32);
        CopyZoomedEmptyField(Zoom.Shown);
        MarkAllZoomedDirty();
    }
}

void ResetBackground()
{
    CopyEmptyField(BackBuffer);
    MarkAllDirty();
    if (Zoom.Active) {
        CopyZoomedEmptyField(Zoom.Back);
        MarkAllZoomedDirty();
    }
}

void DrawDrop(std::int32_t Column, std::int32_t Row, std::int32_t PixelRadius, double CentreDistance)
{
    if (PixelRadius < 1) {
        return;
    }
    const DropStamp& Stamp = StampFor(PixelRadius);
    const std::int64_t RingStep = Round(static_cast<Extended>(GreySpan) / PixelRadius);
    const Extended Distance = CentreDistance;
    const bool Fading = Distance > FadeStart;
    RingColourTable Colours(PixelRadius);
    Colours[0] = qRgb(255, 255, 255);
    for (int I = 1; I <= PixelRadius; ++I) {
        const std::int64_t Base = GreyBase - I * RingStep;
        std::int64_t Level = Base;
        if (Fading) {
            Level = Base + Round(static_cast<Extended>(WhiteLevel - Base) / FadeWidth * PixelsPerMetre *
                                 (Distance - FadeStart));
        }
        Colours[I] = Grey(Level);
    }
    if (ApplyStamp(BackBuffer, Dirty, Stamp, Column, Row, Colours.Data()) && Zoom.Active) {
        ApplyZoomedStamp(PixelRadius, Column, Row, Colours.Data());
    }
    SetPixel(Column, Row, Colours[1]);
}

void EraseDrop(std::int32_t Column, std::int32_t Row, std::int32_t PixelRadius)
{
    const QRgb Gray = FieldGray | 0xFF000000u;
    if (PixelRadius >= 1) {
        const DropStamp& Stamp = StampFor(PixelRadius);
        RingColourTable Colours(PixelRadius);
        // The white fills are painted over too, exactly as the rings are.
        std::fill(Colours.Data(), Colours.Data() + PixelRadius + 1, Gray);
        if (ApplyStamp(BackBuffer, Dirty, Stamp, Column, Row, Colours.Data()) && Zoom.Active) {
            ApplyZoomedStamp(PixelRadius, Column, Row, Colours.Data());
        }
    }
    SetPixel(Column, Row, Gray);
    if (Zoom.Active) {
        SetZoomedPixel(Column, Row, Gray);
    }
}

void DrawScaleLines(bool Show)
{
    const QRgb Colour = Show ? qRgb(0, 0, 0) : QRgb(FieldGray | 0xFF000000u);
    for (const ScaleLine& Line : ScaleLines) {
        const QRect R = QRect(QPoint(Line.StartColumn, Line.Row), QPoint(Line.EndColumn - 1, Line.Row)) & FieldRect();
        if (R.isEmpty()) {
            continue;
        }
        // The lines are drawn again whenever a drop moves; only pixels a drop erased are handed to the screen.
        FillChanged(BackBuffer, Dirty, R, Colour);
        if (Zoom.Active) {
            // Every line equally thick, at the place its layout row begins.
            const int Left = ZoomedColumn(R.left());
            FillZoomed(
                QRect(Left, ZoomedRow(R.top()), ZoomedColumn(R.right() + 1) - Left, ZoomedLineWidth(Zoom.Factor)),
                Colour);
        }
    }
    PresentField();
}

void PresentField()
{
    if (BackBuffer.isNull()) {
        return;
    }
    if (Presented.size() != BackBuffer.size()) {
        Presented = BackBuffer.copy();
        Dirty.Count = 0;
        if (Zoom.Active) {
            PresentZoomed();
        } else if (Screen) {
            Screen->FieldPresented(Presented.rect());
        }
        return;
    }
    CopyAreas(Dirty, BackBuffer, Presented);
    const DirtyAreas Copied = Dirty;
    Dirty.Count = 0;
    if (Zoom.Active) {
        PresentZoomed();
        return;
    }
    if (Screen) {
        for (int K = 0; K < Copied.Count; ++K) {
            Screen->FieldPresented(Copied.Rects[K]);
        }
    }
}

void SetFieldScreen(FieldScreen* NewScreen)
{
    Screen = NewScreen;
}

const QImage& PresentedField()
{
    if (Presented.isNull()) {
        Presented = QImage(FieldSize, FieldSize, QImage::Format_RGB32);
        Presented.fill(qRgb(255, 255, 255));
        CopyEmptyField(Presented);
    }
    return Presented;
}

const QImage& ScreenField()
{
    if (!Zoom.Active) {
        return PresentedField();
    }
    if (Zoom.Shown.isNull()) {
        Zoom.Shown = QImage(ZoomedColumn(FieldSize), ZoomedRow(FieldSize), QImage::Format_RGB32);
        CopyZoomedEmptyField(Zoom.Shown);
    }
    return Zoom.Shown;
}

void ShowEmptyField()
{
    PresentedField();
    CopyEmptyField(Presented);
    MarkAllDirty();
    if (Zoom.Active) {
        ScreenField();
        CopyZoomedEmptyField(Zoom.Shown);
        MarkAllZoomedDirty();
    }
    if (Screen) {
        Screen->FieldPresented(ScreenField().rect());
    }
}
