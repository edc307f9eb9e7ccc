// SPDX-License-Identifier: GPL-3.0-or-later
// The thin widget layer on its own: sliders, arrows, gauge, buttons, radio buttons, the error guard.

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Application.h"
#include "CaseName.h"
#include "Widgets.h"

namespace {

// A shown top-level parent, so children get real paint and key events.
struct Host {
    QWidget Window;
    Host()
    {
        Window.resize(300, 600);
        Window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
};

// Counts paint events of one widget.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    // Each paint's region and when it came, on Clock.
    std::vector<std::pair<QRegion, qint64>> Painted;
    QElapsedTimer Clock;
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::Paint) {
            ++Paints;
            Painted.emplace_back(static_cast<QPaintEvent*>(Event)->region(), Clock.isValid() ? Clock.elapsed() : 0);
        }
        return false;
    }
};

QRgb Pixel(QWidget& Widget, QPoint Point)
{
    return Widget.grab().toImage().pixel(Point) & 0xFFFFFF;
}

struct KeyCase {
    const char* Name;
    Qt::Orientation Orientation;
    int Start;
    Qt::Key Key;
    int Expected;
};

class TrackBarKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TrackBarKeys, MovesInTheKeysDirectionAndRunsTheHandlerOnlyOnChange)
{
    const KeyCase& C = GetParam();
    Host H;
    const bool Vertical = C.Orientation == Qt::Vertical;
    TTrackBar Bar(&H.Window, Vertical ? QRect(1, 8, 41, 513) : QRect(12, 44, 129, 37), C.Orientation, Vertical ? 0 : 1,
                  Vertical ? 500 : 60, Vertical ? 10 : 0, C.Start);
    Bar.show();
    std::vector<int> Seen;
    Bar.OnChange = [&] { Seen.push_back(Bar.Position()); };
    Bar.setFocus();
    QTest::keyClick(&Bar, C.Key);
    EXPECT_EQ(Bar.Position(), C.Expected);
    if (C.Expected == C.Start) {
        EXPECT_TRUE(Seen.empty());
    } else {
        EXPECT_EQ(Seen, std::vector<int>{C.Expected});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TrackBarKeys,
    ::testing::Values(KeyCase{"DownMovesVerticalThumbDownToHigherPosition", Qt::Vertical, 405, Qt::Key_Down, 406},
                      KeyCase{"UpMovesVerticalThumbUp", Qt::Vertical, 405, Qt::Key_Up, 404},
                      KeyCase{"PageDownMovesByTwo", Qt::Vertical, 405, Qt::Key_PageDown, 407},
                      KeyCase{"PageUpMovesByTwo", Qt::Vertical, 405, Qt::Key_PageUp, 403},
                      KeyCase{"UpAtTopChangesNothing", Qt::Vertical, 0, Qt::Key_Up, 0},
                      KeyCase{"PageDownNearBottomStopsAtMax", Qt::Vertical, 499, Qt::Key_PageDown, 500},
                      KeyCase{"DownAtBottomChangesNothing", Qt::Vertical, 500, Qt::Key_Down, 500},
                      KeyCase{"RightRaisesSpeed", Qt::Horizontal, 20, Qt::Key_Right, 21},
                      KeyCase{"LeftLowersSpeed", Qt::Horizontal, 20, Qt::Key_Left, 19},
                      KeyCase{"PageDownRaisesSpeedByTwo", Qt::Horizontal, 20, Qt::Key_PageDown, 22},
                      KeyCase{"LeftAtMinChangesNothing", Qt::Horizontal, 1, Qt::Key_Left, 1},
                      KeyCase{"RightAtMaxChangesNothing", Qt::Horizontal, 60, Qt::Key_Right, 60}),
    CaseName());

TEST(TrackBar, SetPositionClampsAndRunsTheHandlerInsideTheCallOnlyOnChange)
{
    TTrackBar Bar(nullptr, {0, 0, 41, 513}, Qt::Vertical, 0, 500, 10, 405);
    std::vector<int> Seen;
    Bar.OnChange = [&] { Seen.push_back(Bar.Position()); };
    Bar.SetPosition(405);
    EXPECT_TRUE(Seen.empty());
    Bar.SetPosition(600);
    EXPECT_EQ(Seen, std::vector<int>{500});
    Bar.SetPosition(-7);
    EXPECT_EQ(Seen, (std::vector<int>{500, 0}));
    Bar.SetPosition(0);
    EXPECT_EQ(Seen.size(), 2u);
}

TEST(TrackBar, ErrorOfAHandlerRunByProgramReachesTheCaller)
{
    TTrackBar Bar(nullptr, {0, 0, 41, 513}, Qt::Vertical, 0, 500, 10, 405);
    Bar.OnChange = [] { throw std::runtime_error("boom"); };
    EXPECT_THROW(Bar.SetPosition(500), std::runtime_error);
    EXPECT_EQ(Bar.Position(), 500);
}

// Exposes the style options so the test can ask where the style draws the thumb.
struct ThumbProbe : TTrackBar {
    using TTrackBar::TTrackBar;
    QRect Thumb()
    {
        QStyleOptionSlider Option;
        initStyleOption(&Option);
        return style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, this);
    }
};

TEST(TrackBar, ThumbOfTheVoltageSliderIsAtTheTopAtZeroAndAtTheBottomAtMax)
{
    ThumbProbe Bar(nullptr, {1, 8, 41, 513}, Qt::Vertical, 0, 500, 10, 0);
    const QRect AtZero = Bar.Thumb();
    Bar.SetPosition(500);
    const QRect AtMax = Bar.Thumb();
    EXPECT_LT(AtZero.top(), 20);
    EXPECT_GT(AtMax.bottom(), Bar.height() - 20);
    EXPECT_EQ(Bar.tickPosition(), QSlider::TicksLeft);
    EXPECT_EQ(Bar.tickInterval(), 10);
}

TEST(TrackBar, ThumbOfTheSpeedSliderIsAtTheLeftAtMin)
{
    ThumbProbe Bar(nullptr, {12, 44, 129, 37}, Qt::Horizontal, 1, 60, 0, 1);
    const QRect AtMin = Bar.Thumb();
    Bar.SetPosition(60);
    EXPECT_LT(AtMin.left(), Bar.Thumb().left());
    EXPECT_EQ(Bar.tickPosition(), QSlider::NoTicks);
}

TEST(TrackBar, WheelOverTheVoltageSliderMovesTheThumbTheWayTheWheelTurnsOneLineStepANotch)
{
    Host H;
    TTrackBar Bar(&H.Window, {1, 8, 41, 513}, Qt::Vertical, 0, 500, 10, 405);
    int Runs = 0;
    Bar.OnChange = [&Runs] { ++Runs; };
    const QPointF At(20, 250);
    const auto Turn = [&](int Delta) {
        QWheelEvent Wheel(At, Bar.mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Bar, &Wheel);
    };
    Turn(120);  // up: the thumb rises, one line step
    EXPECT_EQ(Bar.Position(), 404);
    Turn(-120);
    Turn(-120);
    EXPECT_EQ(Bar.Position(), 406);
    // A fine wheel's half notches add up to one step.
    Turn(60);
    EXPECT_EQ(Bar.Position(), 406);
    Turn(60);
    EXPECT_EQ(Bar.Position(), 405);
    EXPECT_EQ(Runs, 4);
}

// Rows of the groove's coloured part (the palette's highlight) in the middle column of the groove.
std::vector<int> FilledRows(TTrackBar& Bar)
{
    QStyleOptionSlider Option;
    Option.initFrom(&Bar);
    const QImage Picture = Bar.grab().toImage();
    const QColor Fill = Bar.palette().color(QPalette::Highlight);
    std::vector<int> Rows;
    // The groove runs down the slider's middle, right of the tick marks.
    for (int Column = 0; Column < Picture.width(); ++Column) {
        std::vector<int> Found;
        for (int Row = 0; Row < Picture.height(); ++Row) {
            const QColor Colour = Picture.pixelColor(Column, Row);
            if (std::abs(Colour.hue() - Fill.hue()) < 12 && Colour.saturation() > 80) {
                Found.push_back(Row);
            }
        }
        if (Found.size() > Rows.size()) {
            Rows = Found;
        }
    }
    return Rows;
}

TEST(TrackBar, GrooveOfTheVoltageSliderIsColouredFromTheBottomUpToTheThumb)
{
    Host H;
    TTrackBar Bar(&H.Window, {1, 8, 41, 513}, Qt::Vertical, 0, 500, 10, 405);
    const auto Thumb = [&Bar] {
        QStyleOptionSlider Option;
        Option.initFrom(&Bar);
        Option.orientation = Qt::Vertical;
        Option.minimum = Bar.minimum();
        Option.maximum = Bar.maximum();
        Option.sliderPosition = Bar.value();
        Option.upsideDown = !Bar.invertedAppearance();
        Option.tickPosition = Bar.tickPosition();
        return Bar.style()->subControlRect(QStyle::CC_Slider, &Option, QStyle::SC_SliderHandle, &Bar);
    };
    // 95 V: coloured below the thumb only, down to the groove's bottom end.
    std::vector<int> Rows = FilledRows(Bar);
    ASSERT_FALSE(Rows.empty());
    const QRect At95 = Thumb();
    EXPECT_GE(Rows.front(), At95.top()) << "coloured above the thumb";
    EXPECT_GT(Rows.back(), Bar.height() - 20) << "not coloured down to the bottom end";
    // 500 V: coloured over nearly the whole groove.
    Bar.SetPosition(0);
    Rows = FilledRows(Bar);
    ASSERT_FALSE(Rows.empty());
    EXPECT_GT(static_cast<int>(Rows.size()), Bar.height() - 60);
    // 0 V: nothing coloured.
    Bar.SetPosition(500);
    EXPECT_TRUE(FilledRows(Bar).empty());
}

struct UpDownCase {
    const char* Name;
    int Start;
    bool Up;
    int Expected;
    int HandlerRuns;
};

class UpDownClicks : public ::testing::TestWithParam<UpDownCase> {};

TEST_P(UpDownClicks, ArrowMovesByOneThenRunsTheHandler)
{
    const UpDownCase& C = GetParam();
    Host H;
    TUpDown Arrows(&H.Window, {38, 58, 17, 65}, 0, 500);
    Arrows.show();
    Arrows.SetPosition(C.Start);
    std::vector<int> Seen;
    Arrows.OnClick = [&] { Seen.push_back(Arrows.Position()); };
    QToolButton* Button = C.Up ? Arrows.UpButton() : Arrows.DownButton();
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_EQ(Arrows.Position(), C.Expected);
    ASSERT_EQ(static_cast<int>(Seen.size()), C.HandlerRuns);
    if (C.HandlerRuns > 0) {
        EXPECT_EQ(Seen.front(), C.Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, UpDownClicks,
                         ::testing::Values(UpDownCase{"UpperArrowCountsUp", 95, true, 96, 1},
                                           UpDownCase{"LowerArrowCountsDown", 95, false, 94, 1},
                                           UpDownCase{"UpperArrowAtMaxDoesNothing", 500, true, 500, 0},
                                           UpDownCase{"LowerArrowAtZeroDoesNothing", 0, false, 0, 0},
                                           UpDownCase{"LowerArrowReachesZero", 1, false, 0, 1}),
                         CaseName());

TEST(UpDown, SetPositionClampsAndRunsNothing)
{
    TUpDown Arrows(nullptr, {0, 0, 17, 65}, 0, 500);
    int Runs = 0;
    Arrows.OnClick = [&] { ++Runs; };
    Arrows.SetPosition(95);
    EXPECT_EQ(Arrows.Position(), 95);
    Arrows.SetPosition(700);
    EXPECT_EQ(Arrows.Position(), 500);
    Arrows.SetPosition(-1);
    EXPECT_EQ(Arrows.Position(), 0);
    EXPECT_EQ(Runs, 0);
}

TEST(UpDown, HeldArrowRepeats)
{
    Host H;
    TUpDown Arrows(&H.Window, {38, 58, 17, 65}, 0, 500);
    Arrows.show();
    Arrows.SetPosition(100);
    int Runs = 0;
    Arrows.OnClick = [&] { ++Runs; };
    QTest::mousePress(Arrows.UpButton(), Qt::LeftButton);
    QTest::qWait(Arrows.UpButton()->autoRepeatDelay() + 4 * Arrows.UpButton()->autoRepeatInterval());
    QTest::mouseRelease(Arrows.UpButton(), Qt::LeftButton);
    EXPECT_GE(Runs, 2);
    EXPECT_EQ(Arrows.Position(), 100 + Runs);
}

TEST(Gauge, SetProgressClamps)
{
    const struct {
        int Set;
        int Expected;
    } Cases[] = {{37, 37}, {-5, 0}, {100, 100}, {150, 100}, {0, 0}};
    TGauge Dial(nullptr, {0, 0, 99, 99}, RGB(65, 65, 65));
    for (const auto& C : Cases) {
        Dial.SetProgress(C.Set);
        EXPECT_EQ(Dial.Progress(), C.Expected) << "set " << C.Set;
    }
}

TEST(Gauge, RepaintsOnlyWhenTheValueChanges)
{
    Host H;
    TGauge Dial(&H.Window, {27, 45, 99, 99}, RGB(65, 65, 65));
    Dial.show();
    // Let the first paint after showing pass before counting.
    QTest::qWait(50);
    PaintCounter Counter;
    Dial.installEventFilter(&Counter);
    Dial.SetProgress(0);
    Dial.SetProgress(-3);
    QApplication::processEvents();
    EXPECT_EQ(Counter.Paints, 0);
    Dial.SetProgress(40);
    QApplication::processEvents();
    EXPECT_EQ(Counter.Paints, 1);
    Dial.SetProgress(40);
    Dial.SetProgress(140);
    QApplication::processEvents();
    EXPECT_EQ(Counter.Paints, 2);
    Dial.SetProgress(100);
    QApplication::processEvents();
    EXPECT_EQ(Counter.Paints, 2);
}

TEST(Gauge, PaintsDiscOutlineAndClockwiseWedge)
{
    constexpr QRgb Panel = 0x414141;
    constexpr QRgb Disc = 0x808080;
    constexpr QRgb Light = 0xE8E8E8;
    const struct {
        const char* What;
        int Progress;
        QPoint Point;
        QRgb Colour;
    } Cases[] = {
        {"corner shows the panel", 0, {1, 1}, Panel},
        {"centre of the empty dial is grey", 0, {49, 49}, Disc},
        {"top of the outline is light", 0, {49, 0}, Light},
        {"left of the outline is light", 0, {0, 49}, Light},
        {"upper right quarter filled at 25", 25, {70, 25}, Light},
        {"upper left quarter empty at 25", 25, {28, 25}, Disc},
        {"lower right quarter empty at 25", 25, {70, 72}, Disc},
        {"lower left quarter filled at 100", 100, {28, 72}, Light},
        {"upper left quarter filled at 100", 100, {28, 25}, Light},
        {"corner still the panel at 100", 100, {97, 97}, Panel},
    };
    TGauge Dial(nullptr, {0, 0, 99, 99}, RGB(65, 65, 65));
    for (const auto& C : Cases) {
        Dial.SetProgress(C.Progress);
        EXPECT_EQ(Pixel(Dial, C.Point), C.Colour) << C.What;
    }
}

TEST(Button, ClickRunsTheHandlerWhateverTheStateButTheUserCannotClickDisabled)
{
    const struct {
        const char* What;
        bool Visible;
        bool Enabled;
    } Cases[] = {{"shown and enabled", true, true},
                 {"hidden", false, true},
                 {"disabled", true, false},
                 {"hidden and disabled", false, false}};
    Host H;
    for (const auto& C : Cases) {
        TButton Button(&H.Window, {27, 24, 99, 25}, QStringLiteral("Reset"), LayoutFontKind{13, true}, RGB(0, 0, 0));
        Button.SetVisible(C.Visible);
        Button.SetEnabled(C.Enabled);
        int Runs = 0;
        Button.OnClick = [&] { ++Runs; };
        Button.RunClickHandler();
        EXPECT_EQ(Runs, 1) << C.What;
        EXPECT_EQ(Button.Visible(), C.Visible) << C.What;
        EXPECT_EQ(Button.Enabled(), C.Enabled) << C.What;
        if (C.Visible) {
            QTest::mouseClick(&Button, Qt::LeftButton);
            EXPECT_EQ(Runs, C.Enabled ? 2 : 1) << C.What;
        }
    }
}

TEST(RadioButton, HandlerRunsOnlyForTheButtonThatBecomesChecked)
{
    Host H;
    TRadioButton Without(&H.Window, {16, 32, 97, 17}, QStringLiteral("ohne Linien"), LayoutFontKind{13},
                         RGB(255, 255, 255), true);
    TRadioButton With(&H.Window, {16, 56, 89, 17}, QStringLiteral("mit Linien"), LayoutFontKind{13}, RGB(255, 255, 255),
                      false);
    Without.show();
    With.show();
    int WithoutRuns = 0;
    int WithRuns = 0;
    Without.OnClick = [&] { ++WithoutRuns; };
    With.OnClick = [&] { ++WithRuns; };

    QTest::mouseClick(&With, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(With.Checked());
    EXPECT_FALSE(Without.Checked());
    EXPECT_EQ(WithRuns, 1);
    EXPECT_EQ(WithoutRuns, 0);

    QTest::mouseClick(&With, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(With.Checked());
    EXPECT_EQ(WithRuns, 1);

    QTest::mouseClick(&Without, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(Without.Checked());
    EXPECT_EQ(WithoutRuns, 1);
    EXPECT_EQ(WithRuns, 1);
}

TEST(Panel, RaisedBevelIsLightTopLeftAndShadedBottomRight)
{
    TPanel Raised(nullptr, {0, 0, 40, 30}, RGB(85, 85, 85), true);
    TPanel Flat(nullptr, {0, 0, 40, 30}, RGB(0, 0, 0), false);
    EXPECT_EQ(Pixel(Raised, {10, 0}), 0xFFFFFFu);
    EXPECT_EQ(Pixel(Raised, {0, 10}), 0xFFFFFFu);
    EXPECT_EQ(Pixel(Raised, {10, 29}), 0xA0A0A0u);
    EXPECT_EQ(Pixel(Raised, {39, 10}), 0xA0A0A0u);
    EXPECT_EQ(Pixel(Raised, {20, 15}), 0x555555u);
    EXPECT_EQ(Pixel(Flat, {0, 0}), 0x000000u);
    EXPECT_EQ(Pixel(Flat, {39, 29}), 0x000000u);
}

// Finds the error box from inside its own event loop, checks it and presses OK.
struct ErrorBoxProbe {
    bool Seen = false;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Title;
    QString Text;
    int Buttons = 0;

    void Arm()
    {
        QTimer::singleShot(0, [this] { Inspect(); });
    }
    void Inspect()
    {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (Box == nullptr) {
            QTimer::singleShot(10, [this] { Inspect(); });
            return;
        }
        Seen = true;
        Icon = Box->icon();
        Title = Box->windowTitle();
        Text = Box->text();
        Buttons = static_cast<int>(Box->buttons().size());
        QAbstractButton* Ok = Box->button(QMessageBox::Ok);
        if (Ok != nullptr) {
            QTest::mouseClick(Ok, Qt::LeftButton);
        } else {
            Box->reject();
        }
    }
};

TEST(ErrorGuard, ErrorOfAClickHandlerIsShownInAStopBoxAndTheProgramGoesOn)
{
    Host H;
    TButton Button(&H.Window, {27, 24, 99, 25}, QStringLiteral("Info"), LayoutFontKind{13, true}, RGB(0, 0, 0));
    Button.show();
    int Runs = 0;
    Button.OnClick = [&] {
        ++Runs;
        if (Runs == 1) {
            throw std::runtime_error("Ungültige Gleitkommaoperation");
        }
    };
    ErrorBoxProbe Probe;
    Probe.Arm();
    QTest::mouseClick(&Button, Qt::LeftButton);
    EXPECT_TRUE(Probe.Seen);
    EXPECT_EQ(Probe.Icon, QMessageBox::Critical);
    EXPECT_EQ(Probe.Title, ApplicationTitle);
    EXPECT_EQ(Probe.Text, QStringLiteral("Ungültige Gleitkommaoperation"));
    EXPECT_EQ(Probe.Buttons, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QTest::mouseClick(&Button, Qt::LeftButton);
    EXPECT_EQ(Runs, 2);
}

}  // namespace

namespace {

TEST(PaintBox, PresentsArePaintedAtTheDisplaysPaceAndTheLastOneAlwaysShows)
{
    Host H;
    H.Window.resize(500, 500);
    CreateBackBuffer(FieldSize, FieldSize);
    ResetBackground();
    TPaintBox Box(&H.Window, {0, 0, 440, 440});
    Box.show();
    PaintCounter Counter;
    Box.installEventFilter(&Counter);
    QTest::qWait(2 * Box.FrameInterval());
    SetFieldScreen(&Box);
    Counter.Paints = 0;

    // A run loop presenting as fast as it can: a drop changes row on every pass, with events pumped each pass.
    QElapsedTimer Clock;
    Clock.start();
    int Presents = 0;
    for (int Row = 20; Clock.elapsed() < 20 * Box.FrameInterval(); Row = Row == 400 ? 20 : Row + 1) {
        EraseDrop(220, Row - 1, 3);
        DrawDrop(220, Row, 3, 0.0);
        PresentField();
        ++Presents;
        QCoreApplication::processEvents();
    }
    const qint64 Elapsed = Clock.elapsed();
    EXPECT_GT(Presents, 200);
    EXPECT_GE(Counter.Paints, 1);
    EXPECT_LE(Counter.Paints, Elapsed / Box.FrameInterval() + 2) << Presents << " presents in " << Elapsed << " ms";

    // The last present reaches the screen within a frame, without another present after it.
    const int PaintsBefore = Counter.Paints;
    DrawDrop(100, 100, 5, 0.0);
    PresentField();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Counter.Paints > PaintsBefore; }, 10 * Box.FrameInterval()));
    SetFieldScreen(nullptr);
}

// A compositing window manager may lose a paint; each presented area is painted again later, twice, and only it.
TEST(PaintBox, EveryPresentedAreaIsPaintedTwiceMoreLater)
{
    Host H;
    H.Window.resize(500, 500);
    CreateBackBuffer(FieldSize, FieldSize);
    ResetBackground();
    PresentField();
    TPaintBox Box(&H.Window, {0, 0, 440, 440});
    Box.show();
    QTest::qWait(2 * Box.FrameInterval());
    PaintCounter Counter;
    Box.installEventFilter(&Counter);
    SetFieldScreen(&Box);
    Counter.Clock.start();
    DrawDrop(100, 100, 5, 0.0);
    PresentField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counter.Painted.size() >= 3; }, 20000));
    SetFieldScreen(nullptr);
    const auto& Paints = Counter.Painted;
    EXPECT_TRUE(Paints[0].first.contains(QPoint(100, 100)));
    EXPECT_LT(Paints[0].first.boundingRect().width(), 20);
    EXPECT_EQ(Paints[1].first, Paints[0].first);
    EXPECT_EQ(Paints[2].first, Paints[0].first);
    // Counted from the present (the clock's start): the first paint itself may come late on a busy machine.
    EXPECT_GE(Paints[1].second, 99);
    EXPECT_GE(Paints[2].second, 999);
}

}  // namespace

namespace {

// Columns of an edit box's picture that hold ink of the text (darker than mid grey), inside the border.
std::pair<int, int> InkColumns(TEdit& Edit)
{
    const QImage Picture = Edit.grab().toImage();
    int First = -1;
    int Last = -1;
    for (int Column = 1; Column < Picture.width() - 1; ++Column) {
        for (int Row = 2; Row < Picture.height() - 2; ++Row) {
            if (qGray(Picture.pixel(Column, Row)) < 128) {
                if (First < 0) {
                    First = Column;
                }
                Last = Column;
                break;
            }
        }
    }
    return {First, Last};
}

// Whether Shown is the layout's font itself: same size, not narrowed.
bool IsBaseFont(const QFont& Shown, const QFont& Base)
{
    const auto Stretch = [](const QFont& Font) { return Font.stretch() == 0 ? 100 : Font.stretch(); };
    return Shown.pixelSize() == Base.pixelSize() && Stretch(Shown) == Stretch(Base);
}

}  // namespace

TEST(Edit, EveryStopwatchReadingShowsInFullLeftAlignedInsideTheBox)
{
    Host H;
    // The stopwatch's box, then the floating voltage's and the voltage display's.
    struct Box {
        QRect Bounds;
        int PixelSize;
        bool Border;
        std::vector<QString> Texts;
    } Boxes[] = {
        {{56, 83, 41, 22},
         13,
         true,
         {"0,00s", "2.35s", "9,99s", "12,35s", "12.35s", "99,99s", "123,45s", "999,99s", "9999,99s", "9999.99s"}},
        {{56, 34, 49, 22}, 13, true, {"0 V", "95 V", "500 V"}},
        {{646, 299, 49, 22}, 16, false, {"0", "95", "500"}},
    };
    for (const Box& B : Boxes) {
        TEdit Edit(&H.Window, B.Bounds, LayoutFontKind{B.PixelSize, true}, RGB(0, 0, 0), B.Border);
        Edit.show();
        int PreviousWidth = 0;
        for (const QString& Text : B.Texts) {
            Edit.setText(Text);
            const QFont Shown = Edit.font();
            EXPECT_TRUE(Shown.bold()) << Text.toStdString();
            const int Advance = QFontMetrics(Shown).horizontalAdvance(Text);
            const auto [First, Last] = InkColumns(Edit);
            // Left-aligned and not scrolled: the ink starts just inside the left margin, spans the whole text and
            // ends before the right border.
            EXPECT_GE(First, 2) << Text.toStdString();
            EXPECT_LE(First, 4) << Text.toStdString();
            EXPECT_LE(Last, Edit.width() - 3) << Text.toStdString();
            EXPECT_GE(Last - First + 1, Advance - 3) << Text.toStdString();
            // Where the text fits, it keeps the layout's font.
            if (QFontMetrics(Edit.BaseFont()).horizontalAdvance(Text) <= Edit.TextWidth() - 2) {
                EXPECT_TRUE(IsBaseFont(Shown, Edit.BaseFont())) << Text.toStdString();
            }
            // Never taller than the layout's font, and the longer reading never gets the wider font.
            EXPECT_LE(Shown.pixelSize(), B.PixelSize) << Text.toStdString();
            if (Text.size() > 1 && PreviousWidth > 0 && Text.size() >= B.Texts.front().size()) {
                EXPECT_LE(Advance, std::max(PreviousWidth, Edit.TextWidth())) << Text.toStdString();
            }
            PreviousWidth = Advance;
        }
        // Back to a short text: the layout's font again.
        Edit.setText(B.Texts.front());
        EXPECT_TRUE(IsBaseFont(Edit.font(), Edit.BaseFont()));
    }
}

TEST(GroupBox, EtchedFrameCaptionOnTheTopLineInsideInThePanelsColour)
{
    Host H;
    TPanel Panel(&H.Window, {0, 0, 260, 300}, RGB(85, 85, 85), true);
    Panel.show();
    TGroupBox Box(&Panel, {20, 20, 201, 249}, QStringLiteral("Infobox"), LayoutFontKind{13, true}, RGB(255, 255, 0));
    Box.show();
    const QImage Picture = Box.grab().toImage();
    const auto At = [&Picture](int X, int Y) { return Picture.pixel(X, Y) & 0xFFFFFF; };
    const int Top = QFontMetrics(Box.font()).height() / 2;
    // Etched: a dark line with a light one inside it, left, top and right of the caption; light outermost at the
    // right and the bottom.
    EXPECT_EQ(At(0, 100), 0xA0A0A0u);
    EXPECT_EQ(At(1, 100), 0xFFFFFFu);
    EXPECT_EQ(At(100, Box.height() - 1), 0xFFFFFFu);
    EXPECT_EQ(At(100, Box.height() - 2), 0xA0A0A0u);
    EXPECT_EQ(At(Box.width() - 1, 100), 0xFFFFFFu);
    EXPECT_EQ(At(Box.width() - 2, 100), 0xA0A0A0u);
    EXPECT_EQ(At(Box.width() - 20, Top), 0xA0A0A0u);
    EXPECT_EQ(At(Box.width() - 20, Top + 1), 0xFFFFFFu);
    // Inside: the panel's grey.
    EXPECT_EQ(At(100, 120), 0x555555u);
    EXPECT_EQ(At(5, Top + 10), 0x555555u);
    // The caption interrupts the top line and is yellow.
    int Yellow = 0;
    for (int X = 8; X < 70; ++X) {
        for (int Y = 0; Y < 2 * Top; ++Y) {
            Yellow += At(X, Y) == 0xFFFF00u;
        }
    }
    EXPECT_GT(Yellow, 20);
    EXPECT_EQ(At(9, Top), 0x555555u);
}
