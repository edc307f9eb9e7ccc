// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldPicture.h"

#include "FieldView.h"
#include "LayoutZoom.h"

#include <algorithm>
#include <cmath>

// A whole factor repeats each pixel of the layout-size stamp as a square block around the centre's block.
static DropStamp BlockStamp(const DropStamp& Small, int Factor)
{
    DropStamp Stamp;
    Stamp.Pixels.reserve(Small.Pixels.size() * Factor * Factor);
    // The offsets run from -Half, so the centre's block matches the square PixelArea gives that
    // field pixel: at factor 2 DropCentre picks the second pixel and the block spans -1 to 0, at
    // factor 3 it picks the middle one and the block spans -1 to 1.
    const int Half = Factor / 2;
    for (const StampPixel& P : Small.Pixels) {
        for (int B = 0; B < Factor; ++B) {
            for (int A = 0; A < Factor; ++A) {
                const int Dx = P.Dx * Factor + A - Half, Dy = P.Dy * Factor + B - Half;
                Stamp.Pixels.push_back({static_cast<std::int16_t>(Dx), static_cast<std::int16_t>(Dy), P.Ring});
                // Reach must cover the longer side, which for even factors is the negative one.
                // ApplyStamp skips its bounds test for each pixel when the box built from Reach
                // fits the picture.
                Stamp.Reach = std::max({Stamp.Reach, std::abs(Dx), std::abs(Dy)});
            }
        }
    }
    return Stamp;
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
            // Edges are enlarged in window coordinates and only then made relative to the picture,
            // so blocks follow the layout's rounding. Each block ends where the next begins,
            // leaving neither gap nor overlap.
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

EnlargedFieldPicture::EnlargedFieldPicture(double Factor, QPoint PictureAt, QPoint FieldAt)
    : FFactor(Factor), FFieldAt(FieldAt), FOrigin(ZoomedEdge(Factor, FieldAt.x()), ZoomedEdge(Factor, FieldAt.y())),
      FPictureAt(ZoomedEdge(Factor, PictureAt.x()), ZoomedEdge(Factor, PictureAt.y()))
{
    const QImage& Picture = ApparatusPicture();
    // The size is the difference of two enlarged edges, so the right and bottom edges also land
    // where the layout puts them.
    const QSize Size(ZoomedEdge(Factor, PictureAt.x() + Picture.width()) - FPictureAt.x(),
                     ZoomedEdge(Factor, PictureAt.y() + Picture.height()) - FPictureAt.y());
    FApparatus = Picture
                     .scaled(Size, Qt::IgnoreAspectRatio,
                             IsWholeZoom(Factor) ? Qt::FastTransformation : Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    // At a whole factor the fast scaling already repeats pixels as blocks, so there is nothing to
    // sharpen. SharpenPlates writes QRgb values and therefore needs the 32-bit format set above.
    if (!IsWholeZoom(Factor)) {
        SharpenPlates(FApparatus, Picture, Factor, PictureAt);
    }
}

const QImage& EnlargedFieldPicture::Apparatus() const
{
    return FApparatus;
}

int EnlargedFieldPicture::Column(int FieldColumn) const
{
    return ZoomedEdge(FFactor, FFieldAt.x() + FieldColumn) - FOrigin.x();
}

int EnlargedFieldPicture::Row(int FieldRow) const
{
    return ZoomedEdge(FFactor, FFieldAt.y() + FieldRow) - FOrigin.y();
}

QSize EnlargedFieldPicture::SizeOf(QSize Layout) const
{
    return {Column(Layout.width()), Row(Layout.height())};
}

QRect EnlargedFieldPicture::PixelArea(int FieldColumn, int FieldRow) const
{
    // QRect takes its second corner as inclusive, hence the next pixel's edge minus one.
    return {QPoint(Column(FieldColumn), Row(FieldRow)), QPoint(Column(FieldColumn + 1) - 1, Row(FieldRow + 1) - 1)};
}

QRect EnlargedFieldPicture::LineArea(const QRect& Line) const
{
    // Every line equally thick, at the place its layout row begins.
    const int Left = Column(Line.left());
    // The width follows the enlarged edges, but the height does not: taken from row edges, it
    // could differ from line to line at a fractional factor.
    return {Left, Row(Line.top()), Column(Line.right() + 1) - Left, ZoomedLineWidth(FFactor)};
}

// DrawStamp calls this only after its reach test at layout size, which keeps far-off columns and
// rows out of the int conversions.
QPoint EnlargedFieldPicture::DropCentre(int FieldColumn, int FieldRow) const
{
    // The screen pixel that holds the middle of the field pixel: where its rings are centred.
    return {static_cast<int>(std::floor((FFieldAt.x() + FieldColumn + 0.5) * FFactor)) - FOrigin.x(),
            static_cast<int>(std::floor((FFieldAt.y() + FieldRow + 0.5) * FFactor)) - FOrigin.y()};
}

QPoint EnlargedFieldPicture::FieldInApparatus() const
{
    return FOrigin - FPictureAt;
}

// Stamps are built on first use and stay valid because the factor never changes. A later call with
// a larger radius can move the vector's elements, so the returned reference is for immediate use.
const DropStamp& EnlargedFieldPicture::Stamp(int PixelRadius)
{
    if (static_cast<int>(FStamps.size()) <= PixelRadius) {
        FStamps.resize(PixelRadius + 1);
        FBuilt.resize(PixelRadius + 1, false);
    }
    if (!FBuilt[PixelRadius]) {
        FStamps[PixelRadius] = IsWholeZoom(FFactor) ? BlockStamp(LayoutStamp(PixelRadius), static_cast<int>(FFactor))
                                                    : BuildStamp(PixelRadius, FFactor);
        FBuilt[PixelRadius] = true;
    }
    return FStamps[PixelRadius];
}

QImage& EnlargedFieldPicture::Drawn()
{
    return FDrawn;
}
