// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldView.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include "CaseName.h"

static QRgb Pixel(int X, int Y)
{
    return ApparatusPicture().pixel(X, Y) & 0xFFFFFFu;
}

static std::string Hex(QRgb C)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", C & 0xFFFFFFu);
    return text;
}

// Bit depth and colour type of a PNG, from its IHDR chunk.
struct PngHeader {
    int Width, Height, BitDepth, ColourType;
};
static PngHeader ReadPngHeader(const QByteArray& Data)
{
    auto be32 = [&](int At) {
        return (uchar(Data[At]) << 24) | (uchar(Data[At + 1]) << 16) | (uchar(Data[At + 2]) << 8) | uchar(Data[At + 3]);
    };
    return {int(be32(16)), int(be32(20)), uchar(Data[24]), uchar(Data[25])};
}

static QByteArray Resource(const char* Path)
{
    QFile file(QString::fromLatin1(Path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Path;
    return file.readAll();
}

TEST(ApparatusPicture, EmbeddedAs740x640EightBitRgb)
{
    const PngHeader h = ReadPngHeader(Resource(":/apparatus.png"));
    EXPECT_EQ(h.Width, 740);
    EXPECT_EQ(h.Height, 640);
    EXPECT_EQ(h.BitDepth, 8);
    EXPECT_EQ(h.ColourType, 2); // truecolour without alpha
    EXPECT_EQ(ApparatusPicture().format(), QImage::Format_RGB32);
    EXPECT_EQ(ApparatusPicture().size(), QSize(740, 640));
}

TEST(Icon, Embedded32x32WithAtMostSixteenColours)
{
    const QByteArray data = Resource(":/icon.png");
    const PngHeader h = ReadPngHeader(data);
    EXPECT_EQ(h.Width, 32);
    EXPECT_EQ(h.Height, 32);
    EXPECT_EQ(h.ColourType, 3); // palette
    const QImage icon = QImage::fromData(data);
    ASSERT_EQ(icon.format(), QImage::Format_Indexed8);
    EXPECT_LE(icon.colorCount(), 16);
    // Red plate above, blue plate below, a dark drop outline in between.
    EXPECT_EQ(icon.pixel(16, 5) & 0xFFFFFFu, RGB(254, 73, 73));
    EXPECT_EQ(icon.pixel(16, 26) & 0xFFFFFFu, RGB(73, 73, 254));
    EXPECT_EQ(icon.pixel(16, 11) & 0xFFFFFFu, RGB(85, 85, 85));
}

struct Region {
    const char* Name;
    int Left, Top, Right, Bottom; // inclusive
    TColor Colour;
};

void PrintTo(const Region& R, std::ostream* Out)
{
    *Out << R.Name;
}

class PictureRegion : public testing::TestWithParam<Region> {};

TEST_P(PictureRegion, HoldsItsColourEverywhere)
{
    const Region& r = GetParam();
    int wrong = 0;
    std::string first;
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (int x = r.Left; x <= r.Right; ++x)
            if (Pixel(x, y) != r.Colour && wrong++ == 0)
                first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + Hex(Pixel(x, y));
    EXPECT_EQ(wrong, 0) << "first: " << first;
}

// Parts of the elements that nothing else covers (the magnifier's handle crosses the bottom lead near row 510).
INSTANTIATE_TEST_SUITE_P(
    Elements, PictureRegion,
    testing::Values(Region{"FrameTop", 0, 0, 739, 0, RGB(254, 254, 254)},
                    Region{"FrameBottom", 0, 639, 739, 639, RGB(254, 254, 254)},
                    Region{"FrameLeft", 0, 0, 0, 639, RGB(254, 254, 254)},
                    Region{"FrameRight", 739, 0, 739, 639, RGB(254, 254, 254)},
                    Region{"BackgroundTopLeft", 1, 1, 20, 638, RGB(85, 85, 85)},
                    Region{"BackgroundTop", 1, 1, 738, 21, RGB(85, 85, 85)},
                    Region{"BackgroundBetweenLeads", 551, 31, 738, 253, RGB(85, 85, 85)},
                    Region{"BackgroundBelowPlates", 1, 618, 600, 638, RGB(85, 85, 85)},
                    Region{"TopPlate", 21, 22, 504, 40, RGB(254, 73, 73)},
                    Region{"BottomPlate", 21, 600, 504, 617, RGB(73, 73, 254)},
                    Region{"PlateSpaceAboveLens", 21, 41, 504, 89, RGB(193, 193, 193)},
                    Region{"PlateSpaceLeftOfLens", 21, 41, 34, 599, RGB(193, 193, 193)},
                    Region{"PlateSpaceBelowLens", 21, 554, 504, 599, RGB(193, 193, 193)},
                    Region{"PlateSpaceRightOfLens", 500, 41, 504, 440, RGB(193, 193, 193)},
                    Region{"TopLeadAcross", 505, 28, 550, 30, RGB(255, 255, 255)},
                    Region{"TopLeadDown", 548, 28, 550, 296, RGB(255, 255, 255)},
                    Region{"TopLeadToPlus", 548, 294, 579, 296, RGB(255, 255, 255)},
                    Region{"BottomLeadAcross", 505, 609, 550, 611, RGB(255, 255, 255)},
                    Region{"BottomLeadUpAboveHandle", 548, 344, 550, 480, RGB(255, 255, 255)},
                    Region{"BottomLeadUpBelowHandle", 548, 545, 550, 611, RGB(255, 255, 255)},
                    Region{"BottomLeadToMinus", 548, 344, 581, 346, RGB(255, 255, 255)},
                    Region{"SupplyBorderTop", 564, 254, 719, 255, RGB(255, 255, 255)},
                    Region{"SupplyBorderBottom", 564, 378, 719, 379, RGB(255, 255, 255)},
                    Region{"SupplyBorderLeft", 564, 254, 565, 379, RGB(255, 255, 255)},
                    Region{"SupplyBorderRight", 718, 254, 719, 379, RGB(255, 255, 255)},
                    Region{"SupplyInsideTop", 566, 256, 717, 282, RGB(191, 191, 191)},
                    Region{"SupplyInsideBottom", 566, 357, 717, 377, RGB(191, 191, 191)},
                    Region{"SupplyInsideRight", 691, 256, 717, 377, RGB(191, 191, 191)},
                    Region{"SupplyBetweenTerminalsAndDisplay", 606, 256, 631, 377, RGB(191, 191, 191)},
                    Region{"DisplayBorderTop", 632, 286, 690, 286, RGB(0, 0, 0)},
                    Region{"DisplayBorderBottom", 632, 316, 690, 316, RGB(0, 0, 0)},
                    Region{"DisplayBorderLeft", 632, 286, 632, 316, RGB(0, 0, 0)},
                    Region{"DisplayBorderRight", 690, 286, 690, 316, RGB(0, 0, 0)},
                    Region{"DisplayInside", 633, 287, 689, 315, RGB(255, 255, 255)},
                    Region{"PlusTerminalLeftOfSign", 581, 292, 585, 297, RGB(255, 1, 1)},
                    Region{"MinusTerminalAboveSign", 588, 336, 599, 342, RGB(1, 1, 255)}),
    CaseName());

// Bounding box of the pixels of one colour inside a search window.
static QRect BoundsOf(TColor Colour, const QRect& Window)
{
    QRect found;
    for (int y = Window.top(); y <= Window.bottom(); ++y)
        for (int x = Window.left(); x <= Window.right(); ++x)
            if (Pixel(x, y) == Colour)
                found |= QRect(x, y, 1, 1);
    return found;
}

TEST(ApparatusPicture, TerminalsAreDiscs24PixelsAcross)
{
    EXPECT_EQ(BoundsOf(RGB(255, 1, 1), QRect(566, 256, 60, 60)), QRect(QPoint(580, 283), QPoint(603, 306)));
    EXPECT_EQ(BoundsOf(RGB(1, 1, 255), QRect(566, 320, 60, 57)), QRect(QPoint(582, 333), QPoint(605, 356)));
    // Round, not square: the corners of the boxes are not terminal colour.
    EXPECT_NE(Pixel(580, 283), RGB(255, 1, 1));
    EXPECT_NE(Pixel(605, 356), RGB(1, 1, 255));
    // Light signs in the middle.
    for (QRgb c : {Pixel(591, 294), Pixel(593, 344)})
        EXPECT_GT(qRed(c) + qGreen(c) + qBlue(c), 600) << Hex(c);
    // The plus sign has a vertical bar, the minus sign none.
    EXPECT_GT(qGreen(Pixel(591, 290)), 200);
    EXPECT_EQ(Pixel(593, 339), RGB(1, 1, 255));
}

TEST(ApparatusPicture, VoltLettersFillTheirBox)
{
    EXPECT_EQ(BoundsOf(RGB(0, 0, 0), QRect(566, 318, 152, 40)), QRect(QPoint(643, 323), QPoint(679, 337)));
}

static double DistanceFromFieldCentre(int X, int Y)
{
    return std::hypot(X - 267.0, Y - 319.0);
}

TEST(ApparatusPicture, FieldDiscIsExactWithin217AndEndsBy221)
{
    int missing = 0, beyond = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 740; ++x) {
            const double d = DistanceFromFieldCentre(x, y);
            const bool grey = Pixel(x, y) == FieldGray;
            missing += d <= 217.0 && !grey;
            beyond += d > 221.0 && grey;
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(beyond, 0);
    // 440 columns and 436 rows of the disc.
    EXPECT_EQ(BoundsOf(FieldGray, QRect(0, 0, 740, 640)), QRect(47, 101, 440, 436));
}

TEST(ApparatusPicture, RimHasInnerEdgeAndItsOuterExtent)
{
    const TColor inner = RGB(100, 104, 100);
    // Walking outward from the centre along the four axes: the first two pixels after the disc are the inner edge.
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : steps) {
        int x = 267, y = 319;
        while (Pixel(x, y) == FieldGray) {
            x += s[0];
            y += s[1];
        }
        EXPECT_EQ(Pixel(x, y), inner) << x << "," << y;
        EXPECT_EQ(Pixel(x + s[0], y + s[1]), inner) << x << "," << y;
        // Further out the rim turns near black before its metal body.
        int darkest = 255;
        for (int k = 2; k < 6; ++k)
            darkest = std::min(darkest, qGreen(Pixel(x + k * s[0], y + k * s[1])));
        EXPECT_LT(darkest, 40);
    }
    // Outer extent: columns 35..499, rows 90..553 (the handle side is left out of the search).
    const TColor space = RGB(193, 193, 193);
    auto extent = [&](int X1, int Y1, int X2, int Y2) {
        QRect r;
        for (int y = Y1; y <= Y2; ++y)
            for (int x = X1; x <= X2; ++x)
                if (Pixel(x, y) != space)
                    r |= QRect(x, y, 1, 1);
        return r;
    };
    const QRect leftTop = extent(21, 41, 300, 330);
    EXPECT_EQ(leftTop.left(), 35);
    EXPECT_EQ(leftTop.top(), 90);
    EXPECT_EQ(extent(300, 41, 504, 400).right(), 499);
    EXPECT_EQ(extent(21, 400, 400, 599).bottom(), 553);
}

TEST(ApparatusPicture, HandleRunsFromCollarToLowerRightCorner)
{
    auto brightness = [](QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; };
    // Metal collar at the rim, around (460, 450): a lit grey, neither black nor the plate-space grey.
    const QRgb collar = Pixel(460, 450);
    EXPECT_GT(brightness(collar), 60);
    EXPECT_NE(collar & 0xFFFFFFu, RGB(193, 193, 193));
    // The handle crosses the plate space's right edge, the bottom lead, and reaches the corner.
    for (const QPoint p : {QPoint(504, 480), QPoint(506, 481), QPoint(549, 511), QPoint(700, 612), QPoint(736, 636)})
        EXPECT_LT(brightness(Pixel(p.x(), p.y())), 60) << p.x() << "," << p.y();
}

TEST(ApparatusPicture, FieldSquareCornersShowPlateSpace)
{
    // The square under the paint box: columns 47..486, rows 99..538.
    for (const QPoint p : {QPoint(47, 99), QPoint(486, 99), QPoint(47, 538), QPoint(486, 538)})
        EXPECT_EQ(Pixel(p.x(), p.y()), RGB(193, 193, 193)) << p.x() << "," << p.y();
}
