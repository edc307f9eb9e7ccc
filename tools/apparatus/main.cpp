// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the apparatus picture (740 x 640), the window icon (32 x 32, 16 colours) and the menu icons (16 to 256 px,
// each drawn at its own size) and writes them as PNG.
// Usage: make_apparatus <assets folder>            writes apparatus.png, icon.png and icons/oeltropfen-<N>.png
//        make_apparatus --check <assets folder>    draws them again and compares with the files' pixels
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr int Width = 740;
constexpr int Height = 640;

const QRgb PanelGrey = qRgb(85, 85, 85);
const QRgb FrameWhite = qRgb(254, 254, 254);
const QRgb PlateSpace = qRgb(193, 193, 193);
const QRgb RedPlate = qRgb(254, 73, 73);
const QRgb BluePlate = qRgb(73, 73, 254);
const QRgb FieldGrey = qRgb(240, 240, 240);
const QRgb RimInner = qRgb(100, 104, 100);
const QRgb NearBlack = qRgb(22, 24, 22);
const QRgb White = qRgb(255, 255, 255);
const QRgb SupplyGrey = qRgb(191, 191, 191);
const QRgb PlusRed = qRgb(255, 1, 1);
const QRgb MinusBlue = qRgb(1, 1, 255);
const QRgb SignLight = qRgb(255, 226, 226);
const QRgb SignLightBlue = qRgb(226, 226, 255);
const QRgb Black = qRgb(0, 0, 0);

// The field disc: every pixel centre within 217 px of (267, 319) is inside; 440 columns and 436 rows wide.
constexpr double DiscCx = 266.5, DiscCy = 318.5, DiscA = 220.0, DiscB = 218.0;
// Outer extent of the magnifier rim: columns 35..499, rows 90..553.
constexpr double RimCx = 267.0, RimCy = 321.5, RimA = 232.5, RimB = 232.0;
// Axis of collar and handle: from the lens centre through (460, 450) to the lower right corner.
constexpr double AxisX0 = 267.0, AxisY0 = 320.0;

void FillRect(QImage& Img, int X1, int Y1, int X2, int Y2, QRgb Colour)
{
    for (int Y = Y1; Y <= Y2; ++Y)
        for (int X = X1; X <= X2; ++X)
            Img.setPixel(X, Y, Colour);
}

int Clamp8(double V)
{
    return std::clamp(static_cast<int>(std::lround(V)), 0, 255);
}

QRgb Blend(QRgb Under, QRgb Over, double Cover)
{
    return qRgb(Clamp8(qRed(Under) + (qRed(Over) - qRed(Under)) * Cover),
                Clamp8(qGreen(Under) + (qGreen(Over) - qGreen(Under)) * Cover),
                Clamp8(qBlue(Under) + (qBlue(Over) - qBlue(Under)) * Cover));
}

double DiscMeasure(double X, double Y)
{
    const double Dx = (X - DiscCx) / DiscA, Dy = (Y - DiscCy) / DiscB;
    return std::sqrt(Dx * Dx + Dy * Dy);
}

double RimMeasure(double X, double Y)
{
    const double Dx = (X - RimCx) / RimA, Dy = (Y - RimCy) / RimB;
    return std::sqrt(Dx * Dx + Dy * Dy);
}

// Dark green-grey metal, lit from the upper left, with a rounded profile across the band.
QRgb RimMetal(double X, double Y, double Across)
{
    const double Angle = std::atan2(Y - RimCy, X - RimCx);
    const double Light = std::cos(Angle - qDegreesToRadians(-135.0));
    const double Bulge = std::sin(std::clamp(Across, 0.0, 1.0) * M_PI);
    const double Value =
        52.0 + 34.0 * Bulge + 26.0 * Light * (0.4 + 0.6 * Bulge) + 30.0 * std::pow(std::max(0.0, Light), 6.0) * Bulge;
    return qRgb(Clamp8(Value), Clamp8(Value * 1.04 + 2.0), Clamp8(Value));
}

// Lit cylinder seen from the side: Across runs from -1 to 1 over its width; negative Across is the upper side,
// which faces the light.
double CylinderLight(double Across)
{
    const double Nx = std::clamp(Across, -1.0, 1.0);
    const double Nz = std::sqrt(std::max(0.0, 1.0 - Nx * Nx));
    const double Lx = -0.55, Lz = 0.835;
    const double Facing = Nx * Lx + Nz * Lz;
    const double Reflect = 2.0 * Facing * Nz - Lz;
    return 0.25 + 0.6 * std::max(0.0, Facing) + 0.9 * std::pow(std::max(0.0, Reflect), 24.0);
}

// Everything the magnifier needs, evaluated for one sample point; returns false where the magnifier is absent.
struct Sample {
    QRgb Colour;
    bool Covered;
};

Sample MagnifierSample(double X, double Y)
{
    const double Ax = 739.0 - AxisX0, Ay = 639.0 - AxisY0;
    const double Len = std::sqrt(Ax * Ax + Ay * Ay);
    const double Ux = Ax / Len, Uy = Ay / Len;
    const double Along = (X - AxisX0) * Ux + (Y - AxisY0) * Uy;
    const double Across = -(X - AxisX0) * Uy + (Y - AxisY0) * Ux;

    constexpr double CollarStart = 227.0, CollarEnd = 262.0, CollarHalf = 21.0;
    constexpr double HandleHalf = 15.0;
    if (Along >= CollarStart && Along <= CollarEnd && std::abs(Across) <= CollarHalf) {
        double L = CylinderLight(Across / CollarHalf);
        const double Pos = Along - CollarStart;
        // Two turned grooves and dark end faces give the collar its machined look.
        if (Pos < 1.5 || Pos > CollarEnd - CollarStart - 1.5 || std::abs(Pos - 12.0) < 1.0 ||
            std::abs(Pos - 23.0) < 1.0)
            L *= 0.35;
        if (std::abs(Across) > CollarHalf - 1.2)
            L *= 0.3;
        return {qRgb(Clamp8(40 + 150 * L), Clamp8(42 + 152 * L), Clamp8(46 + 158 * L)), true};
    }
    if (Along > CollarEnd && std::abs(Across) <= HandleHalf) {
        const double L = CylinderLight(Across / HandleHalf);
        const double V = 55.0 * std::max(0.0, L - 0.55);
        return {qRgb(Clamp8(V), Clamp8(V), Clamp8(V + 2)), true};
    }

    const double Rim = RimMeasure(X, Y);
    if (Rim > 1.0)
        return {0, false};
    const double Disc = DiscMeasure(X, Y);
    if (Disc <= 1.0)
        return {FieldGrey, true};
    // Distance beyond the disc's edge in pixels, along the ray from the centre.
    const double Beyond = (Disc - 1.0) * 219.0;
    const double Outer = (1.0 - Rim) * 232.0;
    if (Beyond <= 2.0)
        return {RimInner, true};
    if (Beyond <= 3.0)
        return {NearBlack, true};
    if (Outer <= 1.5)
        return {NearBlack, true};
    const double BandWidth = Beyond + Outer;
    return {RimMetal(X, Y, (Beyond - 3.0) / std::max(1.0, BandWidth - 4.5)), true};
}

void DrawMagnifier(QImage& Img)
{
    // Sixteen samples per pixel smooth the outer edges; the disc and the inner edge use the pixel centre so
    // that their pixels are exact.
    static constexpr std::array<double, 4> Offsets = {-0.375, -0.125, 0.125, 0.375};
    for (int Y = 80; Y < Height; ++Y) {
        for (int X = 25; X < Width; ++X) {
            const Sample Centre = MagnifierSample(X, Y);
            const double Disc = DiscMeasure(X, Y);
            if (Centre.Covered && Disc <= 1.0 + 4.0 / 219.0 && RimMeasure(X, Y) < 0.98) {
                Img.setPixel(X, Y, Centre.Colour);
                continue;
            }
            double R = 0, G = 0, B = 0;
            int Hits = 0;
            for (double Oy : Offsets)
                for (double Ox : Offsets) {
                    const Sample S = MagnifierSample(X + Ox, Y + Oy);
                    if (!S.Covered)
                        continue;
                    ++Hits;
                    R += qRed(S.Colour);
                    G += qGreen(S.Colour);
                    B += qBlue(S.Colour);
                }
            if (Hits == 0)
                continue;
            const QRgb Mean = qRgb(Clamp8(R / Hits), Clamp8(G / Hits), Clamp8(B / Hits));
            Img.setPixel(X, Y, Blend(Img.pixel(X, Y), Mean, Hits / 16.0));
        }
    }
}

// A disc of Diameter pixels whose pixels are those with centres within Diameter / 2 of the disc's centre.
void FillDisc(QImage& Img, int Left, int Top, int Diameter, QRgb Colour)
{
    const double C = (Diameter - 1) / 2.0, R = Diameter / 2.0;
    for (int Y = 0; Y < Diameter; ++Y)
        for (int X = 0; X < Diameter; ++X)
            if ((X - C) * (X - C) + (Y - C) * (Y - C) <= R * R)
                Img.setPixel(Left + X, Top + Y, Colour);
}

void DrawLeads(QImage& Img)
{
    // Top plate to + terminal.
    FillRect(Img, 505, 28, 550, 30, White);
    FillRect(Img, 548, 28, 550, 296, White);
    FillRect(Img, 548, 294, 590, 296, White);
    // Bottom plate to - terminal.
    FillRect(Img, 505, 609, 550, 611, White);
    FillRect(Img, 548, 344, 550, 611, White);
    FillRect(Img, 548, 344, 592, 346, White);
}

void DrawPowerSupply(QImage& Img)
{
    FillRect(Img, 564, 254, 719, 379, White);
    FillRect(Img, 566, 256, 717, 377, SupplyGrey);
    FillRect(Img, 632, 286, 690, 316, Black);
    FillRect(Img, 633, 287, 689, 315, White);
}

void DrawTerminals(QImage& Img)
{
    FillDisc(Img, 580, 283, 24, PlusRed);
    FillRect(Img, 586, 293, 597, 296, SignLight);
    FillRect(Img, 590, 289, 593, 300, SignLight);
    FillDisc(Img, 582, 333, 24, MinusBlue);
    FillRect(Img, 588, 343, 599, 346, SignLightBlue);
}

void DrawVolt(QImage& Img)
{
    struct Glyph {
        int Left;
        const char* Rows[15];
    };
    // Bold letters 15 rows high; together they occupy columns 643..679 and rows 323..337.
    static const Glyph Letters[] = {
        {0,
         {"###.....###", "###.....###", "###.....###", ".###...###.", ".###...###.", ".###...###.", "..###.###..",
          "..###.###..", "..###.###..", "...#####...", "...#####...", "...#####...", "....###....", "....###....",
          "....###...."}},
        {13,
         {"", "", "", "", "..#####..", ".#######.", "###...###", "###...###", "###...###", "###...###", "###...###",
          "###...###", "###...###", ".#######.", "..#####.."}},
        {24, {"###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###"}},
        {30,
         {"", ".###...", ".###...", ".###...", "######.", "######.", ".###...", ".###...", ".###...", ".###...",
          ".###...", ".###...", ".###...", ".######", "..#####"}},
    };
    for (const Glyph& G : Letters)
        for (int Row = 0; Row < 15; ++Row)
            for (int Col = 0; G.Rows[Row][Col] != '\0'; ++Col)
                if (G.Rows[Row][Col] == '#')
                    Img.setPixel(643 + G.Left + Col, 323 + Row, Black);
}

QImage MakeApparatus()
{
    QImage Img(Width, Height, QImage::Format_RGB32);
    Img.fill(PanelGrey);
    FillRect(Img, 21, 41, 504, 599, PlateSpace);
    FillRect(Img, 21, 22, 504, 40, RedPlate);
    FillRect(Img, 21, 600, 504, 617, BluePlate);
    DrawPowerSupply(Img);
    DrawLeads(Img);
    DrawTerminals(Img);
    DrawVolt(Img);
    DrawMagnifier(Img);
    FillRect(Img, 0, 0, Width - 1, 0, FrameWhite);
    FillRect(Img, 0, Height - 1, Width - 1, Height - 1, FrameWhite);
    FillRect(Img, 0, 0, 0, Height - 1, FrameWhite);
    FillRect(Img, Width - 1, 0, Width - 1, Height - 1, FrameWhite);
    return Img.convertToFormat(QImage::Format_RGB888);
}

QImage MakeIcon()
{
    // Palette: 16 colours at most.
    const QList<QRgb> Palette = {
        qRgb(60, 60, 60),     // 0 background
        qRgb(254, 73, 73),    // 1 red plate
        qRgb(170, 30, 30),    // 2 red plate edge
        qRgb(73, 73, 254),    // 3 blue plate
        qRgb(30, 30, 160),    // 4 blue plate edge
        qRgb(193, 193, 193),  // 5 space between the plates
        qRgb(85, 85, 85),     // 6 drop rim
        qRgb(149, 149, 149),  // 7 drop middle
        qRgb(213, 213, 213),  // 8 drop centre
        qRgb(255, 255, 255),  // 9 highlight
    };
    QImage Icon(32, 32, QImage::Format_Indexed8);
    Icon.setColorTable(Palette);
    Icon.fill(0);
    for (int Y = 0; Y < 32; ++Y)
        for (int X = 0; X < 32; ++X) {
            const double Dx = X - 15.5, Dy = Y - 15.5;
            const double D = std::sqrt(Dx * Dx + Dy * Dy);
            int Index = 0;
            if (Y >= 3 && Y <= 7 && X >= 1 && X <= 30)
                Index = (Y == 7 || X == 1 || X == 30) ? 2 : 1;
            else if (Y >= 24 && Y <= 28 && X >= 1 && X <= 30)
                Index = (Y == 24 || X == 1 || X == 30) ? 4 : 3;
            else if (Y > 7 && Y < 24 && X >= 1 && X <= 30)
                Index = 5;
            // The drop floating between the plates, and a smaller one further down.
            if (D <= 5.2)
                Index = D > 3.9 ? 6 : D > 2.4 ? 7 : 8;
            const double Small = std::hypot(X - 7.5, Y - 19.5);
            if (Small <= 2.2)
                Index = Small > 1.0 ? 6 : 7;
            if ((X == 14 && Y == 13) || (X == 13 && Y == 14) || (X == 14 && Y == 14))
                Index = 9;
            Icon.setPixel(X, Y, Index);
        }
    return Icon;
}

// The menu icons share the 32 px icon's scene, described on a 32 x 32 design grid: the red plate over rows 3..7, the
// blue plate over rows 24..28, both over columns 1..30, the space between them, the floating drop round (16, 16)
// with radius 5.2 and the smaller drop round (8, 20) with radius 2.2 (design coordinates run continuously, pixel
// x of the 32 px icon covers [x, x + 1)).
namespace Scene {
constexpr double PlateLeft = 1.0, PlateRight = 31.0;
constexpr double RedTop = 3.0, RedBottom = 8.0, BlueTop = 24.0, BlueBottom = 29.0;
constexpr double DropX = 16.0, DropY = 16.0, DropR = 5.2;
constexpr double SmallX = 8.0, SmallY = 20.0, SmallR = 2.2;
}  // namespace Scene

const QRgb IconBackground = qRgb(60, 60, 60);
const QRgb RedEdge = qRgb(170, 30, 30);
const QRgb BlueEdge = qRgb(30, 30, 160);
const QRgb DropRim = qRgb(85, 85, 85);
const QRgb DropMiddle = qRgb(149, 149, 149);
const QRgb DropCentre = qRgb(213, 213, 213);

// Small sizes: the 32 px icon's flat colours, sampled at each pixel's centre; plate edges one pixel wide.
QImage MakePixelIcon(int Size)
{
    using namespace Scene;
    const double Unit = 32.0 / Size;  // design units per pixel
    const QList<QRgb> Palette = {IconBackground, RedPlate, RedEdge,    BluePlate,  BlueEdge,
                                 PlateSpace,     DropRim,  DropMiddle, DropCentre, White};
    QImage Icon(Size, Size, QImage::Format_Indexed8);
    Icon.setColorTable(Palette);
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            const double U = (X + 0.5) * Unit, V = (Y + 0.5) * Unit;
            const bool InPlates = U > PlateLeft && U < PlateRight;
            const bool Side = U < PlateLeft + Unit || U > PlateRight - Unit;
            int Index = 0;
            if (InPlates && V > RedTop && V < RedBottom)
                Index = (V > RedBottom - Unit || Side) ? 2 : 1;
            else if (InPlates && V > BlueTop && V < BlueBottom)
                Index = (V < BlueTop + Unit || Side) ? 4 : 3;
            else if (InPlates && V > RedBottom && V < BlueTop)
                Index = 5;
            const double D = std::hypot(U - DropX, V - DropY);
            if (D <= DropR)
                Index = D > DropR - 1.3 ? 6 : D > DropR - 2.8 ? 7 : 8;
            const double Small = std::hypot(U - SmallX, V - SmallY);
            if (Small <= SmallR)
                Index = Small > SmallR - 1.2 && Unit < 2.0 ? 6 : 7;  // at 16 px the small drop has no room for a rim
            // The highlight stays one pixel or more, up and to the left of the drop's centre.
            if (std::hypot(U - (DropX - 1.6), V - (DropY - 1.6)) <= std::max(1.1, Unit * 0.75))
                Index = 9;
            Icon.setPixel(X, Y, Index);
        }
    return Icon;
}

// Large sizes: the same scene, smoothly shaded and antialiased, with detail the small sizes have no room for:
// lit plate edges, the drops as lit spheres and faint scale lines between the plates.
QRgb SmoothSceneColour(double U, double V, double Unit)
{
    using namespace Scene;
    QRgb Colour = IconBackground;
    const bool InPlates = U >= PlateLeft && U < PlateRight;
    if (InPlates && V >= RedTop && V < RedBottom) {
        const double T = (V - RedTop) / (RedBottom - RedTop);
        Colour = T < 0.12 ? Blend(RedPlate, White, 0.35) : T > 0.8 ? RedEdge : RedPlate;
    } else if (InPlates && V >= BlueTop && V < BlueBottom) {
        const double T = (V - BlueTop) / (BlueBottom - BlueTop);
        Colour = T < 0.2 ? BlueEdge : T > 0.88 ? Blend(BluePlate, Black, 0.3) : BluePlate;
    } else if (InPlates && V >= RedBottom && V < BlueTop) {
        Colour = PlateSpace;
        // Scale lines 4 design units apart, from 64 px on, one pixel thick but never thinner than a fifth of a unit.
        const double Line = std::fmod(V - RedBottom, 4.0);
        if (Unit <= 0.5 && Line >= 2.0 - std::max(0.1, Unit / 2) && Line < 2.0 + std::max(0.1, Unit / 2))
            Colour = Blend(PlateSpace, DropRim, 0.35);
    }
    if (InPlates && (U < PlateLeft + 0.35 || U >= PlateRight - 0.35) && V >= RedTop && V < BlueBottom &&
        (V < RedBottom || V >= BlueTop))
        Colour = Blend(Colour, Black, 0.35);

    // A drop is a sphere lit from the upper left: its brightness runs from the rim grey to the centre grey, with a
    // white highlight.
    auto Sphere = [&](double Cx, double Cy, double R) {
        const double Dx = (U - Cx) / R, Dy = (V - Cy) / R;
        const double Rr = Dx * Dx + Dy * Dy;
        if (Rr > 1.0)
            return;
        const double Dz = std::sqrt(1.0 - Rr);
        const double Lx = -0.45, Ly = -0.5, Lz = 0.74;
        const double Lambert = std::max(0.0, Dx * Lx + Dy * Ly + Dz * Lz);
        QRgb Shade = Blend(DropRim, DropMiddle, std::min(1.0, Lambert * 1.6));
        Shade = Blend(Shade, DropCentre, std::clamp((Lambert - 0.6) * 2.5, 0.0, 1.0));
        const double Reflect = 2.0 * (Dx * Lx + Dy * Ly + Dz * Lz) * Dz - Lz;
        Shade = Blend(Shade, White, std::clamp(std::pow(std::max(0.0, Reflect), 30.0) * 1.5, 0.0, 1.0));
        // A dark outline a little thicker than the shading's own edge keeps the drop apart from the grey space.
        if (Rr > std::pow(1.0 - std::max(0.06, 0.6 * Unit / R), 2))
            Shade = Blend(Shade, DropRim, 0.8);
        Colour = Shade;
    };
    Sphere(DropX, DropY, DropR);
    Sphere(SmallX, SmallY, SmallR);
    return Colour;
}

QImage MakeSmoothIcon(int Size)
{
    const double Unit = 32.0 / Size;
    constexpr int Samples = 4;
    QImage Icon(Size, Size, QImage::Format_RGB32);
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            double R = 0, G = 0, B = 0;
            for (int Sy = 0; Sy < Samples; ++Sy)
                for (int Sx = 0; Sx < Samples; ++Sx) {
                    const QRgb C =
                        SmoothSceneColour((X + (Sx + 0.5) / Samples) * Unit, (Y + (Sy + 0.5) / Samples) * Unit, Unit);
                    R += qRed(C);
                    G += qGreen(C);
                    B += qBlue(C);
                }
            constexpr double N = Samples * Samples;
            Icon.setPixel(X, Y, qRgb(Clamp8(R / N), Clamp8(G / N), Clamp8(B / N)));
        }
    return Icon.convertToFormat(QImage::Format_RGB888);
}

// Sizes of the menu icons besides the 32 px window icon.
constexpr std::array<int, 6> MenuIconSizes = {16, 24, 48, 64, 128, 256};

QImage MakeMenuIcon(int Size)
{
    return Size < 32 ? MakePixelIcon(Size) : MakeSmoothIcon(Size);
}

struct Output {
    QString Name;
    QImage Image;
};

std::vector<Output> MakeAll()
{
    std::vector<Output> All = {{QStringLiteral("apparatus.png"), MakeApparatus()},
                               {QStringLiteral("icon.png"), MakeIcon()}};
    for (int Size : MenuIconSizes)
        All.push_back({QStringLiteral("icons/oeltropfen-%1.png").arg(Size), MakeMenuIcon(Size)});
    return All;
}

bool SamePixels(const QImage& A, const QImage& B)
{
    return A.size() == B.size() && A.convertToFormat(QImage::Format_RGB32) == B.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool Check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !Check) {
        std::fprintf(stderr, "usage: %s [--check] <assets folder>\n", argv[0]);
        return 2;
    }
    const QDir Out(QString::fromLocal8Bit(argv[argc - 1]));
    int Failures = 0;
    for (const Output& O : MakeAll()) {
        const QString Path = Out.filePath(O.Name);
        if (Check) {
            if (!SamePixels(QImage(Path), O.Image)) {
                std::fprintf(stderr, "%s differs from what the generator draws\n", qPrintable(Path));
                ++Failures;
            }
        } else if (!QDir().mkpath(QFileInfo(Path).path()) || !O.Image.save(Path, "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(Path));
            ++Failures;
        }
    }
    return Failures == 0 ? 0 : 1;
}
