// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: every control of the layout, start-up, activation and closing.

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "Experiment.h"
#include "Narration.h"
#include "Runtime.h"
#include "Widgets.h"

constexpr TColor WindowColour = RGB(60, 60, 60);
constexpr TColor PanelGray = RGB(85, 85, 85);
constexpr TColor StopwatchGray = RGB(65, 65, 65);
constexpr TColor SliderFrameGray = RGB(174, 174, 174);
constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clWindowText = RGB(0, 0, 0);
// Outer geometry of the window when it is not maximized. Only the window manager knows its frame before the window
// is shown, so the client area is sized for a typical frame and the manager's own frame decides the last pixels.
constexpr QRect RestoredFrame{233, 177, 1217, 795};
constexpr QMargins TypicalFrameMargins{1, 32, 1, 1};
constexpr QSize RestoredClientSize = RestoredFrame.size().shrunkBy(TypicalFrameMargins);

// The available area of the screen the window opens on (the one at its restored place), without panels and docks.
QRect OpeningScreenArea();
// The client area a maximized window has there, with a typical frame.
QSize MaximizedClientArea();

// What the keyboard and assistive programs know of a control, declared with the control in the layout:
// TabStop(3), Named(...), TabStop(1).Named(...).Described(...).
struct ControlFacts {
    // Its place in the Tab order, 1 for the first; 0 for a control that is no tab stop.
    int TabPlace = 0;
    // Its accessible name and description; without a name it reads as its caption.
    QString Name;
    QString Description;

    ControlFacts& Named(QString Text)
    {
        Name = std::move(Text);
        return *this;
    }
    ControlFacts& Described(QString Text)
    {
        Description = std::move(Text);
        return *this;
    }
};

inline ControlFacts TabStop(int Place)
{
    return {Place, {}, {}};
}

inline ControlFacts Named(QString Text)
{
    return {0, std::move(Text), {}};
}

struct DeclaredControl {
    QWidget* Control;
    ControlFacts Facts;
};

class TForm1 : public QWidget, public ExperimentWindow {
public:
    // Builds the window from its layout (no handler runs), then runs FormCreate.
    TForm1();
    ~TForm1() override;

    void FormCreate();
    void FormActivate();
    bool Activated() const { return FActivated; }
    // The window's layout at another factor while it is shown (the page's area changed): every control, font and
    // line, the apparatus picture and the field as if built at it, the drops where they are. Nothing at its own factor.
    void FollowZoom(double Factor);

    // How often the run loop's event pump has run (for tests of the run loop's end).
    int PumpCount() const { return FPumpCount; }

    TTrackBar& TrackBar1() override { return *FTrackBar1; }
    TUpDown& UpDown1() override { return *FUpDown1; }
    TEdit& Edit2() override { return *FEdit2; }
    TPanel& Panel5() override { return *FPanel5; }
    TPanel& Panel6() override { return *FPanel6; }
    TButton& Button3() override { return *FButton3; }
    TButton& Button6() override { return *FButton6; }
    TButton& Button7() override { return *FButton7; }
    TEdit& Edit6() override { return *FEdit6; }
    TEdit& Edit8() override { return *FEdit8; }
    TLabel& Label6() override { return *FLabel6; }
    TGauge& Gauge1() override { return *FGauge1; }
    TRadioButton& RadioButton2() override { return *FRadioButton2; }
    TTrackBar& TrackBar2() override { return *FTrackBar2; }
    TPaintBox& PaintBox1() override { return *FPaintBox1; }
    void ProcessMessages() override;
    void CloseMainWindow() override;

    TImage& Image1() { return *FImage1; }
    TPanel& Panel1() { return *FPanel1; }
    TPanel& Panel3() { return *FPanel3; }
    TPanel& Panel4() { return *FPanel4; }
    TPanel& Panel7() { return *FPanel7; }
    TPanel& Panel8() { return *FPanel8; }
    TPanel& Panel9() { return *FPanel9; }
    TPanel& Panel10() { return *FPanel10; }
    const TPanel& Overlay() const { return *FPanel10; }
    TPanel& Panel11() { return *FPanel11; }
    TLabel& Label2() { return *FLabel2; }
    TLabel& Label3() { return *FLabel3; }
    TLabel& Label4() { return *FLabel4; }
    TLabel& Label5() { return *FLabel5; }
    TButton& Button1() { return *FButton1; }
    TButton& Button2() { return *FButton2; }
    TButton& Button5() { return *FButton5; }
    TButton& Ende() { return *FEnde; }
    TRadioButton& RadioButton1() { return *FRadioButton1; }

    TLabel& Label7() { return *FLabel7; }
    PageImage& Image2() { return *FImage2; }
    PageImage& Image3() { return *FImage3; }
    PageImage& Image4() { return *FImage4; }
    TLabel& Label8() { return *FLabel8; }
    TGroupBox& GroupBox1() { return *FGroupBox1; }
    TButton& Button9() { return *FButton9; }
    TButton& Button10() { return *FButton10; }
    TButton& Button11() { return *FButton11; }
    TButton& Button8() { return *FButton8; }

    // Handlers of this window (the information overlay); the rest forward to the experiment.
    void Button5Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();

    Narration& Narrator() { return *FNarration; }
    // The controls declared with facts, in the layout's order.
    const std::vector<DeclaredControl>& DeclaredControls() const { return FDeclared; }

protected:
    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildLayout();
    // Keeps the facts of a control the layout has made, and hands the control back.
    template <typename Control>
    Control* Declare(Control* Made, ControlFacts Facts)
    {
        FDeclared.push_back({Made, std::move(Facts)});
        return Made;
    }
    // Chains the declared tab stops in the order of their places.
    void SetTabOrder();
    void BindHandlers();

    // The words a sighted pupil does not need: the results, the pages, the overlay, the field of view.
    QString ResultWords();

    Experiment FExperiment{*this};
    Narration* FNarration = nullptr;
    bool FActivated = false;
    bool FShownOnce = false;
    int FPumpCount = 0;
    std::vector<DeclaredControl> FDeclared;

    TImage* FImage1 = nullptr;
    TPaintBox* FPaintBox1 = nullptr;
    TPanel* FPanel1 = nullptr;
    TLabel* FLabel2 = nullptr;
    TPanel* FPanel4 = nullptr;
    TTrackBar* FTrackBar1 = nullptr;
    TUpDown* FUpDown1 = nullptr;
    TEdit* FEdit2 = nullptr;
    TPanel* FPanel3 = nullptr;
    TButton* FButton2 = nullptr;
    TButton* FButton1 = nullptr;
    TButton* FEnde = nullptr;
    TButton* FButton5 = nullptr;
    TPanel* FPanel5 = nullptr;
    TPanel* FPanel6 = nullptr;
    TPanel* FPanel7 = nullptr;
    TGauge* FGauge1 = nullptr;
    TLabel* FLabel4 = nullptr;
    TButton* FButton7 = nullptr;
    TButton* FButton6 = nullptr;
    TButton* FButton3 = nullptr;
    TEdit* FEdit6 = nullptr;
    TPanel* FPanel9 = nullptr;
    TLabel* FLabel3 = nullptr;
    TTrackBar* FTrackBar2 = nullptr;
    TPanel* FPanel8 = nullptr;
    TLabel* FLabel5 = nullptr;
    TRadioButton* FRadioButton1 = nullptr;
    TRadioButton* FRadioButton2 = nullptr;
    TPanel* FPanel11 = nullptr;
    TLabel* FLabel6 = nullptr;
    TEdit* FEdit8 = nullptr;
    TPanel* FPanel10 = nullptr;
    TLabel* FLabel7 = nullptr;
    PageImage* FImage2 = nullptr;
    PageImage* FImage3 = nullptr;
    PageImage* FImage4 = nullptr;
    TLabel* FLabel8 = nullptr;
    TGroupBox* FGroupBox1 = nullptr;
    TButton* FButton9 = nullptr;
    TButton* FButton10 = nullptr;
    TButton* FButton11 = nullptr;
    TButton* FButton8 = nullptr;
};

// The one main window of the run; null before it is built and after it is gone.
extern TForm1* Form1;
