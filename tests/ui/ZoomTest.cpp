// SPDX-License-Identifier: GPL-3.0-or-later
// The window enlarged as a whole: every control where the layout puts it, enlarged edge by edge in the window, and
// the factor that fits the whole layout into a screen.

#include <gtest/gtest.h>
#include <QToolButton>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CaseName.h"
#include "DropMotion.h"
#include "DropTable.h"
#include "Experiment.h"
#include "ExperimentState.h"
#include "FieldView.h"
#include "LayoutZoom.h"
#include "Unit1.h"
#include "Zoom.h"

namespace {

QRect InWindow(const QWidget& Control)
{
    return {Control.mapTo(Control.window(), QPoint(0, 0)), Control.size()};
}

std::unique_ptr<TForm1> WindowAt(double Factor)
{
    SetLayoutZoom(Factor);
    ResetModelToProgramLoad();
    auto Window = std::make_unique<TForm1>();
    SetLayoutZoom(1.0);
    return Window;
}

class EnlargedWindow : public testing::TestWithParam<double> {
protected:
    void TearDown() override { SetFieldZoom(1.0, {}, {}); }
};

// The window at the layout's own size is the measure: enlarged, each edge of each control lies where that edge
// lies enlarged, so controls that meet keep meeting and a child keeps its place in its panel.
TEST_P(EnlargedWindow, EveryEdgeLiesWhereTheLayoutsEdgeLiesEnlarged)
{
    const double F = GetParam();
    const auto Small = WindowAt(1.0);
    const auto Large = WindowAt(F);
    const QList<QWidget*> SmallControls = Small->findChildren<QWidget*>();
    const QList<QWidget*> LargeControls = Large->findChildren<QWidget*>();
    ASSERT_EQ(SmallControls.size(), LargeControls.size());
    int Compared = 0;
    for (qsizetype I = 0; I < SmallControls.size(); ++I) {
        const QWidget& S = *SmallControls[I];
        const QWidget& L = *LargeControls[I];
        // Captions size themselves to their text, and the arrow buttons to their half of the arrows' control.
        if (dynamic_cast<const TLabel*>(&S) != nullptr || dynamic_cast<const QToolButton*>(&S) != nullptr ||
            S.parentWidget() == nullptr || S.isWindow()) {
            continue;
        }
        const QRect A = InWindow(S);
        const QRect B = InWindow(L);
        const QRect Expected(QPoint(ZoomedEdge(F, A.left()), ZoomedEdge(F, A.top())),
                             QPoint(ZoomedEdge(F, A.right() + 1) - 1, ZoomedEdge(F, A.bottom() + 1) - 1));
        EXPECT_EQ(B, Expected) << S.metaObject()->className() << " at " << A.x() << "," << A.y();
        ++Compared;
    }
    EXPECT_GT(Compared, 30);
    EXPECT_EQ(Large->Button2().font().pixelSize(), ZoomedEdge(F, 13));
    EXPECT_EQ(Large->Label7().font().pixelSize(), ZoomedEdge(F, 19));
}

// The stopwatch's longest readings stay whole in the enlarged box: their ink clear of the border on every side.
TEST_P(EnlargedWindow, LongReadingsLieInsideTheirBox)
{
    const auto Large = WindowAt(GetParam());
    TEdit& Reading = Large->Edit6();
    const int Line = ZoomedLineWidth(GetParam());
    for (const char* Text : {"0,35s", "12,35s", "59,99s"}) {
        Reading.SetText(Text);
        const QImage Shot = Reading.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect Inside = Shot.rect().adjusted(Line, Line, -Line, -Line);
        QRect Ink;
        for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y) {
            for (int X = Inside.left(); X <= Inside.right(); ++X) {
                if (qGray(Shot.pixel(X, Y)) < 128) {
                    Ink |= QRect(X, Y, 1, 1);
                }
            }
        }
        EXPECT_FALSE(Ink.isEmpty()) << Text;
        EXPECT_TRUE(Inside.adjusted(1, 1, -1, -1).contains(Ink))
            << Text << ": ink " << Ink.x() << "," << Ink.y() << " " << Ink.width() << "x" << Ink.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, EnlargedWindow, testing::Values(1.25, 1.5, 1.75, 1.471, 2.0, 3.0),
                         [](const testing::TestParamInfo<double>& Info) {
                             return "x" + std::to_string(static_cast<int>(Info.param * 1000));
                         });

// A window whose factor changes while it is shown (the page's area in the browser) ends as the window built at the
// new factor: every control at the same place and size, in the same font, and painted pixel for pixel the same, the
// drops in the field too.
struct FollowCase {
    const char* Name;
    double From;
    double To;
};

class FollowedZoom : public testing::TestWithParam<FollowCase> {
protected:
    void TearDown() override
    {
        SetLayoutZoom(1.0);
        SetFieldZoom(1.0, {}, {});
    }
};

struct ControlLook {
    std::string Class;
    QRect Place;
    int FontSize;
    bool Bold;
    bool operator==(const ControlLook&) const = default;
};

void PrintTo(const ControlLook& Look, std::ostream* Out)
{
    *Out << Look.Class << " " << Look.Place.x() << "," << Look.Place.y() << " " << Look.Place.width() << "x"
         << Look.Place.height() << " font " << Look.FontSize << (Look.Bold ? " bold" : "");
}

std::vector<ControlLook> LooksOf(const TForm1& Window)
{
    std::vector<ControlLook> Looks;
    for (const QWidget* Control : Window.findChildren<QWidget*>()) {
        Looks.push_back({Control->metaObject()->className(), InWindow(*Control), Control->font().pixelSize(),
                         Control->font().bold()});
    }
    return Looks;
}

// Two drops in the table, drawn where they are as the run loop draws them, and the scale lines shown.
void DrawTwoDrops(TForm1& Window)
{
    AddDrop(-1.2e-5L, 8e-6L, 0, 0, 3 * ElementaryCharge, 7e-7);
    AddDrop(2e-5L, -3e-5L, 0, 0, ElementaryCharge, 3e-7);
    Window.RadioButton2().setChecked(true);
    DrawScaleLines(true);
    for (std::int32_t I = 1; I <= DropCount; ++I) {
        const TDrop& D = Drops[I];
        DrawDrop(D.ScreenX, D.ScreenY, PixelRadius(D.Radius), static_cast<double>(CentreDistance(D)));
    }
    PresentField();
}

TEST_P(FollowedZoom, EndsAsTheWindowBuiltAtTheNewFactor)
{
    const FollowCase& Case = GetParam();
    std::vector<ControlLook> Expected;
    QImage Painted;
    QSize Size;
    {
        const auto Built = WindowAt(Case.To);
        SetLayoutZoom(Case.To);
        DrawTwoDrops(*Built);
        Expected = LooksOf(*Built);
        Size = Built->size();
        Painted = Built->grab().toImage();
    }
    const auto Followed = WindowAt(Case.From);
    SetLayoutZoom(Case.From);
    DrawTwoDrops(*Followed);
    Followed->FollowZoom(Case.To);
    EXPECT_EQ(LayoutZoom(), Case.To);
    const std::vector<ControlLook> Looks = LooksOf(*Followed);
    ASSERT_EQ(Looks.size(), Expected.size());
    for (std::size_t I = 0; I < Looks.size(); ++I) {
        const ControlLook& E = Expected[I];
        EXPECT_EQ(Looks[I], E);
    }
    // Its own size is the screen's to give; at the same size it shows the same.
    Followed->resize(Size);
    EXPECT_TRUE(Followed->grab().toImage() == Painted);
}

const FollowCase FollowCases[] = {
    {"enlarged_from_the_layouts_size", 1.0, 1.5},
    {"ipad_turned_to_portrait", 0.987, 0.763},
    {"back_to_the_layouts_size", 2.0, 1.0},
    {"smaller_to_larger", 0.763, 1.272},
};

INSTANTIATE_TEST_SUITE_P(Changes, FollowedZoom, testing::ValuesIn(FollowCases), CaseName());

struct FitCase {
    const char* Name;
    QSize ClientArea;
    double Expected;
};

class Fit : public testing::TestWithParam<FitCase> {};

TEST_P(Fit, LargestFactorAtWhichTheWholeLayoutFits)
{
    const FitCase& Case = GetParam();
    const double Factor = FitZoom(Case.ClientArea);
    EXPECT_DOUBLE_EQ(Factor, Case.Expected);
    EXPECT_LE(ZoomedEdge(Factor, LayoutExtent.width()), std::max(Case.ClientArea.width(), LayoutExtent.width()));
    EXPECT_LE(ZoomedEdge(Factor, LayoutExtent.height()), std::max(Case.ClientArea.height(), LayoutExtent.height()));
}

const FitCase FitCases[] = {
    // 1920 x 1080 and 1280 x 800 screens, less a typical frame: the height decides.
    {"full_hd", {1918, 1049}, 1.471},
    {"wxga", {1278, 769}, 1.078},
    {"portrait_width_decides", {1200, 1900}, 1.192},
    {"layout_exactly", {1006, 713}, 1.0},
    {"smaller_screen_keeps_the_layouts_size", {800, 600}, 1.0},
    {"huge_screen_stops_at_three", {7680, 4320}, 3.0},
};

INSTANTIATE_TEST_SUITE_P(Screens, Fit, testing::ValuesIn(FitCases), CaseName());

}  // namespace
