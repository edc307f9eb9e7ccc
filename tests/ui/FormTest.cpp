// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window: layout, start state, activation, the field of view, closing.

#include <gtest/gtest.h>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Application.h"
#include "DropTable.h"
#include "ExperimentState.h"
#include "FieldView.h"
#include "Unit1.h"

namespace {

QImage EmptyField()
{
    return ApparatusPicture()
        .copy(-BackgroundOffsetX, -BackgroundOffsetY, FieldSize, FieldSize)
        .convertToFormat(QImage::Format_RGB32);
}

QImage Grabbed(QWidget& Widget)
{
    return Widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class Form : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetModelToProgramLoad();
        F = std::make_unique<TForm1>();
    }
    void ShowAndActivate()
    {
        F->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return F->Activated(); }));
    }
    // Restores the window as a window manager would and waits until it has taken its normal size.
    void RestoreAndWait()
    {
        F->showNormal();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return F->windowState() == Qt::WindowNoState && F->size() == RestoredClientSize; }));
    }
    std::unique_ptr<TForm1> F;
};

TEST_F(Form, LoadingTheLayoutRunsNoHandlerAndFormCreatePreparesTheState)
{
    EXPECT_EQ(Form1, F.get());
    EXPECT_EQ(F->TrackBar1().Position(), 405);
    EXPECT_EQ(F->UpDown1().Position(), 0);
    EXPECT_EQ(F->Edit2().Text(), "");
    EXPECT_EQ(Voltage, 0.0L);
    EXPECT_EQ(SpeedFactor, 2.0L);
    EXPECT_FALSE(StopRequested);
    EXPECT_FALSE(StopwatchRunning);
    EXPECT_EQ(DropCount, 0);
    EXPECT_EQ(BackBuffer.size(), QSize(440, 440));
    EXPECT_EQ(BackBuffer.convertToFormat(QImage::Format_RGB32), EmptyField());
    EXPECT_FALSE(F->Activated());
}

TEST_F(Form, StartStateRightAfterStart)
{
    ShowAndActivate();
    EXPECT_TRUE(F->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(F->TrackBar1().Position(), 405);
    EXPECT_EQ(F->UpDown1().Position(), 95);
    EXPECT_EQ(F->Edit2().Text(), "95");
    EXPECT_EQ(Voltage, 95.0L);
    EXPECT_EQ(F->TrackBar2().Position(), 20);
    EXPECT_EQ(SpeedFactor, 2.0L);
    EXPECT_TRUE(F->Button3().Visible());
    EXPECT_FALSE(F->Button3().Enabled());
    EXPECT_FALSE(F->Button6().Visible());
    EXPECT_FALSE(F->Button7().Visible());
    EXPECT_FALSE(F->Edit6().Visible());
    EXPECT_FALSE(F->Edit8().Visible());
    EXPECT_FALSE(F->Label6().Visible());
    EXPECT_TRUE(F->RadioButton1().Checked());
    EXPECT_FALSE(F->RadioButton2().Checked());
    EXPECT_FALSE(F->Panel5().Visible());
    EXPECT_FALSE(F->Panel6().Visible());
    EXPECT_FALSE(F->Panel10().Visible());
    EXPECT_EQ(F->Gauge1().Progress(), 0);
    EXPECT_EQ(Grabbed(F->PaintBox1()), EmptyField());
    EXPECT_EQ(QApplication::focusWidget(), &F->TrackBar1());
    EXPECT_EQ(F->windowTitle(), QStringLiteral("Öltröpfchenversuch: Schweben → Fallen"));
}

TEST_F(Form, ActivationRunsOnlyOnce)
{
    ShowAndActivate();
    F->Edit2().SetText("typed");
    QEvent Activate(QEvent::WindowActivate);
    QApplication::sendEvent(F.get(), &Activate);
    EXPECT_EQ(F->Edit2().Text(), "typed");
}

TEST_F(Form, ControlsSitWhereTheLayoutPutsThem)
{
    struct Row {
        const char* Name;
        QWidget* Control;
        QWidget* Parent;
        QRect Bounds;
    };
    TForm1& W = *F;
    QWidget* Window = &W;
    const Row Rows[] = {
        {"Image1", &W.Image1(), Window, {8, 8, 740, 641}},
        {"PaintBox1", &W.PaintBox1(), Window, {55, 107, 440, 440}},
        {"Panel1", &W.Panel1(), Window, {756, 8, 89, 641}},
        {"Edit2", &W.Edit2(), Window, {646, 299, 49, 22}},
        {"Panel3", &W.Panel3(), Window, {853, 8, 153, 193}},
        {"Panel5", &W.Panel5(), Window, {29, 30, 484, 19}},
        {"Panel6", &W.Panel6(), Window, {29, 608, 484, 18}},
        {"Panel7", &W.Panel7(), Window, {853, 288, 153, 201}},
        {"Panel9", &W.Panel9(), Window, {853, 560, 153, 89}},
        {"Panel8", &W.Panel8(), Window, {853, 200, 153, 89}},
        {"Panel11", &W.Panel11(), Window, {853, 488, 153, 73}},
        {"Panel10", &W.Panel10(), Window, {8, 8, 998, 705}},
        {"Panel4", &W.Panel4(), &W.Panel1(), {24, 32, 43, 601}},
        {"TrackBar1", &W.TrackBar1(), &W.Panel4(), {1, 8, 41, 513}},
        {"UpDown1", &W.UpDown1(), &W.Panel1(), {38, 558, 17, 65}},
        {"Button2", &W.Button2(), &W.Panel3(), {27, 24, 99, 25}},
        {"Button1", &W.Button1(), &W.Panel3(), {27, 63, 99, 25}},
        {"Ende", &W.Ende(), &W.Panel3(), {27, 143, 99, 25}},
        {"Button5", &W.Button5(), &W.Panel3(), {27, 103, 99, 25}},
        {"Gauge1", &W.Gauge1(), &W.Panel7(), {27, 45, 99, 99}},
        {"Button7", &W.Button7(), &W.Panel7(), {27, 160, 99, 25}},
        {"Button6", &W.Button6(), &W.Panel7(), {27, 160, 99, 25}},
        {"Button3", &W.Button3(), &W.Panel7(), {27, 160, 99, 25}},
        {"Edit6", &W.Edit6(), &W.Panel7(), {56, 83, 41, 22}},
        {"TrackBar2", &W.TrackBar2(), &W.Panel9(), {12, 44, 129, 37}},
        {"RadioButton1", &W.RadioButton1(), &W.Panel8(), {16, 32, 97, 17}},
        {"RadioButton2", &W.RadioButton2(), &W.Panel8(), {16, 56, 89, 17}},
        {"Edit8", &W.Edit8(), &W.Panel11(), {56, 34, 49, 22}},
    };
    for (const Row& R : Rows) {
        EXPECT_EQ(R.Control->parentWidget(), R.Parent) << R.Name;
        EXPECT_EQ(R.Control->geometry(), R.Bounds) << R.Name;
    }
}

TEST_F(Form, PanelsLabelsAndTextsLookAsLaidOut)
{
    TForm1& W = *F;
    const struct {
        const char* Name;
        TPanel* Panel;
        TColor Colour;
        bool Raised;
    } Panels[] = {
        {"Panel1", &W.Panel1(), RGB(85, 85, 85), true},    {"Panel3", &W.Panel3(), RGB(85, 85, 85), true},
        {"Panel4", &W.Panel4(), RGB(174, 174, 174), true}, {"Panel5", &W.Panel5(), RGB(0, 0, 0), false},
        {"Panel6", &W.Panel6(), RGB(0, 0, 0), false},      {"Panel7", &W.Panel7(), RGB(65, 65, 65), true},
        {"Panel8", &W.Panel8(), RGB(85, 85, 85), true},    {"Panel9", &W.Panel9(), RGB(85, 85, 85), true},
        {"Panel10", &W.Panel10(), RGB(85, 85, 85), true},  {"Panel11", &W.Panel11(), RGB(85, 85, 85), true},
    };
    for (const auto& P : Panels) {
        EXPECT_EQ(P.Panel->Colour(), P.Colour) << P.Name;
        EXPECT_EQ(P.Panel->Raised(), P.Raised) << P.Name;
    }

    const struct {
        const char* Name;
        TLabel* Label;
        QPoint Position;
        const char* Caption;
        bool Bold;
        TColor Colour;
    } Labels[] = {
        {"Label2", &W.Label2(), {8, 8}, " Spannung ", true, RGB(85, 85, 85)},
        {"Label4", &W.Label4(), {42, 16}, "Stoppuhr", true, RGB(65, 65, 65)},
        {"Label3", &W.Label3(), {16, 17}, "Simulationsgeschw.", false, RGB(85, 85, 85)},
        {"Label5", &W.Label5(), {16, 8}, "Skalierung", true, RGB(85, 85, 85)},
        {"Label6", &W.Label6(), {10, 8}, "Schwebespannung", true, RGB(85, 85, 85)},
    };
    for (const auto& L : Labels) {
        EXPECT_EQ(L.Label->pos(), L.Position) << L.Name;
        EXPECT_EQ(L.Label->Caption(), QString::fromUtf8(L.Caption)) << L.Name;
        EXPECT_EQ(L.Label->font().pixelSize(), 13) << L.Name;
        EXPECT_EQ(L.Label->font().bold(), L.Bold) << L.Name;
        EXPECT_EQ(L.Label->TextColour(), RGB(255, 255, 255)) << L.Name;
        EXPECT_EQ(L.Label->Colour(), L.Colour) << L.Name;
        // Sized to the caption in its own font.
        const QFontMetrics Metrics(L.Label->font());
        EXPECT_EQ(L.Label->size(), QSize(Metrics.horizontalAdvance(L.Label->Caption()), Metrics.height())) << L.Name;
    }

    const struct {
        const char* Name;
        QAbstractButton* Button;
        const char* Caption;
        bool Bold;
        QPalette::ColorRole Role;
    } Captions[] = {
        {"Button2", &W.Button2(), "Sprühen", true, QPalette::ButtonText},
        {"Button1", &W.Button1(), "Löschen", true, QPalette::ButtonText},
        {"Ende", &W.Ende(), "Ende", true, QPalette::ButtonText},
        {"Button5", &W.Button5(), "Info", true, QPalette::ButtonText},
        {"Button7", &W.Button7(), "Reset", true, QPalette::ButtonText},
        {"Button6", &W.Button6(), "Stopp", true, QPalette::ButtonText},
        {"Button3", &W.Button3(), "Start", true, QPalette::ButtonText},
        {"RadioButton1", &W.RadioButton1(), "ohne Linien", false, QPalette::WindowText},
        {"RadioButton2", &W.RadioButton2(), "mit Linien", false, QPalette::WindowText},
    };
    for (const auto& C : Captions) {
        EXPECT_EQ(C.Button->text(), QString::fromUtf8(C.Caption)) << C.Name;
        EXPECT_EQ(C.Button->font().pixelSize(), 13) << C.Name;
        EXPECT_EQ(C.Button->font().bold(), C.Bold) << C.Name;
        const bool Radio = C.Role == QPalette::WindowText;
        EXPECT_EQ(C.Button->palette().color(QPalette::Active, C.Role), Radio ? QColor(Qt::white) : QColor(Qt::black))
            << C.Name;
    }

    const struct {
        const char* Name;
        TEdit* Edit;
        int PixelSize;
        bool Border;
    } Edits[] = {{"Edit2", &W.Edit2(), 16, false}, {"Edit6", &W.Edit6(), 13, true}, {"Edit8", &W.Edit8(), 13, true}};
    for (const auto& E : Edits) {
        EXPECT_EQ(E.Edit->font().pixelSize(), E.PixelSize) << E.Name;
        EXPECT_TRUE(E.Edit->font().bold()) << E.Name;
        EXPECT_EQ(E.Edit->Border(), E.Border) << E.Name;
        EXPECT_EQ(E.Edit->palette().color(QPalette::Base), QColor(Qt::white)) << E.Name;
        EXPECT_EQ(E.Edit->palette().color(QPalette::Text), QColor(Qt::black)) << E.Name;
    }

    EXPECT_EQ(W.font().pixelSize(), 11);
    EXPECT_EQ(W.palette().color(QPalette::Window), QColor(60, 60, 60));
    EXPECT_EQ(W.TrackBar1().orientation(), Qt::Vertical);
    EXPECT_EQ(W.TrackBar1().minimum(), 0);
    EXPECT_EQ(W.TrackBar1().maximum(), 500);
    EXPECT_EQ(W.TrackBar2().orientation(), Qt::Horizontal);
    EXPECT_EQ(W.TrackBar2().minimum(), 1);
    EXPECT_EQ(W.TrackBar2().maximum(), 60);
    EXPECT_EQ(W.TrackBar2().tickPosition(), QSlider::NoTicks);
}

TEST_F(Form, StackingAndTabOrder)
{
    ShowAndActivate();
    TForm1& W = *F;
    // The offscreen screen is smaller than the layout; the restored window holds all of it.
    RestoreAndWait();
    // Windowed controls lie above the pictures they cover.
    EXPECT_EQ(W.childAt(650, 305), &W.Edit2());
    W.Panel5().SetVisible(true);
    EXPECT_EQ(W.childAt(100, 35), &W.Panel5());
    W.Edit6().SetVisible(true);
    EXPECT_EQ(W.Panel7().childAt(60, 90), &W.Edit6());
    W.Button5().RunClickHandler();
    EXPECT_TRUE(W.Panel10().Visible());
    for (QPoint P : {QPoint(275, 327), QPoint(900, 30), QPoint(100, 35), QPoint(800, 300), QPoint(900, 400)}) {
        QWidget* Top = W.childAt(P);
        EXPECT_TRUE(Top == &W.Panel10() || W.Panel10().isAncestorOf(Top)) << P.x() << "," << P.y();
    }

    const QWidget* Expected[] = {&W.Edit2(),   &W.Button2(),   &W.Button1(),     &W.Ende(),
                                 &W.Button5(), &W.TrackBar2(), &W.RadioButton1()};
    W.Panel10().SetVisible(false);
    W.Edit6().SetVisible(false);
    ASSERT_EQ(QApplication::focusWidget(), &W.TrackBar1());
    for (const QWidget* Next : Expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Next) << Next->metaObject()->className();
    }
}

TEST_F(Form, RestoredWindowTakesTheLayoutsPlaceAndNoControlMoves)
{
    ShowAndActivate();
    const QRect Panel7Before = F->Panel7().geometry();
    RestoreAndWait();
    // The outer frame's corner is the layout's; its size is the client's and whatever frame the desktop draws.
    EXPECT_EQ(F->frameGeometry().topLeft(), RestoredFrame.topLeft());
    EXPECT_EQ(F->size(), RestoredClientSize);
    EXPECT_TRUE(F->rect().contains(F->Panel10().geometry())) << "the restored window holds the whole layout";
    EXPECT_EQ(F->Panel7().geometry(), Panel7Before);
    EXPECT_TRUE(F->findChildren<QMenuBar*>().isEmpty());
}

TEST_F(Form, VoltageKeysOnTheFocusedSlider)
{
    ShowAndActivate();
    QTest::keyClick(&F->TrackBar1(), Qt::Key_Down);
    EXPECT_EQ(F->TrackBar1().Position(), 406);
    EXPECT_EQ(F->UpDown1().Position(), 94);
    EXPECT_EQ(F->Edit2().Text(), "94");
    QTest::mouseClick(F->UpDown1().UpButton(), Qt::LeftButton);
    EXPECT_EQ(F->TrackBar1().Position(), 405);
    EXPECT_EQ(F->Edit2().Text(), "95");
}

TEST_F(Form, PaintBoxShowsWhatWasPresentedAndTheEmptyFieldAfterRefresh)
{
    ShowAndActivate();
    TForm1& W = *F;
    QImage Drawn = BackBuffer;
    DrawDrop(220, 220, 5, 0.0);
    DrawDrop(100, 300, 3, 0.0);
    ASSERT_NE(BackBuffer, Drawn);
    // Until presented, the screen keeps the old picture.
    QApplication::processEvents();
    EXPECT_EQ(Grabbed(W.PaintBox1()), EmptyField());
    PresentField();
    QApplication::processEvents();
    const QImage Presented = BackBuffer.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Grabbed(W.PaintBox1()), Presented);

    // Uncovering after the overlay keeps the presented drops on the screen.
    W.Button5().RunClickHandler();
    QApplication::processEvents();
    W.Panel10().SetVisible(false);
    QApplication::processEvents();
    EXPECT_EQ(Grabbed(W.PaintBox1()), Presented);

    W.PaintBox1().Refresh();
    EXPECT_EQ(Grabbed(W.PaintBox1()), EmptyField());
}

TEST_F(Form, ErrorEscapingAFormHandlerShowsTheStopBoxAndTheWindowWorksOn)
{
    ShowAndActivate();
    TForm1& W = *F;
    W.Button5().OnClick = [] { throw std::runtime_error("Division durch Null"); };
    bool Seen = false;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Title;
    int Buttons = 0;
    std::function<void()> Inspect = [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (Box == nullptr) {
            QTimer::singleShot(10, Inspect);
            return;
        }
        Seen = true;
        Icon = Box->icon();
        Title = Box->windowTitle();
        Buttons = static_cast<int>(Box->buttons().size());
        QTest::mouseClick(Box->button(QMessageBox::Ok), Qt::LeftButton);
    };
    QTimer::singleShot(0, Inspect);
    QTest::mouseClick(&W.Button5(), Qt::LeftButton);
    EXPECT_TRUE(Seen);
    EXPECT_EQ(Icon, QMessageBox::Critical);
    EXPECT_EQ(Title, ApplicationTitle);
    EXPECT_EQ(Buttons, 1);
    EXPECT_FALSE(W.Panel10().Visible());

    W.Button5().OnClick = [&W] { W.Button5Click(); };
    QTest::mouseClick(&W.Button5(), Qt::LeftButton);
    EXPECT_TRUE(W.Panel10().Visible());
    QTest::keyClick(&W.TrackBar1(), Qt::Key_Up);
    EXPECT_EQ(W.Edit2().Text(), "96");
}

TEST_F(Form, TypingIntoTheVoltageDisplayChangesNothingUntilTheNextChange)
{
    ShowAndActivate();
    QTest::keyClicks(&F->Edit2(), "123");
    EXPECT_EQ(F->TrackBar1().Position(), 405);
    EXPECT_EQ(Voltage, 95.0L);
    F->TrackBar1().SetPosition(400);
    EXPECT_EQ(F->Edit2().Text(), "100");
}

TEST_F(Form, ClosingWithoutARunEndsTheMessageLoop)
{
    const struct {
        const char* How;
        std::function<void(TForm1&)> Close;
    } Ways[] = {
        {"Ende", [](TForm1& W) { QTest::mouseClick(&W.Ende(), Qt::LeftButton); }},
        {"window close", [](TForm1& W) { W.close(); }},
    };
    for (const auto& Way : Ways) {
        ResetModelToProgramLoad();
        F = std::make_unique<TForm1>();
        ShowAndActivate();
        ASSERT_FALSE(StopRequested);
        TForm1* W = F.get();
        QTimer::singleShot(0, [W, &Way] { Way.Close(*W); });
        EXPECT_EQ(QApplication::exec(), 0) << Way.How;
        EXPECT_TRUE(StopRequested) << Way.How;
        EXPECT_FALSE(W->isVisible()) << Way.How;
    }
}

TEST_F(Form, ClosingDuringARunEndsItAfterTheCurrentPass)
{
    ShowAndActivate();
    TForm1& W = *F;
    int PumpAtClose = -1;
    std::vector<Extended> RowsAtClose;
    // Scripted: spray to start the run loop; from inside its third pump, close the window.
    std::function<void()> CloseInPump = [&] {
        if (W.PumpCount() < 3) {
            QTimer::singleShot(0, CloseInPump);
            return;
        }
        PumpAtClose = W.PumpCount();
        for (int I = 1; I <= DropCount; ++I) {
            RowsAtClose.push_back(Drops[I].Y);
        }
        W.close();
    };
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, CloseInPump);
        QTest::mouseClick(&W.Button2(), Qt::LeftButton);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(PumpAtClose, 3);
    EXPECT_EQ(W.PumpCount(), PumpAtClose);
    EXPECT_TRUE(StopRequested);
    ASSERT_EQ(static_cast<int>(RowsAtClose.size()), DropCount);
    ASSERT_GT(DropCount, 0);
    // The pass that was interrupted still stepped every drop once.
    for (int I = 1; I <= DropCount; ++I) {
        EXPECT_NE(Drops[I].Y, RowsAtClose[static_cast<std::size_t>(I - 1)]) << "drop " << I;
    }
    EXPECT_FALSE(W.Button3().Enabled());
}

}  // namespace
