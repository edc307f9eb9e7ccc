// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldView.h"

#include "Assets.h"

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
    char Text[16];
    std::snprintf(Text, sizeof Text, "%06X", C & 0xFFFFFFu);
    return Text;
}

// Bit depth and colour type of a PNG, from its IHDR chunk.
struct PngHeader {
    int Width, Height, BitDepth, ColourType;
};
static PngHeader ReadPngHeader(const QByteArray& Data)
{
    auto Be32 = [&](int At) {
        return (uchar(Data[At]) << 24) | (uchar(Data[At + 1]) << 16) | (uchar(Data[At + 2]) << 8) | uchar(Data[At + 3]);
    };
    return {int(Be32(16)), int(Be32(20)), uchar(Data[24]), uchar(Data[25])};
}

static QByteArray Resource(const char* Path)
{
    InitAssets();
    QFile File(QString::fromLatin1(Path));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Path;
    return File.readAll();
}

TEST(ApparatusPicture, BuiltInPixelsAreTheCommitted740x640EightBitRgbPicture)
{
    QFile File(QStringLiteral(APPARATUS_PNG));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly)) << APPARATUS_PNG;
    const QByteArray Png = File.readAll();
    const PngHeader H = ReadPngHeader(Png);
    EXPECT_EQ(H.Width, 740);
    EXPECT_EQ(H.Height, 640);
    EXPECT_EQ(H.BitDepth, 8);
    EXPECT_EQ(H.ColourType, 2);  // truecolour without alpha
    ASSERT_EQ(ApparatusPicture().format(), QImage::Format_RGB32);
    ASSERT_EQ(ApparatusPicture().size(), QSize(740, 640));
    // The pixels decoded at build time are exactly what the committed picture decodes to now.
    const QImage Decoded = QImage::fromData(Png).convertToFormat(QImage::Format_RGB32);
    int Differing = 0;
    for (int Y = 0; Y < 640; ++Y) {
        for (int X = 0; X < 740; ++X) {
            Differing += ApparatusPicture().pixel(X, Y) != Decoded.pixel(X, Y);
        }
    }
    EXPECT_EQ(Differing, 0);
}

TEST(Icon, Embedded32x32WithAtMostSixteenColours)
{
    const QByteArray Data = Resource(":/icon.png");
    const PngHeader H = ReadPngHeader(Data);
    EXPECT_EQ(H.Width, 32);
    EXPECT_EQ(H.Height, 32);
    EXPECT_EQ(H.ColourType, 3);  // palette
    const QImage Icon = QImage::fromData(Data);
    ASSERT_EQ(Icon.format(), QImage::Format_Indexed8);
    EXPECT_LE(Icon.colorCount(), 16);
    // Red plate above, blue plate below, a dark drop outline in between.
    EXPECT_EQ(Icon.pixel(16, 5) & 0xFFFFFFu, RGB(254, 73, 73));
    EXPECT_EQ(Icon.pixel(16, 26) & 0xFFFFFFu, RGB(73, 73, 254));
    EXPECT_EQ(Icon.pixel(16, 11) & 0xFFFFFFu, RGB(85, 85, 85));
}

struct Region {
    const char* Name;
    int Left, Top, Right, Bottom;  // inclusive
    TColor Colour;
};

void PrintTo(const Region& R, std::ostream* Out)
{
    *Out << R.Name;
}

class PictureRegion : public testing::TestWithParam<Region> {};

TEST_P(PictureRegion, HoldsItsColourEverywhere)
{
    const Region& R = GetParam();
    int Wrong = 0;
    std::string First;
    for (int Y = R.Top; Y <= R.Bottom; ++Y)
        for (int X = R.Left; X <= R.Right; ++X)
            if (Pixel(X, Y) != R.Colour && Wrong++ == 0)
                First = "(" + std::to_string(X) + "," + std::to_string(Y) + ") is " + Hex(Pixel(X, Y));
    EXPECT_EQ(Wrong, 0) << "first: " << First;
}

// Parts of the elements that nothing else covers (the magnifier's handle crosses the bottom lead near row 510).
INSTANTIATE_TEST_SUITE_P(Elements, PictureRegion,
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
                                         Region{"SupplyBetweenTerminalsAndDisplay", 606, 256, 631, 377,
                                                RGB(191, 191, 191)},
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
    QRect Found;
    for (int Y = Window.top(); Y <= Window.bottom(); ++Y)
        for (int X = Window.left(); X <= Window.right(); ++X)
            if (Pixel(X, Y) == Colour)
                Found |= QRect(X, Y, 1, 1);
    return Found;
}

TEST(ApparatusPicture, TerminalsAreDiscs24PixelsAcross)
{
    EXPECT_EQ(BoundsOf(RGB(255, 1, 1), QRect(566, 256, 60, 60)), QRect(QPoint(580, 283), QPoint(603, 306)));
    EXPECT_EQ(BoundsOf(RGB(1, 1, 255), QRect(566, 320, 60, 57)), QRect(QPoint(582, 333), QPoint(605, 356)));
    // Round, not square: the corners of the boxes are not terminal colour.
    EXPECT_NE(Pixel(580, 283), RGB(255, 1, 1));
    EXPECT_NE(Pixel(605, 356), RGB(1, 1, 255));
    // Light signs in the middle.
    for (QRgb C : {Pixel(591, 294), Pixel(593, 344)})
        EXPECT_GT(qRed(C) + qGreen(C) + qBlue(C), 600) << Hex(C);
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
    int Missing = 0, Beyond = 0;
    for (int Y = 0; Y < 640; ++Y)
        for (int X = 0; X < 740; ++X) {
            const double D = DistanceFromFieldCentre(X, Y);
            const bool Grey = Pixel(X, Y) == FieldGray;
            Missing += D <= 217.0 && !Grey;
            Beyond += D > 221.0 && Grey;
        }
    EXPECT_EQ(Missing, 0);
    EXPECT_EQ(Beyond, 0);
    // 440 columns and 436 rows of the disc.
    EXPECT_EQ(BoundsOf(FieldGray, QRect(0, 0, 740, 640)), QRect(47, 101, 440, 436));
}

TEST(ApparatusPicture, RimHasInnerEdgeAndItsOuterExtent)
{
    const TColor Inner = RGB(100, 104, 100);
    // Walking outward from the centre along the four axes: the first two pixels after the disc are the inner edge.
    const int Steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& S : Steps) {
        int X = 267, Y = 319;
        while (Pixel(X, Y) == FieldGray) {
            X += S[0];
            Y += S[1];
        }
        EXPECT_EQ(Pixel(X, Y), Inner) << X << "," << Y;
        EXPECT_EQ(Pixel(X + S[0], Y + S[1]), Inner) << X << "," << Y;
        // Further out the rim turns near black before its metal body.
        int Darkest = 255;
        for (int K = 2; K < 6; ++K)
            Darkest = std::min(Darkest, qGreen(Pixel(X + K * S[0], Y + K * S[1])));
        EXPECT_LT(Darkest, 40);
    }
    // Outer extent: columns 35..499, rows 90..553 (the handle side is left out of the search).
    const TColor Space = RGB(193, 193, 193);
    auto Extent = [&](int X1, int Y1, int X2, int Y2) {
        QRect R;
        for (int Y = Y1; Y <= Y2; ++Y)
            for (int X = X1; X <= X2; ++X)
                if (Pixel(X, Y) != Space)
                    R |= QRect(X, Y, 1, 1);
        return R;
    };
    const QRect LeftTop = Extent(21, 41, 300, 330);
    EXPECT_EQ(LeftTop.left(), 35);
    EXPECT_EQ(LeftTop.top(), 90);
    EXPECT_EQ(Extent(300, 41, 504, 400).right(), 499);
    EXPECT_EQ(Extent(21, 400, 400, 599).bottom(), 553);
}

TEST(ApparatusPicture, HandleRunsFromCollarToLowerRightCorner)
{
    auto Brightness = [](QRgb C) { return (qRed(C) + qGreen(C) + qBlue(C)) / 3; };
    // Metal collar at the rim, around (460, 450): a lit grey, neither black nor the plate-space grey.
    const QRgb Collar = Pixel(460, 450);
    EXPECT_GT(Brightness(Collar), 60);
    EXPECT_NE(Collar & 0xFFFFFFu, RGB(193, 193, 193));
    // The handle crosses the plate space's right edge, the bottom lead, and reaches the corner.
    for (const QPoint P : {QPoint(504, 480), QPoint(506, 481), QPoint(549, 511), QPoint(700, 612), QPoint(736, 636)})
        EXPECT_LT(Brightness(Pixel(P.x(), P.y())), 60) << P.x() << "," << P.y();
}

TEST(ApparatusPicture, FieldSquareCornersShowPlateSpace)
{
    // The square under the paint box: columns 47..486, rows 99..538.
    for (const QPoint P : {QPoint(47, 99), QPoint(486, 99), QPoint(47, 538), QPoint(486, 538)})
        EXPECT_EQ(Pixel(P.x(), P.y()), RGB(193, 193, 193)) << P.x() << "," << P.y();
}
