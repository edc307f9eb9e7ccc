// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldView.h"

#include "EmbeddedPixels.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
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
constexpr int FadeWidth = 11;

struct ScaleLine {
    int Row;
    int StartColumn;
    int EndColumn;  // not drawn
};
constexpr std::array<ScaleLine, 7> ScaleLines = {{
    {70, 100, 340},
    {120, 75, 365},
    {170, 55, 385},
    {220, 40, 400},
    {270, 55, 385},
    {320, 75, 365},
    {370, 100, 340},
}};

// ---- Areas changed since the last present --------------------------------------------------------------------

// A handful of separate rectangles keeps a drop redraw and the seven thin scale lines from merging into one big
// copy; beyond that the nearest ones merge.
constexpr int MaxDirtyRects = 12;
static std::array<QRect, MaxDirtyRects> DirtyRects;
static int DirtyCount = 0;

static QRect FieldRect()
{
    return BackBuffer.rect();
}

static void MarkDirty(const QRect& Area)
{
    const QRect R = Area & FieldRect();
    if (R.isEmpty()) {
        return;
    }
    for (int K = 0; K < DirtyCount; ++K) {
        if (DirtyRects[K].adjusted(-1, -1, 1, 1).intersects(R)) {
            DirtyRects[K] |= R;
            return;
        }
    }
    if (DirtyCount < MaxDirtyRects) {
        DirtyRects[DirtyCount++] = R;
        return;
    }
    int Best = 0;
    qint64 BestGrowth = -1;
    for (int K = 0; K < DirtyCount; ++K) {
        const QRect U = DirtyRects[K] | R;
        const qint64 Growth = qint64(U.width()) * U.height() - qint64(DirtyRects[K].width()) * DirtyRects[K].height();
        if (BestGrowth < 0 || Growth < BestGrowth) {
            BestGrowth = Growth;
            Best = K;
        }
    }
    DirtyRects[Best] |= R;
}

static void MarkAllDirty()
{
    DirtyCount = 0;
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
// antialiasing), centred on the middle of the centre pixel so the disc is symmetric about it.
static void PaintRings(QPainter& Painter, int Column, int Row, int PixelRadius, const std::vector<QRgb>& RingColours)
{
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setBrush(QColor(255, 255, 255));
    for (int I = PixelRadius; I >= 1; --I) {
        QPen Pen(QColor::fromRgb(RingColours[I]));
        Pen.setWidth(RingPenWidth);
        Painter.setPen(Pen);
        Painter.drawEllipse(QRectF(Column - I + 0.5, Row - I + 0.5, 2.0 * I, 2.0 * I));
    }
}

// Rasterising ten 3-pixel ellipses costs tens of microseconds; the ring geometry depends only on the radius, so
// it is rasterised once per radius by the same painter calls and then stamped.
static DropStamp BuildStamp(int PixelRadius)
{
    const int Margin = 4;
    const int Size = 2 * (PixelRadius + Margin) + 1;
    const int Centre = PixelRadius + Margin;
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
        PaintRings(Painter, Centre, Centre, PixelRadius, Codes);
    }
    DropStamp Stamp;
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
            if (X == Centre && Y == Centre) {
                Ring = 1;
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

static void SetPixel(int Column, int Row, QRgb Colour)
{
    if (Column < 0 || Row < 0 || Column >= BackBuffer.width() || Row >= BackBuffer.height()) {
        return;
    }
    reinterpret_cast<QRgb*>(BackBuffer.scanLine(Row))[Column] = Colour;
    MarkDirty(QRect(Column, Row, 1, 1));
}

// Writes a stamp with the colour of each ring (index 0 is the white fill), clipped to BackBuffer.
static void ApplyStamp(const DropStamp& Stamp, int Column, int Row, const QRgb* Colours)
{
    const int W = BackBuffer.width(), H = BackBuffer.height();
    // Drops far past the rim can carry any row; test in 64 bits so the offsets below cannot overflow.
    if (std::int64_t(Column) + Stamp.Reach < 0 || std::int64_t(Column) - Stamp.Reach >= W ||
        std::int64_t(Row) + Stamp.Reach < 0 || std::int64_t(Row) - Stamp.Reach >= H) {
        return;
    }
    const QRect Bounds(Column - Stamp.Reach, Row - Stamp.Reach, 2 * Stamp.Reach + 1, 2 * Stamp.Reach + 1);
    uchar* Bits = BackBuffer.bits();
    const qsizetype Stride = BackBuffer.bytesPerLine();
    const bool Inside = FieldRect().contains(Bounds);
    for (const StampPixel& P : Stamp.Pixels) {
        const int X = Column + P.Dx, Y = Row + P.Dy;
        if (!Inside && (X < 0 || Y < 0 || X >= W || Y >= H)) {
            continue;
        }
        reinterpret_cast<QRgb*>(Bits + Y * Stride)[X] = Colours[P.Ring];
    }
    MarkDirty(Bounds);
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

// ---- Operations ----------------------------------------------------------------------------------------------

// The empty field: the part of the apparatus picture under the paint box, at BackBuffer's size.
static void CopyEmptyField(QImage& Target)
{
    const QImage& Picture = ApparatusPicture();
    const int Left = -BackgroundOffsetX, Top = -BackgroundOffsetY;
    const int Columns = std::min(Target.width(), Picture.width() - Left);
    for (int Y = 0; Y < Target.height() && Y + Top < Picture.height(); ++Y) {
        std::memcpy(Target.scanLine(Y), Picture.constScanLine(Y + Top) + Left * sizeof(QRgb),
                    static_cast<size_t>(Columns) * sizeof(QRgb));
    }
}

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
}

void ResetBackground()
{
    CopyEmptyField(BackBuffer);
    MarkAllDirty();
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
    ApplyStamp(Stamp, Column, Row, Colours.Data());
    SetPixel(Column, Row, Colours[1]);
}

void EraseDrop(std::int32_t Column, std::int32_t Row, std::int32_t PixelRadius)
{
    if (PixelRadius >= 1) {
        const DropStamp& Stamp = StampFor(PixelRadius);
        RingColourTable Colours(PixelRadius);
        // The white fills are painted over too, exactly as the rings are.
        std::fill(Colours.Data(), Colours.Data() + PixelRadius + 1, QRgb(FieldGray | 0xFF000000u));
        ApplyStamp(Stamp, Column, Row, Colours.Data());
    }
    SetPixel(Column, Row, FieldGray | 0xFF000000u);
}

void DrawScaleLines(bool Show)
{
    const QRgb Colour = Show ? qRgb(0, 0, 0) : QRgb(FieldGray | 0xFF000000u);
    for (const ScaleLine& Line : ScaleLines) {
        const QRect R = QRect(QPoint(Line.StartColumn, Line.Row), QPoint(Line.EndColumn - 1, Line.Row)) & FieldRect();
        if (R.isEmpty()) {
            continue;
        }
        QRgb* Row = reinterpret_cast<QRgb*>(BackBuffer.scanLine(R.top()));
        std::fill(Row + R.left(), Row + R.right() + 1, Colour);
        MarkDirty(R);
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
        DirtyCount = 0;
        if (Screen) {
            Screen->FieldPresented(Presented.rect());
        }
        return;
    }
    for (int K = 0; K < DirtyCount; ++K) {
        const QRect& R = DirtyRects[K];
        const size_t Bytes = static_cast<size_t>(R.width()) * sizeof(QRgb);
        for (int Y = R.top(); Y <= R.bottom(); ++Y) {
            std::memcpy(Presented.scanLine(Y) + R.left() * sizeof(QRgb),
                        BackBuffer.constScanLine(Y) + R.left() * sizeof(QRgb), Bytes);
        }
    }
    const int Count = DirtyCount;
    DirtyCount = 0;
    if (Screen) {
        for (int K = 0; K < Count; ++K) {
            Screen->FieldPresented(DirtyRects[K]);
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

void ShowEmptyField()
{
    PresentedField();
    CopyEmptyField(Presented);
    MarkAllDirty();
    if (Screen) {
        Screen->FieldPresented(Presented.rect());
    }
}
