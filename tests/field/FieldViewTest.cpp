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
        QRect u;
        for (const QRect& r : Areas)
            u |= r;
        return u;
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
    int differing = 0;
    for (int y = 0; y < 440; ++y)
        for (int x = 0; x < 440; ++x)
            differing += At(BackBuffer, x, y) != (ApparatusPicture().pixel(x + 47, y + 99) & 0xFFFFFFu);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(At(BackBuffer, 220, 220), FieldGray);
    EXPECT_EQ(At(BackBuffer, 0, 0), RGB(193, 193, 193));
}

// The distinct levels met along the drop's centre row, from the left edge of the disc to its centre.
static std::vector<int> LevelsTowardCentre(int Column, int Row)
{
    std::vector<int> levels;
    for (int x = Column - 12; x <= Column; ++x) {
        const TColor c = At(BackBuffer, x, Row);
        if (c == FieldGray)
            continue;
        const int g = qRed(c);
        if (levels.empty() || levels.back() != g)
            levels.push_back(g);
    }
    return levels;
}

struct RingCase {
    const char* Name;
    int PixelRadius;
    double CentreDistance;
    std::vector<int> Levels; // outermost first; the last is the centre's
};

void PrintTo(const RingCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class DropRings : public Field, public testing::WithParamInterface<RingCase> {};

TEST_P(DropRings, ShowTheirLevelsFromOutsideToCentre)
{
    const RingCase& c = GetParam();
    FillField();
    DrawDrop(220, 220, c.PixelRadius, c.CentreDistance);
    EXPECT_EQ(LevelsTowardCentre(220, 220), c.Levels);
    EXPECT_EQ(Level(BackBuffer, 220, 220), c.Levels.back());
    // The disc is symmetric about its centre pixel, across both axes.
    for (int d = 1; d <= c.PixelRadius + 3; ++d) {
        EXPECT_EQ(At(BackBuffer, 220 - d, 220), At(BackBuffer, 220 + d, 220)) << d;
        EXPECT_EQ(At(BackBuffer, 220, 220 - d), At(BackBuffer, 220 + d, 220)) << d;
    }
    // Every drawn colour is a grey.
    for (int y = 210; y <= 230; ++y)
        for (int x = 210; x <= 230; ++x) {
            const QRgb p = BackBuffer.pixel(x, y);
            EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
        }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DropRings,
    testing::Values(RingCase{"Radius1", 1, 0.0, {85}}, RingCase{"Radius2", 2, 1e-5, {85, 165}},
                    RingCase{"Radius3", 3, 2e-5, {86, 139, 192}}, RingCase{"Radius4", 4, 3e-5, {85, 125, 165, 205}},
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
    QPainter painter(&Image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::white);
    for (int i = PixelRadius; i >= 1; --i) {
        QPen pen(QColor(Levels[i], Levels[i], Levels[i]));
        pen.setWidth(3);
        painter.setPen(pen);
        painter.drawEllipse(QRectF(Column - i + 0.5, Row - i + 0.5, 2.0 * i, 2.0 * i));
    }
    painter.end();
    if (QRect(0, 0, Image.width(), Image.height()).contains(Column, Row))
        Image.setPixel(Column, Row, qRgb(Levels[1], Levels[1], Levels[1]));
}

struct Spot {
    const char* Name;
    int Column, Row;
};
static const Spot Spots[] = {
    {"Centre", 220, 220}, {"OffCentre", 97, 301}, {"TopLeftCorner", 0, 0}, {"RightEdge", 439, 200},
    {"BottomEdgeNearLeft", 3, 437}, {"PartlyOutside", -4, 100},
};

TEST_F(Field, DrawThenEraseLeavesOnlyFieldGrayAndNoWhiteEver)
{
    for (int radius = 1; radius <= 7; ++radius)
        for (const Spot& s : Spots) {
            SCOPED_TRACE(std::string(s.Name) + " radius " + std::to_string(radius));
            FillField();
            DrawDrop(s.Column, s.Row, radius, 0);
            int white = 0, changed = 0;
            for (int y = 0; y < 440; ++y)
                for (int x = 0; x < 440; ++x) {
                    white += At(BackBuffer, x, y) == RGB(255, 255, 255);
                    changed += At(BackBuffer, x, y) != FieldGray;
                }
            EXPECT_EQ(white, 0);
            if (QRect(0, 0, 440, 440).contains(s.Column, s.Row)) {
                EXPECT_GT(changed, 0);
            }
            EraseDrop(s.Column, s.Row, radius);
            int left = 0;
            for (int y = 0; y < 440; ++y)
                for (int x = 0; x < 440; ++x)
                    left += At(BackBuffer, x, y) != FieldGray;
            EXPECT_EQ(left, 0);
        }
}

TEST_F(Field, DropMatchesPainterDrawnRingsEvenAtTheEdges)
{
    for (int radius = 1; radius <= 7; ++radius)
        for (const Spot& s : Spots) {
            SCOPED_TRACE(std::string(s.Name) + " radius " + std::to_string(radius));
            FillField();
            // Scale lines underneath show that only the drop's own pixels change.
            DrawScaleLines(true);
            QImage expected = BackBuffer.copy();
            const int step = static_cast<int>(Round(160.0L / radius));
            std::vector<int> levels(radius + 1);
            for (int i = 1; i <= radius; ++i)
                levels[i] = 245 - i * step;
            PaintReferenceDrop(expected, s.Column, s.Row, radius, levels);
            DrawDrop(s.Column, s.Row, radius, 0);
            EXPECT_TRUE(BackBuffer == expected);
        }
}

TEST_F(Field, DropsFarPastTheRimChangeNothing)
{
    // Unstable drops waiting for removal can carry any row, up to the ends of the integer range.
    const std::int32_t far[] = {INT32_MIN, -100000, -12, 452, 100000, INT32_MAX};
    FillField();
    const QImage before = BackBuffer.copy();
    for (std::int32_t row : far)
        for (std::int32_t column : {INT32_MIN, 220, INT32_MAX}) {
            DrawDrop(column, row, 5, 4.5e-5);
            EraseDrop(column, row, 7);
        }
    EXPECT_TRUE(BackBuffer == before);
}

TEST_F(Field, WiderEraseCoversTheDropAndItsNeighbourhood)
{
    // The run loop removes a drop by erasing it 2 pixels wider; that covers the drop drawn at the row next to it.
    FillField();
    DrawDrop(150, 150, 5, 0);
    DrawDrop(150, 151, 5, 0);
    EraseDrop(150, 151, 7);
    int left = 0;
    for (int y = 130; y < 170; ++y)
        for (int x = 130; x < 170; ++x)
            left += At(BackBuffer, x, y) != FieldGray;
    EXPECT_EQ(left, 0);
}

TEST_F(Field, EraseWithRadiusZeroSetsOnlyTheCentrePixel)
{
    FillField();
    DrawDrop(100, 100, 3, 0);
    const QImage before = BackBuffer.copy();
    EraseDrop(100, 100, 0);
    for (int y = 90; y <= 110; ++y)
        for (int x = 90; x <= 110; ++x)
            EXPECT_EQ(At(BackBuffer, x, y), (x == 100 && y == 100) ? FieldGray : At(before, x, y));
}

struct LineSpan {
    int Row, First, Last;
};
static const LineSpan LineSpans[] = {{70, 100, 339},  {120, 75, 364}, {170, 55, 384}, {220, 40, 399},
                                     {270, 55, 384}, {320, 75, 364}, {370, 100, 339}};

TEST_F(Field, ScaleLinesCoverExactlyTheirColumns)
{
    const QImage before = BackBuffer.copy();
    DrawScaleLines(true);
    for (const LineSpan& l : LineSpans) {
        int black = 0;
        for (int x = 0; x < 440; ++x)
            black += At(BackBuffer, x, l.Row) == RGB(0, 0, 0);
        EXPECT_EQ(black, l.Last - l.First + 1) << "row " << l.Row;
        EXPECT_EQ(At(BackBuffer, l.First, l.Row), RGB(0, 0, 0));
        EXPECT_EQ(At(BackBuffer, l.Last, l.Row), RGB(0, 0, 0));
        // The end column is not drawn.
        EXPECT_EQ(At(BackBuffer, l.Last + 1, l.Row), At(before, l.Last + 1, l.Row));
    }
    // Nothing off the seven rows changes.
    int changedElsewhere = 0;
    for (int y = 0; y < 440; ++y) {
        if (y >= 70 && y <= 370 && y % 50 == 20)
            continue;
        for (int x = 0; x < 440; ++x)
            changedElsewhere += At(BackBuffer, x, y) != At(before, x, y);
    }
    EXPECT_EQ(changedElsewhere, 0);
    EXPECT_EQ(At(BackBuffer, 400, 220), FieldGray);
}

TEST_F(Field, ScaleLinesTwiceEqualOnceAndPaintingOverRestoresTheField)
{
    const QImage empty = BackBuffer.copy();
    DrawScaleLines(true);
    const QImage once = BackBuffer.copy();
    DrawScaleLines(true);
    EXPECT_TRUE(BackBuffer == once);
    DrawScaleLines(false);
    EXPECT_TRUE(BackBuffer == empty);
    DrawScaleLines(false);
    EXPECT_TRUE(BackBuffer == empty);
}

TEST_F(Field, PaintingLinesOverAlsoPaintsOverDropPixelsOnTheirRows)
{
    DrawDrop(200, 220, 4, 0);
    const QImage withDrop = BackBuffer.copy();
    DrawScaleLines(false);
    for (int y = 210; y <= 230; ++y)
        for (int x = 190; x <= 210; ++x)
            EXPECT_EQ(At(BackBuffer, x, y), y == 220 ? FieldGray : At(withDrop, x, y)) << x << "," << y;
}

TEST_F(Field, DrawingChangesTheScreenOnlyWhenPresented)
{
    const QImage shown = PresentedField().copy();
    DrawDrop(220, 220, 5, 0);
    EraseDrop(100, 100, 3);
    EXPECT_TRUE(PresentedField() == shown);
    EXPECT_TRUE(Screen.Areas.empty());
    PresentField();
    EXPECT_TRUE(PresentedField() == BackBuffer);

    const QImage withDrop = PresentedField().copy();
    ResetBackground();
    DrawDrop(30, 400, 2, 0);
    EXPECT_TRUE(PresentedField() == withDrop);
    PresentField();
    EXPECT_TRUE(PresentedField() == BackBuffer);
    // The presented picture is a picture of its own, not BackBuffer's data shared.
    EXPECT_NE(PresentedField().constBits(), BackBuffer.constBits());
}

TEST_F(Field, ScreenIsToldTheChangedAreasOnce)
{
    const QImage before = BackBuffer.copy();
    EraseDrop(100, 100, 5);
    DrawDrop(100, 101, 5, 0);
    DrawDrop(300, 350, 3, 0);
    PresentField();
    ASSERT_FALSE(Screen.Areas.empty());
    // Every changed pixel lies in an announced area, and the areas stay small.
    for (int y = 0; y < 440; ++y)
        for (int x = 0; x < 440; ++x)
            if (At(BackBuffer, x, y) != At(before, x, y)) {
                bool announced = false;
                for (const QRect& r : Screen.Areas)
                    announced = announced || r.contains(x, y);
                EXPECT_TRUE(announced) << x << "," << y;
            }
    int announcedPixels = 0;
    for (const QRect& r : Screen.Areas)
        announcedPixels += r.width() * r.height();
    EXPECT_LT(announcedPixels, 2 * 17 * 18);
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
    int announcedPixels = 0;
    for (const QRect& r : Screen.Areas)
        announcedPixels += r.width() * r.height();
    EXPECT_EQ(announcedPixels, 240 + 290 + 330 + 360 + 330 + 290 + 240);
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
    const QImage drawn = BackBuffer.copy();
    QImage empty = BackBuffer.copy();
    {
        QPainter p(&empty);
        p.drawImage(QPoint(BackgroundOffsetX, BackgroundOffsetY), ApparatusPicture());
    }
    Screen.Areas.clear();
    ShowEmptyField();
    EXPECT_TRUE(PresentedField() == empty);
    EXPECT_EQ(Screen.Union(), QRect(0, 0, 440, 440));
    EXPECT_TRUE(BackBuffer == drawn);
    // Without any new drawing, the next present brings back the whole current picture.
    Screen.Areas.clear();
    PresentField();
    EXPECT_TRUE(PresentedField() == drawn);
    EXPECT_EQ(Screen.Union(), QRect(0, 0, 440, 440));
}

TEST_F(Field, RepaintBetweenPresentsShowsTheLastPresentedPicture)
{
    DrawDrop(220, 220, 5, 0);
    PresentField();
    const QImage presented = BackBuffer.copy();
    // Drawing goes on after the present; a repaint now must still show the floating drop as presented.
    EraseDrop(220, 220, 5);
    DrawDrop(220, 222, 5, 0);
    EXPECT_TRUE(PresentedField() == presented);
    EXPECT_NE(At(PresentedField(), 220, 220), FieldGray);
}
