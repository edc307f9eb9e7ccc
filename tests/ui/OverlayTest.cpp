// SPDX-License-Identifier: GPL-3.0-or-later
// The information overlay: its state table, its pages, and the experiment going on behind it.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "DropTable.h"
#include "ExperimentState.h"
#include "FieldView.h"
#include "Unit1.h"

namespace {

// Fixture that gives each test its own shown form on a freshly reset model. The model (Voltage,
// Drops and the rest) is global and outlives a form, so it is reset before the form is
// constructed.
class Overlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetModelToProgramLoad();
        F = std::make_unique<TForm1>();
        F->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F.get()));
        // Being exposed is not enough: the tests also wait until the form reports its activation
        // done. A failed ASSERT in SetUp() keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitFor([this] { return F->Activated(); }));
    }
    // Which of the three pages show, as a string "ISC" with '-' for a hidden page.
    std::string Pages() const
    {
        // isVisible() is also false for a child of a hidden parent, so the string tells what can
        // be seen, not which page was chosen last.
        return std::string{F->Image2().isVisible() ? 'I' : '-', F->Image3().isVisible() ? 'S' : '-',
                           F->Image4().isVisible() ? 'C' : '-'};
    }
    void Press(TButton& Button) { QTest::mouseClick(&Button, Qt::LeftButton); }
    std::unique_ptr<TForm1> F;
};

TEST_F(Overlay, StateTableOfTheOverlayAndItsPages)
{
    TForm1& W = *F;
    EXPECT_FALSE(W.Panel10().isVisible());
    struct Step {
        const char* What;
        std::function<void()> Do;
        bool Open;
        const char* Pages;
    };
    // The steps share one form and each starts from the state the one before it left, so their
    // order is part of the test. Reopening must give "---": a page hidden merely along with its
    // parent would come back here.
    const Step Steps[] = {
        {"Info opens without a page", [&] { Press(W.Button5()); }, true, "---"},
        {"Informationen", [&] { Press(W.Button9()); }, true, "I--"},
        {"Informationen again changes nothing", [&] { Press(W.Button9()); }, true, "I--"},
        {"Anleitung", [&] { Press(W.Button10()); }, true, "-S-"},
        {"Konstanten", [&] { Press(W.Button11()); }, true, "--C"},
        {"Info from the keyboard under the open overlay",
         [&] {
             // animateClick() presses at once and releases from a timer about 100 ms later, so the
             // event loop has to run past that before the state is checked.
             W.Button5().animateClick();
             QTest::qWait(200);
         },
         true, "--C"},
        {"Infobox schließen", [&] { Press(W.Button8()); }, false, "---"},
        {"reopening starts without a page", [&] { Press(W.Button5()); }, true, "---"},
        {"Anleitung after reopening", [&] { Press(W.Button10()); }, true, "-S-"},
        {"closing again", [&] { Press(W.Button8()); }, false, "---"},
    };
    for (const Step& S : Steps) {
        S.Do();
        EXPECT_EQ(W.Panel10().isVisible(), S.Open) << S.What;
        EXPECT_EQ(Pages(), S.Pages) << S.What;
    }
}

TEST_F(Overlay, OpenOverlayCoversTheWindowAndPagesAreDecodedOnlyWhenShown)
{
    TForm1& W = *F;
    EXPECT_FALSE(W.Image2().Jpeg().Decoded());
    Press(W.Button5());
    // The overlay lies above every other control of the window.
    for (QWidget* Covered : {static_cast<QWidget*>(&W.PaintBox1()), static_cast<QWidget*>(&W.Button2()),
                             static_cast<QWidget*>(&W.TrackBar1())}) {
        // childAt() takes coordinates of the form, hence the mapping. It returns the topmost
        // visible child, which may be the panel or something inside it.
        const QPoint Centre = Covered->mapTo(&W, Covered->rect().center());
        QWidget* Top = W.childAt(Centre);
        ASSERT_NE(Top, nullptr);
        EXPECT_TRUE(Top == &W.Panel10() || W.Panel10().isAncestorOf(Top));
    }
    QApplication::processEvents();
    EXPECT_FALSE(W.Image2().Jpeg().Decoded());

    Press(W.Button9());
    // grab() paints the page at once, so it has to come before the check that the picture is
    // decoded. QImages of different formats compare unequal, hence the conversion.
    const QImage Shown = W.Image2().grab().toImage().convertToFormat(QImage::Format_RGB888);
    ASSERT_TRUE(W.Image2().Jpeg().Decoded());
    const QImage& Page = W.Image2().Jpeg().Picture();
    ASSERT_EQ(Page.size(), QSize(746, 641));
    EXPECT_EQ(W.Image2().size(), Page.size());
    EXPECT_EQ(Shown, Page);
    EXPECT_FALSE(W.Image3().Jpeg().Decoded());
}

TEST_F(Overlay, OpeningAndClosingChangesNothingElse)
{
    TForm1& W = *F;
    // The slider counts down from the top, so position 300 means 500 - 300 = 200 volts, the value
    // expected in UpDown1 and Edit2 below.
    W.TrackBar1().SetPosition(300);
    QTest::mouseClick(&W.RadioButton2(), Qt::LeftButton);
    const int Voltage0 = static_cast<int>(Voltage);
    Press(W.Button5());
    Press(W.Button11());
    Press(W.Button8());
    EXPECT_EQ(static_cast<int>(Voltage), Voltage0);
    EXPECT_EQ(W.TrackBar1().Position(), 300);
    EXPECT_EQ(W.UpDown1().Position(), 200);
    EXPECT_EQ(W.Edit2().Text(), "200");
    EXPECT_TRUE(W.RadioButton2().Checked());
    EXPECT_TRUE(W.Button3().isVisible());
    EXPECT_FALSE(W.Button3().Enabled());
    EXPECT_TRUE(W.Button2().isEnabled());
    EXPECT_EQ(W.TrackBar2().Position(), 20);
}

TEST_F(Overlay, RunGoesOnBehindTheOpenOverlayAndTheFieldShowsTheLastPresentedPicture)
{
    TForm1& W = *F;
    // Fast drops, so that rows change while the overlay is open.
    W.TrackBar2().SetPosition(60);
    W.TrackBar1().SetPosition(500);
    std::vector<Extended> YWhenOpened;
    bool Checked = false;
    // Runs inside the event pumping of the run and posts itself again with a zero timer, so it can
    // act at chosen pump counts. It ends by not posting itself again.
    std::function<void()> Script = [&] {
        const int Pass = W.PumpCount();
        if (Pass == 5) {
            Press(W.Button5());
            Press(W.Button9());
            for (int I = 1; I <= DropCount; ++I) {
                // Drops is counted from 1 and the vector from 0, hence the I - 1 when the two are
                // compared.
                YWhenOpened.push_back(Drops[I].Y);
            }
        } else if (Pass == 40000) {
            ASSERT_EQ(static_cast<std::size_t>(DropCount), YWhenOpened.size());
            for (int I = 1; I <= DropCount; ++I) {
                // Y grows upwards, so a drop that fell has a smaller Y than when the overlay was
                // opened.
                EXPECT_LT(Drops[I].Y, YWhenOpened[static_cast<std::size_t>(I - 1)]) << "drop " << I << " fell";
            }
            EXPECT_TRUE(W.Panel10().isVisible());
            EXPECT_TRUE(W.Image2().isVisible());
            Press(W.Button8());
            QApplication::processEvents();
            const QImage OnScreen = W.PaintBox1().grab().toImage().convertToFormat(QImage::Format_RGB32);
            // With the overlay closed, the box must show the last presented picture. The
            // comparison after it, with the bare background cut to the field, rules out a picture
            // without drops.
            EXPECT_EQ(OnScreen, PresentedField());
            EXPECT_NE(OnScreen, ApparatusPicture()
                                    .copy(-BackgroundOffsetX, -BackgroundOffsetY, FieldSize, FieldSize)
                                    .convertToFormat(QImage::Format_RGB32))
                << "drops are on the screen again";
            Checked = true;
            W.Button1().RunClickHandler();  // "Löschen" ends the run
            return;
        }
        QTimer::singleShot(0, Script);
    };
    QTimer::singleShot(0, Script);
    // This click returns only when the run has ended, so the script must be queued before it. The
    // locals the script captures by reference stay alive throughout.
    Press(W.Button2());
    EXPECT_TRUE(Checked);
    EXPECT_EQ(W.Button3().Enabled(), false);
}

}  // namespace
