// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture of the field of view at one scale: the picture drawn so far and the one last handed to the screen. The
// drawing operations (FieldView.cpp) say what they draw in the field's own pixels once and hand it to every picture;
// a picture only knows where a field pixel, a drop's middle or a scale line lands at its scale. QtGui only.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <vector>

class FieldScreen;

// Areas changed since the last present. A handful of separate rectangles keeps a drop redraw and the seven thin scale
// lines from merging into one big copy; beyond that the nearest ones merge.
constexpr int MaxDirtyRects = 12;
struct DirtyAreas {
    std::array<QRect, MaxDirtyRects> Rects;
    int Count = 0;

    void Mark(const QRect& Area, const QRect& Bounds);
};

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

// The rings of a drop drawn at Factor times the field's size, at the screen's own resolution.
DropStamp BuildStamp(int PixelRadius, double Factor);
// The same at the field's own size, made once per radius.
const DropStamp& LayoutStamp(int PixelRadius);

class FieldPicture {
public:
    virtual ~FieldPicture() = default;
    FieldPicture() = default;
    FieldPicture(const FieldPicture&) = delete;
    FieldPicture& operator=(const FieldPicture&) = delete;

    // Made for a field of Width x Height pixels: the drawn picture white, the shown one the empty field, all of it
    // to be handed over.
    void Create(int Width, int Height);
    // The drawn picture becomes the empty field: the part of the apparatus picture under the paint box.
    void DrawEmptyField();
    // A drop's rings centred on field pixel (Column, Row), each in its colour (index 0 the white of the fills);
    // nothing when no ring reaches the field.
    void DrawStamp(int PixelRadius, int Column, int Row, const QRgb* Colours);
    // Field pixel (Column, Row); nothing outside the field.
    void DrawPixel(int Column, int Row, QRgb Colour);
    // A scale line over Line, one row of field pixels inside the field.
    void DrawLine(const QRect& Line, QRgb Colour);
    // The shown picture becomes the drawn one; Screen, when given, is told each area that changed.
    void Present(FieldScreen* Screen);
    // The picture last handed over, the empty field until the first present.
    const QImage& Shown();
    // The shown picture becomes the empty field at once; the next present hands over the whole drawn picture.
    void ShowEmptyField();
    // The apparatus picture at this scale.
    virtual const QImage& Apparatus() const = 0;

protected:
    // Where the field lies at this scale: its size for a field of Layout pixels, where field pixel (Column, Row) and
    // the scale line over Line lie, the pixel that holds a drop's middle, and the field's top-left in Apparatus.
    virtual QSize SizeOf(QSize Layout) const = 0;
    virtual QRect PixelArea(int Column, int Row) const = 0;
    virtual QRect LineArea(const QRect& Line) const = 0;
    virtual QPoint DropCentre(int Column, int Row) const = 0;
    virtual QPoint FieldInApparatus() const = 0;
    // A drop's rings at this scale.
    virtual const DropStamp& Stamp(int PixelRadius) = 0;
    // The picture drawn into.
    virtual QImage& Drawn() = 0;

private:
    void CopyEmptyField(QImage& Target) const;
    void MarkAllChanged();

    QSize FLayout;
    QImage FShown;
    DirtyAreas FChanged;
};

// The field at its own size, pixel for pixel as the experiment draws it; drawn into BackBuffer.
class LayoutFieldPicture final : public FieldPicture {
public:
    const QImage& Apparatus() const override;

protected:
    QSize SizeOf(QSize Layout) const override;
    QRect PixelArea(int Column, int Row) const override;
    QRect LineArea(const QRect& Line) const override;
    QPoint DropCentre(int Column, int Row) const override;
    QPoint FieldInApparatus() const override;
    const DropStamp& Stamp(int PixelRadius) override;
    QImage& Drawn() override;
};

// The field enlarged by Factor at the screen's own resolution, so the screen never scales a drawn pixel: a fractional
// factor draws the rings, lines and background anew at the enlarged size, a whole factor repeats each field pixel as
// a square block. PictureAt and FieldAt are the apparatus picture's and the paint box's top-left corners in the
// window's layout; every edge is enlarged as the layout's are.
class EnlargedFieldPicture final : public FieldPicture {
public:
    EnlargedFieldPicture(double Factor, QPoint PictureAt, QPoint FieldAt);
    const QImage& Apparatus() const override;

protected:
    QSize SizeOf(QSize Layout) const override;
    QRect PixelArea(int Column, int Row) const override;
    QRect LineArea(const QRect& Line) const override;
    QPoint DropCentre(int Column, int Row) const override;
    QPoint FieldInApparatus() const override;
    const DropStamp& Stamp(int PixelRadius) override;
    QImage& Drawn() override;

private:
    int Column(int FieldColumn) const;
    int Row(int FieldRow) const;

    double FFactor;
    QPoint FFieldAt;    // the paint box's top-left in the window's layout
    QPoint FOrigin;     // the same, enlarged
    QPoint FPictureAt;  // the apparatus picture's top-left, enlarged
    QImage FApparatus;
    QImage FDrawn;
    std::vector<DropStamp> FStamps;
    std::vector<bool> FBuilt;
};
