// SPDX-License-Identifier: GPL-3.0-or-later
// The field of view enlarged for a projector: drawn at the screen's resolution, never a scaled picture. What is handed
// to the screen is checked here at the layout's size too.
#include "FieldView.h"

#include <gtest/gtest.h>

#include <QSet>
#include <string>
#include <vector>

#include "LayoutZoom.h"

namespace {

// Where the window's layout puts the apparatus picture and the paint box.
const QPoint PictureAt(8, 8);
const QPoint FieldAt(55, 107);

QRgb Rgb(const QImage& Image, int X, int Y)
{
    return Image.pixel(X, Y) & 0xFFFFFFu;
}

class ZoomedField : public testing::TestWithParam<double> {
protected:
    void SetUp() override { Start(GetParam()); }
    void TearDown() override
    {
        SetFieldZoom(1.0, PictureAt, FieldAt);
        CreateBackBuffer(FieldSize, FieldSize);
        ResetBackground();
        PresentField();
    }
    static void Start(double Factor)
    {
        SetFieldZoom(Factor, PictureAt, FieldAt);
        CreateBackBuffer(FieldSize, FieldSize);
        ResetBackground();
        PresentField();
    }
    // Screen pixels of the enlarged field where field pixel (Column, Row) begins.
    static QPoint Enlarged(int Column, int Row)
    {
        const double F = GetParam();
        return {ZoomedEdge(F, FieldAt.x() + Column) - ZoomedEdge(F, FieldAt.x()),
                ZoomedEdge(F, FieldAt.y() + Row) - ZoomedEdge(F, FieldAt.y())};
    }
    // The colours of the screen pixels in Area other than the empty field's grey.
    static QSet<QRgb> ColoursIn(const QImage& Image, const QRect& Area, int* Count = nullptr)
    {
        QSet<QRgb> Colours;
        int N = 0;
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y) {
            for (int X = Area.left(); X <= Area.right(); ++X) {
                if (Rgb(Image, X, Y) != FieldGray) {
                    Colours.insert(Rgb(Image, X, Y));
                    ++N;
                }
            }
        }
        if (Count != nullptr) {
            *Count = N;
        }
        return Colours;
    }
};

TEST_P(ZoomedField, TheEmptyFieldIsThePartOfTheEnlargedPictureUnderThePaintBox)
{
    const double F = GetParam();
    const QImage& Screen = ScreenField();
    ASSERT_EQ(Screen.size(), QSize(Enlarged(FieldSize, FieldSize).x(), Enlarged(FieldSize, FieldSize).y()));
    const QPoint Offset(ZoomedEdge(F, FieldAt.x()) - ZoomedEdge(F, PictureAt.x()),
                        ZoomedEdge(F, FieldAt.y()) - ZoomedEdge(F, PictureAt.y()));
    EXPECT_TRUE(Screen == ScreenApparatusPicture().copy(QRect(Offset, Screen.size())));
    // The middle of the field is the field's grey, however the picture was filtered.
    EXPECT_EQ(Rgb(Screen, Screen.width() / 2, Screen.height() / 2), FieldGray);
}

// The plate covers lie exactly on the plates: enlarged, each plate still begins and ends where its cover does,
// with the picture's own colours next to it, not a filtered blend that would show past the cover.
TEST_P(ZoomedField, ThePlatesKeepHardEdgesUnderTheirCovers)
{
    const double F = GetParam();
    const QImage& Small = ApparatusPicture();
    const QImage& Large = ScreenApparatusPicture();
    const auto Row = [F](int Y) { return ZoomedEdge(F, PictureAt.y() + Y) - ZoomedEdge(F, PictureAt.y()); };
    const int X = ZoomedEdge(F, PictureAt.x() + 200) - ZoomedEdge(F, PictureAt.x());
    struct Plate {
        int First, Last;  // picture rows
    };
    for (const Plate P : {Plate{22, 40}, Plate{600, 617}}) {
        EXPECT_EQ(Rgb(Large, X, Row(P.First) - 1), Rgb(Small, 200, P.First - 1)) << "above row " << P.First;
        EXPECT_EQ(Rgb(Large, X, Row(P.First)), Rgb(Small, 200, P.First)) << "row " << P.First;
        EXPECT_EQ(Rgb(Large, X, Row(P.Last + 1) - 1), Rgb(Small, 200, P.Last)) << "row " << P.Last;
        EXPECT_EQ(Rgb(Large, X, Row(P.Last + 1)), Rgb(Small, 200, P.Last + 1)) << "below row " << P.Last;
    }
}

TEST_P(ZoomedField, ScaleLinesAreEquallyThickAndSpanTheirColumns)
{
    DrawScaleLines(true);
    const QImage& Screen = ScreenField();
    const int Thick = ZoomedLineWidth(GetParam());
    struct Line {
        int Row, Start, End;
    };
    const Line Lines[] = {{70, 100, 340}, {220, 40, 400}, {370, 100, 340}};
    for (const Line& L : Lines) {
        const QPoint Begin = Enlarged(L.Start, L.Row);
        const QPoint End = Enlarged(L.End, L.Row);
        const int Middle = (Begin.x() + End.x()) / 2;
        int Black = 0;
        for (int Y = Begin.y() - 3; Y <= Begin.y() + Thick + 3; ++Y) {
            Black += Rgb(Screen, Middle, Y) == 0 ? 1 : 0;
        }
        EXPECT_EQ(Black, Thick) << "row " << L.Row;
        EXPECT_EQ(Rgb(Screen, Begin.x(), Begin.y()), 0u) << "row " << L.Row;
        EXPECT_EQ(Rgb(Screen, End.x() - 1, Begin.y()), 0u) << "row " << L.Row;
        EXPECT_EQ(Rgb(Screen, Begin.x() - 1, Begin.y()), FieldGray) << "row " << L.Row;
        EXPECT_EQ(Rgb(Screen, End.x(), Begin.y()), FieldGray) << "row " << L.Row;
    }
    DrawScaleLines(false);
    for (const Line& L : Lines) {
        const QPoint Begin = Enlarged(L.Start, L.Row);
        EXPECT_TRUE(
            ColoursIn(ScreenField(), QRect(Begin, QPoint(Enlarged(L.End, L.Row).x() - 1, Begin.y() + Thick - 1)))
                .isEmpty())
            << "row " << L.Row;
    }
}

TEST_P(ZoomedField, ADropShowsTheSameRingsLargerAndItsEraseLeavesTheEmptyField)
{
    const double F = GetParam();
    for (int Radius : {1, 3, 7, 11}) {
        SCOPED_TRACE("radius " + std::to_string(Radius));
        const int Column = 201 + Radius, Row = 230;
        const QRect Near(QPoint(Column - 20, Row - 20), QPoint(Column + 20, Row + 20));
        DrawDrop(Column, Row, Radius, 0);
        PresentField();
        int Small = 0, Large = 0;
        const QSet<QRgb> AtLayoutSize = ColoursIn(PresentedField(), Near, &Small);
        const QSet<QRgb> OnScreen =
            ColoursIn(ScreenField(),
                      QRect(Enlarged(Near.left(), Near.top()), Enlarged(Near.right() + 1, Near.bottom() + 1)), &Large);
        // Every ring that shows at the layout's size shows enlarged, and nothing else does.
        EXPECT_EQ(OnScreen, AtLayoutSize);
        // About the area enlarged: the factor squared, give or take the rings' rounding.
        EXPECT_GT(Large, Small * F * F * 0.7);
        EXPECT_LT(Large, Small * F * F * 1.4 + 4 * F * F);
        // Drawn anew, not a picture stretched unevenly: symmetric about its middle pixel, as it is at the layout's
        // size (a whole factor's blocks are symmetric about a block, which the test of whole factors covers).
        const QImage& Screen = ScreenField();
        const int Cx = static_cast<int>((FieldAt.x() + Column + 0.5) * F) - ZoomedEdge(F, FieldAt.x());
        const int Cy = static_cast<int>((FieldAt.y() + Row + 0.5) * F) - ZoomedEdge(F, FieldAt.y());
        int Asymmetric = 0;
        const int Reach = static_cast<int>((Radius + 3) * F);
        for (int Dy = -Reach; Dy <= Reach; ++Dy) {
            for (int Dx = 1; Dx <= Reach; ++Dx) {
                Asymmetric += Rgb(Screen, Cx + Dx, Cy + Dy) != Rgb(Screen, Cx - Dx, Cy + Dy) ? 1 : 0;
                Asymmetric += Rgb(Screen, Cx + Dy, Cy + Dx) != Rgb(Screen, Cx + Dy, Cy - Dx) ? 1 : 0;
            }
        }
        if (!IsWholeZoom(F)) {
            EXPECT_EQ(Asymmetric, 0);
        }
        EraseDrop(Column, Row, Radius);
        PresentField();
        EXPECT_TRUE(ColoursIn(ScreenField(),
                              QRect(Enlarged(Near.left(), Near.top()), Enlarged(Near.right() + 1, Near.bottom() + 1)))
                        .isEmpty());
    }
}

TEST_P(ZoomedField, NothingReachesTheScreenBeforeItIsPresented)
{
    const QImage Before = ScreenField().copy();
    DrawDrop(220, 220, 9, 0);
    DrawDrop(100, 300, 4, 4.1e-5);
    EXPECT_TRUE(ScreenField() == Before);
    PresentField();
    EXPECT_FALSE(ScreenField() == Before);
    ShowEmptyField();
    EXPECT_TRUE(ScreenField() == Before);
}

// Whole factors repeat every pixel of the field as a square block: the screen is the layout-size picture enlarged
// pixel for pixel, drops, erasures, lines and background alike.
using WholeZoomedField = ZoomedField;

TEST_P(WholeZoomedField, TheScreenIsThePresentedPictureInBlocks)
{
    const double F = GetParam();
    DrawScaleLines(true);
    DrawDrop(220, 220, 11, 0);
    DrawDrop(150, 270, 5, 4.15e-5);
    DrawDrop(300, 120, 2, 0);
    EraseDrop(150, 270, 5);
    DrawDrop(-3, 440, 6, 0);  // partly outside the field
    PresentField();
    const int K = static_cast<int>(F);
    EXPECT_TRUE(ScreenField() == PresentedField().scaled(FieldSize * K, FieldSize * K));
}

// Records the areas the screen is told about.
struct AreaRecorder : FieldScreen {
    std::vector<QRect> Areas;
    void FieldPresented(const QRect& Area) override { Areas.push_back(Area); }
};

// The recorded areas are exactly the pixels in which Before and After differ, each told once.
void ExpectToldExactly(const std::vector<QRect>& Areas, const QImage& Before, const QImage& After)
{
    std::vector<char> Told(static_cast<size_t>(Before.width()) * Before.height(), 0);
    int Unchanged = 0, Twice = 0;
    for (const QRect& R : Areas) {
        for (int Y = R.top(); Y <= R.bottom(); ++Y) {
            for (int X = R.left(); X <= R.right(); ++X) {
                Unchanged += Rgb(Before, X, Y) == Rgb(After, X, Y) ? 1 : 0;
                char& Mark = Told[static_cast<size_t>(Y) * Before.width() + X];
                Twice += Mark;
                Mark = 1;
            }
        }
    }
    int Missed = 0;
    for (int Y = 0; Y < Before.height(); ++Y) {
        for (int X = 0; X < Before.width(); ++X) {
            Missed += Rgb(Before, X, Y) != Rgb(After, X, Y) && Told[static_cast<size_t>(Y) * Before.width() + X] == 0;
        }
    }
    EXPECT_EQ(Unchanged, 0) << "unchanged pixels handed to the screen";
    EXPECT_EQ(Twice, 0) << "pixels handed over twice in one present";
    EXPECT_EQ(Missed, 0) << "changed pixels not handed over";
}

// Only pixels whose value changes reach the screen: the lines and a drop drawn again over an unchanged picture hand
// over nothing, and after a drop was erased across a line, the erase and the lines drawn again each hand over exactly
// the line's erased pixels.
using ScreenChanges = ZoomedField;

TEST_P(ScreenChanges, OnlyChangedPixelsAreHandedToTheScreen)
{
    AreaRecorder Recorder;
    SetFieldScreen(&Recorder);
    DrawScaleLines(true);
    DrawDrop(300, 145, 4, 0);  // between two lines
    PresentField();
    const QImage Drawn = ScreenField().copy();
    Recorder.Areas.clear();
    DrawScaleLines(true);
    DrawDrop(300, 145, 4, 0);
    PresentField();
    EXPECT_TRUE(Recorder.Areas.empty());
    Recorder.Areas.clear();

    EraseDrop(200, 222, 5);  // across the line in row 220, over otherwise empty field
    PresentField();
    const QImage Erased = ScreenField().copy();
    EXPECT_FALSE(Erased == Drawn);
    ExpectToldExactly(Recorder.Areas, Drawn, Erased);
    Recorder.Areas.clear();
    DrawScaleLines(true);
    SetFieldScreen(nullptr);
    EXPECT_TRUE(ScreenField() == Drawn);
    ExpectToldExactly(Recorder.Areas, Erased, Drawn);
}

// A factor that changes with drops in the field (a rotated tablet): the screen's picture is what a field made at the
// new factor shows after the same drawing of what is there now; the field at the layout's size is untouched, and the
// screen is handed all of its new picture.
TEST(FollowedFieldZoom, ScreenShowsWhatTheNewFactorDrawsAndTheFieldKeepsItsPixels)
{
    const auto DrawNow = [] {
        DrawScaleLines(true);
        DrawDrop(220, 220, 11, 0);
        DrawDrop(150, 270, 5, 4.15e-5);
        DrawDrop(-3, 440, 6, 0);  // partly outside the field
    };
    const struct {
        double From, To;
    } Changes[] = {{1.0, 1.5}, {0.987, 0.763}, {2.0, 1.0}, {1.471, 3.0}};
    for (const auto& C : Changes) {
        SCOPED_TRACE("from " + std::to_string(C.From) + " to " + std::to_string(C.To));
        SetFieldZoom(C.To, PictureAt, FieldAt);
        CreateBackBuffer(FieldSize, FieldSize);
        ResetBackground();
        DrawNow();
        PresentField();
        const QImage Expected = ScreenField().copy();

        SetFieldZoom(C.From, PictureAt, FieldAt);
        CreateBackBuffer(FieldSize, FieldSize);
        ResetBackground();
        // What went before the drops' present places: a drop moved away and a line erased under it.
        DrawDrop(100, 120, 7, 0);
        EraseDrop(100, 120, 7);
        DrawNow();
        PresentField();
        const QImage Field = BackBuffer.copy();
        const QImage Presented = PresentedField().copy();

        AreaRecorder Recorder;
        SetFieldScreen(&Recorder);
        int Draws = 0;
        FollowFieldZoom(C.To, PictureAt, FieldAt, [&] {
            ++Draws;
            DrawNow();
        });
        SetFieldScreen(nullptr);
        EXPECT_EQ(Draws, C.To == 1.0 ? 0 : 1);
        EXPECT_TRUE(ScreenField() == Expected);
        EXPECT_TRUE(BackBuffer == Field);
        EXPECT_TRUE(PresentedField() == Presented);
        ASSERT_FALSE(Recorder.Areas.empty());
        EXPECT_EQ(Recorder.Areas.back(), ScreenField().rect());
    }
    SetFieldZoom(1.0, PictureAt, FieldAt);
    CreateBackBuffer(FieldSize, FieldSize);
    ResetBackground();
    PresentField();
}

std::string FactorName(const testing::TestParamInfo<double>& Info)
{
    std::string Name = std::to_string(Info.param).substr(0, 5);
    for (char& C : Name) {
        C = C == '.' ? '_' : C;
    }
    return "x" + Name;
}

INSTANTIATE_TEST_SUITE_P(Factors, ZoomedField, testing::Values(1.25, 1.5, 1.75, 1.471, 1.078, 2.0, 3.0), FactorName);
INSTANTIATE_TEST_SUITE_P(Factors, WholeZoomedField, testing::Values(2.0, 3.0), FactorName);
INSTANTIATE_TEST_SUITE_P(Factors, ScreenChanges, testing::Values(1.0, 1.5, 1.471, 2.0, 3.0), FactorName);

}  // namespace
