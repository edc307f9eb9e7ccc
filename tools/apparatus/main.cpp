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
    for (int y = Y1; y <= Y2; ++y)
        for (int x = X1; x <= X2; ++x)
            Img.setPixel(x, y, Colour);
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
    const double dx = (X - DiscCx) / DiscA, dy = (Y - DiscCy) / DiscB;
    return std::sqrt(dx * dx + dy * dy);
}

double RimMeasure(double X, double Y)
{
    const double dx = (X - RimCx) / RimA, dy = (Y - RimCy) / RimB;
    return std::sqrt(dx * dx + dy * dy);
}

// Dark green-grey metal, lit from the upper left, with a rounded profile across the band.
QRgb RimMetal(double X, double Y, double Across)
{
    const double angle = std::atan2(Y - RimCy, X - RimCx);
    const double light = std::cos(angle - qDegreesToRadians(-135.0));
    const double bulge = std::sin(std::clamp(Across, 0.0, 1.0) * M_PI);
    const double value = 52.0 + 34.0 * bulge + 26.0 * light * (0.4 + 0.6 * bulge) +
                         30.0 * std::pow(std::max(0.0, light), 6.0) * bulge;
    return qRgb(Clamp8(value), Clamp8(value * 1.04 + 2.0), Clamp8(value));
}

// Lit cylinder seen from the side: Across runs from -1 to 1 over its width; negative Across is the upper side,
// which faces the light.
double CylinderLight(double Across)
{
    const double nx = std::clamp(Across, -1.0, 1.0);
    const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx));
    const double lx = -0.55, lz = 0.835;
    const double facing = nx * lx + nz * lz;
    const double reflect = 2.0 * facing * nz - lz;
    return 0.25 + 0.6 * std::max(0.0, facing) + 0.9 * std::pow(std::max(0.0, reflect), 24.0);
}

// Everything the magnifier needs, evaluated for one sample point; returns false where the magnifier is absent.
struct Sample {
    QRgb Colour;
    bool Covered;
};

Sample MagnifierSample(double X, double Y)
{
    const double ax = 739.0 - AxisX0, ay = 639.0 - AxisY0;
    const double len = std::sqrt(ax * ax + ay * ay);
    const double ux = ax / len, uy = ay / len;
    const double along = (X - AxisX0) * ux + (Y - AxisY0) * uy;
    const double across = -(X - AxisX0) * uy + (Y - AxisY0) * ux;

    constexpr double CollarStart = 227.0, CollarEnd = 262.0, CollarHalf = 21.0;
    constexpr double HandleHalf = 15.0;
    if (along >= CollarStart && along <= CollarEnd && std::abs(across) <= CollarHalf) {
        double l = CylinderLight(across / CollarHalf);
        const double pos = along - CollarStart;
        // Two turned grooves and dark end faces give the collar its machined look.
        if (pos < 1.5 || pos > CollarEnd - CollarStart - 1.5 || std::abs(pos - 12.0) < 1.0 ||
            std::abs(pos - 23.0) < 1.0)
            l *= 0.35;
        if (std::abs(across) > CollarHalf - 1.2)
            l *= 0.3;
        return {qRgb(Clamp8(40 + 150 * l), Clamp8(42 + 152 * l), Clamp8(46 + 158 * l)), true};
    }
    if (along > CollarEnd && std::abs(across) <= HandleHalf) {
        const double l = CylinderLight(across / HandleHalf);
        const double v = 55.0 * std::max(0.0, l - 0.55);
        return {qRgb(Clamp8(v), Clamp8(v), Clamp8(v + 2)), true};
    }

    const double rim = RimMeasure(X, Y);
    if (rim > 1.0)
        return {0, false};
    const double disc = DiscMeasure(X, Y);
    if (disc <= 1.0)
        return {FieldGrey, true};
    // Distance beyond the disc's edge in pixels, along the ray from the centre.
    const double beyond = (disc - 1.0) * 219.0;
    const double outer = (1.0 - rim) * 232.0;
    if (beyond <= 2.0)
        return {RimInner, true};
    if (beyond <= 3.0)
        return {NearBlack, true};
    if (outer <= 1.5)
        return {NearBlack, true};
    const double width = beyond + outer;
    return {RimMetal(X, Y, (beyond - 3.0) / std::max(1.0, width - 4.5)), true};
}

void DrawMagnifier(QImage& Img)
{
    // Sixteen samples per pixel smooth the outer edges; the disc and the inner edge use the pixel centre so
    // that their pixels are exact.
    static constexpr std::array<double, 4> Offsets = {-0.375, -0.125, 0.125, 0.375};
    for (int y = 80; y < Height; ++y) {
        for (int x = 25; x < Width; ++x) {
            const Sample centre = MagnifierSample(x, y);
            const double disc = DiscMeasure(x, y);
            if (centre.Covered && disc <= 1.0 + 4.0 / 219.0 && RimMeasure(x, y) < 0.98) {
                Img.setPixel(x, y, centre.Colour);
                continue;
            }
            double r = 0, g = 0, b = 0;
            int hits = 0;
            for (double oy : Offsets)
                for (double ox : Offsets) {
                    const Sample s = MagnifierSample(x + ox, y + oy);
                    if (!s.Covered)
                        continue;
                    ++hits;
                    r += qRed(s.Colour);
                    g += qGreen(s.Colour);
                    b += qBlue(s.Colour);
                }
            if (hits == 0)
                continue;
            const QRgb mean = qRgb(Clamp8(r / hits), Clamp8(g / hits), Clamp8(b / hits));
            Img.setPixel(x, y, Blend(Img.pixel(x, y), mean, hits / 16.0));
        }
    }
}

// A disc of Diameter pixels whose pixels are those with centres within Diameter / 2 of the disc's centre.
void FillDisc(QImage& Img, int Left, int Top, int Diameter, QRgb Colour)
{
    const double c = (Diameter - 1) / 2.0, r = Diameter / 2.0;
    for (int y = 0; y < Diameter; ++y)
        for (int x = 0; x < Diameter; ++x)
            if ((x - c) * (x - c) + (y - c) * (y - c) <= r * r)
                Img.setPixel(Left + x, Top + y, Colour);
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
        {0, {"###.....###", "###.....###", "###.....###", ".###...###.", ".###...###.", ".###...###.",
             "..###.###..", "..###.###..", "..###.###..", "...#####...", "...#####...", "...#####...",
             "....###....", "....###....", "....###...."}},
        {13, {"", "", "", "", "..#####..", ".#######.", "###...###", "###...###", "###...###", "###...###",
              "###...###", "###...###", "###...###", ".#######.", "..#####.."}},
        {24, {"###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###", "###",
              "###"}},
        {30, {"", ".###...", ".###...", ".###...", "######.", "######.", ".###...", ".###...", ".###...",
              ".###...", ".###...", ".###...", ".###...", ".######", "..#####"}},
    };
    for (const Glyph& g : Letters)
        for (int row = 0; row < 15; ++row)
            for (int col = 0; g.Rows[row][col] != '\0'; ++col)
                if (g.Rows[row][col] == '#')
                    Img.setPixel(643 + g.Left + col, 323 + row, Black);
}

QImage MakeApparatus()
{
    QImage img(Width, Height, QImage::Format_RGB32);
    img.fill(PanelGrey);
    FillRect(img, 21, 41, 504, 599, PlateSpace);
    FillRect(img, 21, 22, 504, 40, RedPlate);
    FillRect(img, 21, 600, 504, 617, BluePlate);
    DrawPowerSupply(img);
    DrawLeads(img);
    DrawTerminals(img);
    DrawVolt(img);
    DrawMagnifier(img);
    FillRect(img, 0, 0, Width - 1, 0, FrameWhite);
    FillRect(img, 0, Height - 1, Width - 1, Height - 1, FrameWhite);
    FillRect(img, 0, 0, 0, Height - 1, FrameWhite);
    FillRect(img, Width - 1, 0, Width - 1, Height - 1, FrameWhite);
    return img.convertToFormat(QImage::Format_RGB888);
}

QImage MakeIcon()
{
    // Palette: 16 colours at most.
    const QList<QRgb> palette = {
        qRgb(60, 60, 60),    // 0 background
        qRgb(254, 73, 73),   // 1 red plate
        qRgb(170, 30, 30),   // 2 red plate edge
        qRgb(73, 73, 254),   // 3 blue plate
        qRgb(30, 30, 160),   // 4 blue plate edge
        qRgb(193, 193, 193), // 5 space between the plates
        qRgb(85, 85, 85),    // 6 drop rim
        qRgb(149, 149, 149), // 7 drop middle
        qRgb(213, 213, 213), // 8 drop centre
        qRgb(255, 255, 255), // 9 highlight
    };
    QImage icon(32, 32, QImage::Format_Indexed8);
    icon.setColorTable(palette);
    icon.fill(0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double dx = x - 15.5, dy = y - 15.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            int index = 0;
            if (y >= 3 && y <= 7 && x >= 1 && x <= 30)
                index = (y == 7 || x == 1 || x == 30) ? 2 : 1;
            else if (y >= 24 && y <= 28 && x >= 1 && x <= 30)
                index = (y == 24 || x == 1 || x == 30) ? 4 : 3;
            else if (y > 7 && y < 24 && x >= 1 && x <= 30)
                index = 5;
            // The drop floating between the plates, and a smaller one further down.
            if (d <= 5.2)
                index = d > 3.9 ? 6 : d > 2.4 ? 7 : 8;
            const double small = std::hypot(x - 7.5, y - 19.5);
            if (small <= 2.2)
                index = small > 1.0 ? 6 : 7;
            if ((x == 14 && y == 13) || (x == 13 && y == 14) || (x == 14 && y == 14))
                index = 9;
            icon.setPixel(x, y, index);
        }
    return icon;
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
} // namespace Scene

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
    const double unit = 32.0 / Size; // design units per pixel
    const QList<QRgb> palette = {IconBackground, RedPlate, RedEdge, BluePlate, BlueEdge,
                                 PlateSpace,     DropRim,  DropMiddle, DropCentre, White};
    QImage icon(Size, Size, QImage::Format_Indexed8);
    icon.setColorTable(palette);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const double u = (x + 0.5) * unit, v = (y + 0.5) * unit;
            const bool inPlates = u > PlateLeft && u < PlateRight;
            const bool side = u < PlateLeft + unit || u > PlateRight - unit;
            int index = 0;
            if (inPlates && v > RedTop && v < RedBottom)
                index = (v > RedBottom - unit || side) ? 2 : 1;
            else if (inPlates && v > BlueTop && v < BlueBottom)
                index = (v < BlueTop + unit || side) ? 4 : 3;
            else if (inPlates && v > RedBottom && v < BlueTop)
                index = 5;
            const double d = std::hypot(u - DropX, v - DropY);
            if (d <= DropR)
                index = d > DropR - 1.3 ? 6 : d > DropR - 2.8 ? 7 : 8;
            const double small = std::hypot(u - SmallX, v - SmallY);
            if (small <= SmallR)
                index = small > SmallR - 1.2 && unit < 2.0 ? 6 : 7; // at 16 px the small drop has no room for a rim
            // The highlight stays one pixel or more, up and to the left of the drop's centre.
            if (std::hypot(u - (DropX - 1.6), v - (DropY - 1.6)) <= std::max(1.1, unit * 0.75))
                index = 9;
            icon.setPixel(x, y, index);
        }
    return icon;
}

// Large sizes: the same scene, smoothly shaded and antialiased, with detail the small sizes have no room for:
// lit plate edges, the drops as lit spheres and faint scale lines between the plates.
QRgb SmoothSceneColour(double U, double V, double Unit)
{
    using namespace Scene;
    QRgb colour = IconBackground;
    const bool inPlates = U >= PlateLeft && U < PlateRight;
    if (inPlates && V >= RedTop && V < RedBottom) {
        const double t = (V - RedTop) / (RedBottom - RedTop);
        colour = t < 0.12 ? Blend(RedPlate, White, 0.35) : t > 0.8 ? RedEdge : RedPlate;
    } else if (inPlates && V >= BlueTop && V < BlueBottom) {
        const double t = (V - BlueTop) / (BlueBottom - BlueTop);
        colour = t < 0.2 ? BlueEdge : t > 0.88 ? Blend(BluePlate, Black, 0.3) : BluePlate;
    } else if (inPlates && V >= RedBottom && V < BlueTop) {
        colour = PlateSpace;
        // Scale lines 4 design units apart, from 64 px on, one pixel thick but never thinner than a fifth of a unit.
        const double line = std::fmod(V - RedBottom, 4.0);
        if (Unit <= 0.5 && line >= 2.0 - std::max(0.1, Unit / 2) && line < 2.0 + std::max(0.1, Unit / 2))
            colour = Blend(PlateSpace, DropRim, 0.35);
    }
    if (inPlates && (U < PlateLeft + 0.35 || U >= PlateRight - 0.35) && V >= RedTop && V < BlueBottom &&
        (V < RedBottom || V >= BlueTop))
        colour = Blend(colour, Black, 0.35);

    // A drop is a sphere lit from the upper left: its brightness runs from the rim grey to the centre grey, with a
    // white highlight.
    auto sphere = [&](double Cx, double Cy, double R) {
        const double dx = (U - Cx) / R, dy = (V - Cy) / R;
        const double rr = dx * dx + dy * dy;
        if (rr > 1.0)
            return;
        const double dz = std::sqrt(1.0 - rr);
        const double lx = -0.45, ly = -0.5, lz = 0.74;
        const double lambert = std::max(0.0, dx * lx + dy * ly + dz * lz);
        QRgb shade = Blend(DropRim, DropMiddle, std::min(1.0, lambert * 1.6));
        shade = Blend(shade, DropCentre, std::clamp((lambert - 0.6) * 2.5, 0.0, 1.0));
        const double reflect = 2.0 * (dx * lx + dy * ly + dz * lz) * dz - lz;
        shade = Blend(shade, White, std::clamp(std::pow(std::max(0.0, reflect), 30.0) * 1.5, 0.0, 1.0));
        // A dark outline a little thicker than the shading's own edge keeps the drop apart from the grey space.
        if (rr > std::pow(1.0 - std::max(0.06, 0.6 * Unit / R), 2))
            shade = Blend(shade, DropRim, 0.8);
        colour = shade;
    };
    sphere(DropX, DropY, DropR);
    sphere(SmallX, SmallY, SmallR);
    return colour;
}

QImage MakeSmoothIcon(int Size)
{
    const double unit = 32.0 / Size;
    constexpr int Samples = 4;
    QImage icon(Size, Size, QImage::Format_RGB32);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            double r = 0, g = 0, b = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx) {
                    const QRgb c = SmoothSceneColour((x + (sx + 0.5) / Samples) * unit,
                                                     (y + (sy + 0.5) / Samples) * unit, unit);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                }
            constexpr double n = Samples * Samples;
            icon.setPixel(x, y, qRgb(Clamp8(r / n), Clamp8(g / n), Clamp8(b / n)));
        }
    return icon.convertToFormat(QImage::Format_RGB888);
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
    std::vector<Output> all = {{QStringLiteral("apparatus.png"), MakeApparatus()},
                               {QStringLiteral("icon.png"), MakeIcon()}};
    for (int size : MenuIconSizes)
        all.push_back({QStringLiteral("icons/oeltropfen-%1.png").arg(size), MakeMenuIcon(size)});
    return all;
}

bool SamePixels(const QImage& A, const QImage& B)
{
    return A.size() == B.size() &&
           A.convertToFormat(QImage::Format_RGB32) == B.convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <assets folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    int failures = 0;
    for (const Output& o : MakeAll()) {
        const QString path = out.filePath(o.Name);
        if (check) {
            if (!SamePixels(QImage(path), o.Image)) {
                std::fprintf(stderr, "%s differs from what the generator draws\n", qPrintable(path));
                ++failures;
            }
        } else if (!QDir().mkpath(QFileInfo(path).path()) || !o.Image.save(path, "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
