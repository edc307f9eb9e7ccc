// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldView.h"

#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>
#include "CaseName.h"

static TColor At(const QImage& Image, int X, int Y)
{
    return Image.pixel(X, Y) & 0xFFFFFFu;
}

static int Level(const QImage& Image, int X, int Y)
{
    return qRed(Image.pixel(X, Y));
}

// Records what the screen is told.
struct RecordingScreen : FieldScreen {
    std::vector<QRect> Areas;
    void FieldPresented(const QRect& Area) override { Areas.push_back(Area); }
    QRect Union() const
    {
        QRect U;
        for (const QRect& R : Areas)
            U |= R;
        return U;
    }
};

class Field : public testing::Test {
protected:
    RecordingScreen Screen;
    void SetUp() override
    {
        CreateBackBuffer(FieldSize, FieldSize);
        ResetBackground();
        PresentField();
        SetFieldScreen(&Screen);
    }
    void TearDown() override { SetFieldScreen(nullptr); }
    static void FillField() { BackBuffer.fill(QColor::fromRgb(FieldGray)); }
};

TEST_F(Field, BackgroundIsThePictureSquareUnderThePaintBox)
{
    ASSERT_EQ(BackBuffer.size(), QSize(440, 440));
    ASSERT_EQ(BackBuffer.format(), QImage::Format_RGB32);
    DrawDrop(220, 220, 5, 0);
    DrawScaleLines(true);
    ResetBackground();
    int Differing = 0;
    for (int Y = 0; Y < 440; ++Y)
        for (int X = 0; X < 440; ++X)
            Differing += At(BackBuffer, X, Y) != (ApparatusPicture().pixel(X + 47, Y + 99) & 0xFFFFFFu);
    EXPECT_EQ(Differing, 0);
    EXPECT_EQ(At(BackBuffer, 220, 220), FieldGray);
    EXPECT_EQ(At(BackBuffer, 0, 0), RGB(193, 193, 193));
}

// The distinct levels met along the drop's centre row, from the left edge of the disc to its centre.
static std::vector<int> LevelsTowardCentre(int Column, int Row)
{
    std::vector<int> Levels;
    for (int X = Column - 12; X <= Column; ++X) {
        const TColor C = At(BackBuffer, X, Row);
        if (C == FieldGray)
            continue;
        const int G = qRed(C);
        if (Levels.empty() || Levels.back() != G)
            Levels.push_back(G);
    }
    return Levels;
}

struct RingCase {
    const char* Name;
    int PixelRadius;
    double CentreDistance;
    std::vector<int> Levels;  // outermost first; the last is the centre's
};

void PrintTo(const RingCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class DropRings : public Field, public testing::WithParamInterface<RingCase> {};

TEST_P(DropRings, ShowTheirLevelsFromOutsideToCentre)
{
    const RingCase& C = GetParam();
    FillField();
    DrawDrop(220, 220, C.PixelRadius, C.CentreDistance);
    EXPECT_EQ(LevelsTowardCentre(220, 220), C.Levels);
    EXPECT_EQ(Level(BackBuffer, 220, 220), C.Levels.back());
    // The disc is symmetric about its centre pixel, across both axes.
    for (int D = 1; D <= C.PixelRadius + 3; ++D) {
        EXPECT_EQ(At(BackBuffer, 220 - D, 220), At(BackBuffer, 220 + D, 220)) << D;
        EXPECT_EQ(At(BackBuffer, 220, 220 - D), At(BackBuffer, 220 + D, 220)) << D;
    }
    // Every drawn colour is a grey.
    for (int Y = 210; Y <= 230; ++Y)
        for (int X = 210; X <= 230; ++X) {
            const QRgb P = BackBuffer.pixel(X, Y);
            EXPECT_TRUE(qRed(P) == qGreen(P) && qGreen(P) == qBlue(P));
        }
}

INSTANTIATE_TEST_SUITE_P(Levels, DropRings,
                         testing::Values(RingCase{"Radius1", 1, 0.0, {85}}, RingCase{"Radius2", 2, 1e-5, {85, 165}},
                                         RingCase{"Radius3", 3, 2e-5, {86, 139, 192}},
                                         RingCase{"Radius4", 4, 3e-5, {85, 125, 165, 205}},
                                         RingCase{"Radius5", 5, 0.0, {85, 117, 149, 181, 213}},
                                         RingCase{"Radius5AtFadeStartNoFade", 5, 4e-5, {85, 117, 149, 181, 213}},
                                         RingCase{"Radius2HalfwayThroughFade", 2, 4.11e-5, {170, 210}},
                                         RingCase{"Radius1HalfwayThroughFade", 1, 4.11e-5, {170}},
                                         RingCase{"Radius5AtFadeEndAllWhite", 5, 4.22e-5, {255}},
                                         RingCase{"Radius3BeyondFadeEndStaysWhite", 3, 4.6e-5, {255}},
                                         RingCase{"Radius1FarBeyondFadeEndStaysWhite", 1, 1e-3, {255}}),
                         CaseName());

TEST_F(Field, FadeStartsOnlyStrictlyBeyondFadeStart)
{
    // Just past FadeStart the levels are the unfaded ones (the rounded fade is still 0) ...
    FillField();
    DrawDrop(220, 220, 5, 4.0005e-5);
    EXPECT_EQ(LevelsTowardCentre(220, 220), (std::vector<int>{85, 117, 149, 181, 213}));
    // ... one pixel beyond it every ring is lighter by an eleventh of its distance to white, rounded.
    FillField();
    DrawDrop(220, 220, 5, 4.02e-5);
    EXPECT_EQ(LevelsTowardCentre(220, 220), (std::vector<int>{100, 130, 159, 188, 217}));
}

// Draws a drop the plain way, ellipse by ellipse with a painter, for comparison with DrawDrop.
static void PaintReferenceDrop(QImage& Image, int Column, int Row, int PixelRadius, const std::vector<int>& Levels)
{
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setBrush(Qt::white);
    for (int I = PixelRadius; I >= 1; --I) {
        QPen Pen(QColor(Levels[I], Levels[I], Levels[I]));
        Pen.setWidth(3);
        Painter.setPen(Pen);
        Painter.drawEllipse(QRectF(Column - I + 0.5, Row - I + 0.5, 2.0 * I, 2.0 * I));
    }
    Painter.end();
    if (QRect(0, 0, Image.width(), Image.height()).contains(Column, Row))
        Image.setPixel(Column, Row, qRgb(Levels[1], Levels[1], Levels[1]));
}

struct Spot {
    const char* Name;
    int Column, Row;
};
static const Spot Spots[] = {
    {"Centre", 220, 220},    {"OffCentre", 97, 301},         {"TopLeftCorner", 0, 0},
    {"RightEdge", 439, 200}, {"BottomEdgeNearLeft", 3, 437}, {"PartlyOutside", -4, 100},
};

TEST_F(Field, DrawThenEraseLeavesOnlyFieldGrayAndNoWhiteEver)
{
    for (int Radius = 1; Radius <= 7; ++Radius)
        for (const Spot& S : Spots) {
            SCOPED_TRACE(std::string(S.Name) + " radius " + std::to_string(Radius));
            FillField();
            DrawDrop(S.Column, S.Row, Radius, 0);
            int White = 0, Changed = 0;
            for (int Y = 0; Y < 440; ++Y)
                for (int X = 0; X < 440; ++X) {
                    White += At(BackBuffer, X, Y) == RGB(255, 255, 255);
                    Changed += At(BackBuffer, X, Y) != FieldGray;
                }
            EXPECT_EQ(White, 0);
            if (QRect(0, 0, 440, 440).contains(S.Column, S.Row)) {
                EXPECT_GT(Changed, 0);
            }
            EraseDrop(S.Column, S.Row, Radius);
            int Left = 0;
            for (int Y = 0; Y < 440; ++Y)
                for (int X = 0; X < 440; ++X)
                    Left += At(BackBuffer, X, Y) != FieldGray;
            EXPECT_EQ(Left, 0);
        }
}

TEST_F(Field, DropMatchesPainterDrawnRingsEvenAtTheEdges)
{
    for (int Radius = 1; Radius <= 7; ++Radius)
        for (const Spot& S : Spots) {
            SCOPED_TRACE(std::string(S.Name) + " radius " + std::to_string(Radius));
            FillField();
            // Scale lines underneath show that only the drop's own pixels change.
            DrawScaleLines(true);
            QImage Expected = BackBuffer.copy();
            const int Step = static_cast<int>(Round(160.0L / Radius));
            std::vector<int> Levels(Radius + 1);
            for (int I = 1; I <= Radius; ++I)
                Levels[I] = 245 - I * Step;
            PaintReferenceDrop(Expected, S.Column, S.Row, Radius, Levels);
            DrawDrop(S.Column, S.Row, Radius, 0);
            EXPECT_TRUE(BackBuffer == Expected);
        }
}

TEST_F(Field, DropsFarPastTheRimChangeNothing)
{
    // Unstable drops waiting for removal can carry any row, up to the ends of the integer range.
    const std::int32_t Far[] = {INT32_MIN, -100000, -12, 452, 100000, INT32_MAX};
    FillField();
    const QImage Before = BackBuffer.copy();
    for (std::int32_t Row : Far)
        for (std::int32_t Column : {INT32_MIN, 220, INT32_MAX}) {
            DrawDrop(Column, Row, 5, 4.5e-5);
            EraseDrop(Column, Row, 7);
        }
    EXPECT_TRUE(BackBuffer == Before);
}

TEST_F(Field, WiderEraseCoversTheDropAndItsNeighbourhood)
{
    // The run loop removes a drop by erasing it 2 pixels wider; that covers the drop drawn at the row next to it.
    FillField();
    DrawDrop(150, 150, 5, 0);
    DrawDrop(150, 151, 5, 0);
    EraseDrop(150, 151, 7);
    int Left = 0;
    for (int Y = 130; Y < 170; ++Y)
        for (int X = 130; X < 170; ++X)
            Left += At(BackBuffer, X, Y) != FieldGray;
    EXPECT_EQ(Left, 0);
}

TEST_F(Field, EraseWithRadiusZeroSetsOnlyTheCentrePixel)
{
    FillField();
    DrawDrop(100, 100, 3, 0);
    const QImage Before = BackBuffer.copy();
    EraseDrop(100, 100, 0);
    for (int Y = 90; Y <= 110; ++Y)
        for (int X = 90; X <= 110; ++X)
            EXPECT_EQ(At(BackBuffer, X, Y), (X == 100 && Y == 100) ? FieldGray : At(Before, X, Y));
}

struct LineSpan {
    int Row, First, Last;
};
static const LineSpan LineSpans[] = {{70, 100, 339}, {120, 75, 364}, {170, 55, 384}, {220, 40, 399},
                                     {270, 55, 384}, {320, 75, 364}, {370, 100, 339}};

TEST_F(Field, ScaleLinesCoverExactlyTheirColumns)
{
    const QImage Before = BackBuffer.copy();
    DrawScaleLines(true);
    for (const LineSpan& L : LineSpans) {
        int Black = 0;
        for (int X = 0; X < 440; ++X)
            Black += At(BackBuffer, X, L.Row) == RGB(0, 0, 0);
        EXPECT_EQ(Black, L.Last - L.First + 1) << "row " << L.Row;
        EXPECT_EQ(At(BackBuffer, L.First, L.Row), RGB(0, 0, 0));
        EXPECT_EQ(At(BackBuffer, L.Last, L.Row), RGB(0, 0, 0));
        // The end column is not drawn.
        EXPECT_EQ(At(BackBuffer, L.Last + 1, L.Row), At(Before, L.Last + 1, L.Row));
    }
    // Nothing off the seven rows changes.
    int ChangedElsewhere = 0;
    for (int Y = 0; Y < 440; ++Y) {
        if (Y >= 70 && Y <= 370 && Y % 50 == 20)
            continue;
        for (int X = 0; X < 440; ++X)
            ChangedElsewhere += At(BackBuffer, X, Y) != At(Before, X, Y);
    }
    EXPECT_EQ(ChangedElsewhere, 0);
    EXPECT_EQ(At(BackBuffer, 400, 220), FieldGray);
}

TEST_F(Field, ScaleLinesTwiceEqualOnceAndPaintingOverRestoresTheField)
{
    const QImage Empty = BackBuffer.copy();
    DrawScaleLines(true);
    const QImage Once = BackBuffer.copy();
    DrawScaleLines(true);
    EXPECT_TRUE(BackBuffer == Once);
    DrawScaleLines(false);
    EXPECT_TRUE(BackBuffer == Empty);
    DrawScaleLines(false);
    EXPECT_TRUE(BackBuffer == Empty);
}

TEST_F(Field, PaintingLinesOverAlsoPaintsOverDropPixelsOnTheirRows)
{
    DrawDrop(200, 220, 4, 0);
    const QImage WithDrop = BackBuffer.copy();
    DrawScaleLines(false);
    for (int Y = 210; Y <= 230; ++Y)
        for (int X = 190; X <= 210; ++X)
            EXPECT_EQ(At(BackBuffer, X, Y), Y == 220 ? FieldGray : At(WithDrop, X, Y)) << X << "," << Y;
}

TEST_F(Field, DrawingChangesTheScreenOnlyWhenPresented)
{
    const QImage Shown = PresentedField().copy();
    DrawDrop(220, 220, 5, 0);
    EraseDrop(100, 100, 3);
    EXPECT_TRUE(PresentedField() == Shown);
    EXPECT_TRUE(Screen.Areas.empty());
    PresentField();
    EXPECT_TRUE(PresentedField() == BackBuffer);

    const QImage WithDrop = PresentedField().copy();
    ResetBackground();
    DrawDrop(30, 400, 2, 0);
    EXPECT_TRUE(PresentedField() == WithDrop);
    PresentField();
    EXPECT_TRUE(PresentedField() == BackBuffer);
    // The presented picture is a picture of its own, not BackBuffer's data shared.
    EXPECT_NE(PresentedField().constBits(), BackBuffer.constBits());
}

TEST_F(Field, ScreenIsToldTheChangedAreasOnce)
{
    const QImage Before = BackBuffer.copy();
    EraseDrop(100, 100, 5);
    DrawDrop(100, 101, 5, 0);
    DrawDrop(300, 350, 3, 0);
    PresentField();
    ASSERT_FALSE(Screen.Areas.empty());
    // Every changed pixel lies in an announced area, and the areas stay small.
    for (int Y = 0; Y < 440; ++Y)
        for (int X = 0; X < 440; ++X)
            if (At(BackBuffer, X, Y) != At(Before, X, Y)) {
                bool Announced = false;
                for (const QRect& R : Screen.Areas)
                    Announced = Announced || R.contains(X, Y);
                EXPECT_TRUE(Announced) << X << "," << Y;
            }
    int AnnouncedPixels = 0;
    for (const QRect& R : Screen.Areas)
        AnnouncedPixels += R.width() * R.height();
    EXPECT_LT(AnnouncedPixels, 2 * 17 * 18);
    // Nothing changed since: a further present announces nothing.
    Screen.Areas.clear();
    PresentField();
    PresentField();
    EXPECT_TRUE(Screen.Areas.empty());
}

TEST_F(Field, ScaleLinesAnnounceTheirRowsNotTheWholeField)
{
    DrawScaleLines(true);
    EXPECT_TRUE(PresentedField() == BackBuffer);
    int AnnouncedPixels = 0;
    for (const QRect& R : Screen.Areas)
        AnnouncedPixels += R.width() * R.height();
    EXPECT_EQ(AnnouncedPixels, 240 + 290 + 330 + 360 + 330 + 290 + 240);
}

TEST_F(Field, ResetAnnouncesTheWholeField)
{
    ResetBackground();
    PresentField();
    EXPECT_EQ(Screen.Union(), QRect(0, 0, 440, 440));
}

TEST_F(Field, EmptyFieldIsShownAtOnceAndTheNextPresentRestoresEverything)
{
    DrawScaleLines(true);
    DrawDrop(220, 120, 4, 0);
    PresentField();
    const QImage Drawn = BackBuffer.copy();
    QImage Empty = BackBuffer.copy();
    {
        QPainter P(&Empty);
        P.drawImage(QPoint(BackgroundOffsetX, BackgroundOffsetY), ApparatusPicture());
    }
    Screen.Areas.clear();
    ShowEmptyField();
    EXPECT_TRUE(PresentedField() == Empty);
    EXPECT_EQ(Screen.Union(), QRect(0, 0, 440, 440));
    EXPECT_TRUE(BackBuffer == Drawn);
    // Without any new drawing, the next present brings back the whole current picture.
    Screen.Areas.clear();
    PresentField();
    EXPECT_TRUE(PresentedField() == Drawn);
    EXPECT_EQ(Screen.Union(), QRect(0, 0, 440, 440));
}

TEST_F(Field, RepaintBetweenPresentsShowsTheLastPresentedPicture)
{
    DrawDrop(220, 220, 5, 0);
    PresentField();
    const QImage Presented = BackBuffer.copy();
    // Drawing goes on after the present; a repaint now must still show the floating drop as presented.
    EraseDrop(220, 220, 5);
    DrawDrop(220, 222, 5, 0);
    EXPECT_TRUE(PresentedField() == Presented);
    EXPECT_NE(At(PresentedField(), 220, 220), FieldGray);
}
