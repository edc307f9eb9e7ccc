// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldView.h"

#include "EmbeddedPixels.h"
#include "FieldPicture.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

QImage BackBuffer;

static FieldScreen* Screen = nullptr;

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

// ---- The pictures drawn --------------------------------------------------------------------------------------

// The field at its own size always; with the layout enlarged, the field at the screen's resolution too, so the screen
// never scales a drawn pixel. The last one is what the screen shows. Each keeps what the screen was handed apart from
// what is drawn, so that drawing never forces a deep copy of a shared picture, and a repaint between two presents
// shows the last presented state.
static LayoutFieldPicture AtLayoutSize;
static std::unique_ptr<EnlargedFieldPicture> Enlarged;
static std::vector<FieldPicture*> Pictures = {&AtLayoutSize};

static FieldPicture& OnScreen()
{
    return *Pictures.back();
}

void SetFieldZoom(double Factor, QPoint PictureAt, QPoint FieldAt)
{
    Pictures = {&AtLayoutSize};
    Enlarged.reset();
    if (Factor == 1.0) {
        return;
    }
    Enlarged = std::make_unique<EnlargedFieldPicture>(Factor, PictureAt, FieldAt);
    Pictures.push_back(Enlarged.get());
}

void FollowFieldZoom(double Factor, QPoint PictureAt, QPoint FieldAt, const std::function<void()>& DrawAgain)
{
    SetFieldZoom(Factor, PictureAt, FieldAt);
    if (BackBuffer.isNull()) {
        return;
    }
    if (Enlarged) {
        Enlarged->Create(BackBuffer.width(), BackBuffer.height());
        Enlarged->DrawEmptyField();
        Pictures = {Enlarged.get()};
        DrawAgain();
        Pictures = {&AtLayoutSize, Enlarged.get()};
        Enlarged->Present(nullptr);
    }
    if (Screen) {
        Screen->FieldPresented(ScreenField().rect());
    }
}

const QImage& ScreenApparatusPicture()
{
    return OnScreen().Apparatus();
}

static QRect FieldRect()
{
    return BackBuffer.rect();
}

static QRgb Grey(std::int64_t Level)
{
    const int G = static_cast<int>(std::clamp<std::int64_t>(Level, 0, WhiteLevel));
    return qRgb(G, G, G);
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
    for (FieldPicture* Picture : Pictures) {
        Picture->Create(Width, Height);
    }
}

void ResetBackground()
{
    for (FieldPicture* Picture : Pictures) {
        Picture->DrawEmptyField();
    }
}

void DrawDrop(std::int32_t Column, std::int32_t Row, std::int32_t PixelRadius, double CentreDistance)
{
    if (PixelRadius < 1) {
        return;
    }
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
    // The stamp puts the centre pixel in the innermost ring's colour.
    for (FieldPicture* Picture : Pictures) {
        Picture->DrawStamp(PixelRadius, Column, Row, Colours.Data());
    }
}

void EraseDrop(std::int32_t Column, std::int32_t Row, std::int32_t PixelRadius)
{
    const QRgb Gray = FieldGray | 0xFF000000u;
    if (PixelRadius >= 1) {
        RingColourTable Colours(PixelRadius);
        // The white fills are painted over too, exactly as the rings are.
        std::fill(Colours.Data(), Colours.Data() + PixelRadius + 1, Gray);
        for (FieldPicture* Picture : Pictures) {
            Picture->DrawStamp(PixelRadius, Column, Row, Colours.Data());
        }
    }
    for (FieldPicture* Picture : Pictures) {
        Picture->DrawPixel(Column, Row, Gray);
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
        for (FieldPicture* Picture : Pictures) {
            Picture->DrawLine(R, Colour);
        }
    }
    PresentField();
}

void PresentField()
{
    if (BackBuffer.isNull()) {
        return;
    }
    for (FieldPicture* Picture : Pictures) {
        Picture->Present(Picture == &OnScreen() ? Screen : nullptr);
    }
}

void SetFieldScreen(FieldScreen* NewScreen)
{
    Screen = NewScreen;
}

const QImage& PresentedField()
{
    return AtLayoutSize.Shown();
}

const QImage& ScreenField()
{
    return OnScreen().Shown();
}

void ShowEmptyField()
{
    for (FieldPicture* Picture : Pictures) {
        Picture->ShowEmptyField();
    }
    if (Screen) {
        Screen->FieldPresented(ScreenField().rect());
    }
}
