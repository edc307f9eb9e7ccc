// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldView.h"

#include "Assets.h"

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
    int EndColumn; // not drawn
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
    const QRect r = Area & FieldRect();
    if (r.isEmpty())
        return;
    for (int k = 0; k < DirtyCount; ++k) {
        if (DirtyRects[k].adjusted(-1, -1, 1, 1).intersects(r)) {
            DirtyRects[k] |= r;
            return;
        }
    }
    if (DirtyCount < MaxDirtyRects) {
        DirtyRects[DirtyCount++] = r;
        return;
    }
    int best = 0;
    qint64 bestGrowth = -1;
    for (int k = 0; k < DirtyCount; ++k) {
        const QRect u = DirtyRects[k] | r;
        const qint64 growth = qint64(u.width()) * u.height() - qint64(DirtyRects[k].width()) * DirtyRects[k].height();
        if (bestGrowth < 0 || growth < bestGrowth) {
            bestGrowth = growth;
            best = k;
        }
    }
    DirtyRects[best] |= r;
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
    int Reach = 0; // largest |Dx| or |Dy|
};

// Draws the rings exactly as the drop is defined (outermost first, white fill then a 3-pixel stroke, no
// antialiasing), centred on the middle of the centre pixel so the disc is symmetric about it.
static void PaintRings(QPainter& Painter, int Column, int Row, int PixelRadius, const std::vector<QRgb>& RingColours)
{
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setBrush(QColor(255, 255, 255));
    for (int i = PixelRadius; i >= 1; --i) {
        QPen pen(QColor::fromRgb(RingColours[i]));
        pen.setWidth(RingPenWidth);
        Painter.setPen(pen);
        Painter.drawEllipse(QRectF(Column - i + 0.5, Row - i + 0.5, 2.0 * i, 2.0 * i));
    }
}

// Rasterising ten 3-pixel ellipses costs tens of microseconds; the ring geometry depends only on the radius, so
// it is rasterised once per radius by the same painter calls and then stamped.
static DropStamp BuildStamp(int PixelRadius)
{
    const int margin = 4;
    const int size = 2 * (PixelRadius + margin) + 1;
    const int centre = PixelRadius + margin;
    QImage scratch(size, size, QImage::Format_RGB32);
    const QRgb untouched = qRgb(0, 0, 77);
    const QRgb whiteFill = qRgb(255, 255, 255);
    scratch.fill(untouched);
    // Ring i is coded in red and green; a fill shows as white; blue stays 0 on every stroke.
    std::vector<QRgb> codes(PixelRadius + 1);
    for (int i = 1; i <= PixelRadius; ++i)
        codes[i] = qRgb(i & 0xFF, (i >> 8) & 0xFF, 0);
    {
        QPainter painter(&scratch);
        PaintRings(painter, centre, centre, PixelRadius, codes);
    }
    DropStamp stamp;
    for (int y = 0; y < size; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            const QRgb c = line[x] | 0xFF000000u;
            if (c == (untouched | 0xFF000000u))
                continue;
            int ring = 0;
            if (c != (whiteFill | 0xFF000000u))
                ring = qRed(c) | (qGreen(c) << 8);
            if (x == centre && y == centre)
                ring = 1;
            stamp.Pixels.push_back({static_cast<std::int16_t>(x - centre), static_cast<std::int16_t>(y - centre), ring});
            stamp.Reach = std::max({stamp.Reach, std::abs(x - centre), std::abs(y - centre)});
        }
    }
    return stamp;
}

static const DropStamp& StampFor(int PixelRadius)
{
    static std::vector<DropStamp> stamps;
    static std::vector<bool> built;
    if (static_cast<int>(stamps.size()) <= PixelRadius) {
        stamps.resize(PixelRadius + 1);
        built.resize(PixelRadius + 1, false);
    }
    if (!built[PixelRadius]) {
        stamps[PixelRadius] = BuildStamp(PixelRadius);
        built[PixelRadius] = true;
    }
    return stamps[PixelRadius];
}

static QRgb Grey(std::int64_t Level)
{
    const int g = static_cast<int>(std::clamp<std::int64_t>(Level, 0, WhiteLevel));
    return qRgb(g, g, g);
}

static void SetPixel(int Column, int Row, QRgb Colour)
{
    if (Column < 0 || Row < 0 || Column >= BackBuffer.width() || Row >= BackBuffer.height())
        return;
    reinterpret_cast<QRgb*>(BackBuffer.scanLine(Row))[Column] = Colour;
    MarkDirty(QRect(Column, Row, 1, 1));
}

// Writes a stamp with the colour of each ring (index 0 is the white fill), clipped to BackBuffer.
static void ApplyStamp(const DropStamp& Stamp, int Column, int Row, const QRgb* Colours)
{
    const int w = BackBuffer.width(), h = BackBuffer.height();
    // Drops far past the rim can carry any row; test in 64 bits so the offsets below cannot overflow.
    if (std::int64_t(Column) + Stamp.Reach < 0 || std::int64_t(Column) - Stamp.Reach >= w ||
        std::int64_t(Row) + Stamp.Reach < 0 || std::int64_t(Row) - Stamp.Reach >= h)
        return;
    const QRect bounds(Column - Stamp.Reach, Row - Stamp.Reach, 2 * Stamp.Reach + 1, 2 * Stamp.Reach + 1);
    uchar* bits = BackBuffer.bits();
    const qsizetype stride = BackBuffer.bytesPerLine();
    const bool inside = FieldRect().contains(bounds);
    for (const StampPixel& p : Stamp.Pixels) {
        const int x = Column + p.Dx, y = Row + p.Dy;
        if (!inside && (x < 0 || y < 0 || x >= w || y >= h))
            continue;
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = Colours[p.Ring];
    }
    MarkDirty(bounds);
}

// The colour of each ring of one drop, index 0 the white of the fills. Small radii keep the table on the stack.
class RingColours {
public:
    explicit RingColours(int PixelRadius)
    {
        if (PixelRadius + 1 > static_cast<int>(FLocal.size())) {
            FHeap.resize(PixelRadius + 1);
            FColours = FHeap.data();
        }
    }
    RingColours(const RingColours&) = delete;
    RingColours& operator=(const RingColours&) = delete;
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
    const QImage& picture = ApparatusPicture();
    const int left = -BackgroundOffsetX, top = -BackgroundOffsetY;
    const int columns = std::min(Target.width(), picture.width() - left);
    for (int y = 0; y < Target.height() && y + top < picture.height(); ++y)
        std::memcpy(Target.scanLine(y), picture.constScanLine(y + top) + left * sizeof(QRgb),
                    static_cast<size_t>(columns) * sizeof(QRgb));
}

const QImage& ApparatusPicture()
{
    static const QImage picture = [] {
        InitAssets();
        return QImage(QString::fromLatin1(ApparatusResource)).convertToFormat(QImage::Format_RGB32);
    }();
    return picture;
}

void CreateBackBuffer(int Width, int Height)
{
    if (BackBuffer.width() != Width || BackBuffer.height() != Height || BackBuffer.format() != QImage::Format_RGB32)
        BackBuffer = QImage(Width, Height, QImage::Format_RGB32);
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
    if (PixelRadius < 1)
        return;
    const DropStamp& stamp = StampFor(PixelRadius);
    const std::int64_t ringStep = Round(static_cast<Extended>(GreySpan) / PixelRadius);
    const Extended distance = CentreDistance;
    const bool fading = distance > FadeStart;
    RingColours colours(PixelRadius);
    colours[0] = qRgb(255, 255, 255);
    for (int i = 1; i <= PixelRadius; ++i) {
        const std::int64_t base = GreyBase - i * ringStep;
        std::int64_t level = base;
        if (fading)
            level = base + Round(static_cast<Extended>(WhiteLevel - base) / FadeWidth * PixelsPerMetre *
                                 (distance - FadeStart));
        colours[i] = Grey(level);
    }
    ApplyStamp(stamp, Column, Row, colours.Data());
    SetPixel(Column, Row, colours[1]);
}

void EraseDrop(std::int32_t Column, std::int32_t Row, std::int32_t PixelRadius)
{
    if (PixelRadius >= 1) {
        const DropStamp& stamp = StampFor(PixelRadius);
        RingColours colours(PixelRadius);
        // The white fills are painted over too, exactly as the rings are.
        std::fill(colours.Data(), colours.Data() + PixelRadius + 1, QRgb(FieldGray | 0xFF000000u));
        ApplyStamp(stamp, Column, Row, colours.Data());
    }
    SetPixel(Column, Row, FieldGray | 0xFF000000u);
}

void DrawScaleLines(bool Show)
{
    const QRgb colour = Show ? qRgb(0, 0, 0) : QRgb(FieldGray | 0xFF000000u);
    for (const ScaleLine& line : ScaleLines) {
        const QRect r = QRect(QPoint(line.StartColumn, line.Row), QPoint(line.EndColumn - 1, line.Row)) & FieldRect();
        if (r.isEmpty())
            continue;
        QRgb* row = reinterpret_cast<QRgb*>(BackBuffer.scanLine(r.top()));
        std::fill(row + r.left(), row + r.right() + 1, colour);
        MarkDirty(r);
    }
    PresentField();
}

void PresentField()
{
    if (BackBuffer.isNull())
        return;
    if (Presented.size() != BackBuffer.size()) {
        Presented = BackBuffer.copy();
        DirtyCount = 0;
        if (Screen)
            Screen->FieldPresented(Presented.rect());
        return;
    }
    for (int k = 0; k < DirtyCount; ++k) {
        const QRect& r = DirtyRects[k];
        const size_t bytes = static_cast<size_t>(r.width()) * sizeof(QRgb);
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(Presented.scanLine(y) + r.left() * sizeof(QRgb),
                        BackBuffer.constScanLine(y) + r.left() * sizeof(QRgb), bytes);
    }
    const int count = DirtyCount;
    DirtyCount = 0;
    if (Screen)
        for (int k = 0; k < count; ++k)
            Screen->FieldPresented(DirtyRects[k]);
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
    if (Screen)
        Screen->FieldPresented(Presented.rect());
}
