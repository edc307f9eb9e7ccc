// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "Accessibility.h"
#include "Application.h"
#include "Assets.h"
#include "FieldView.h"
#include "JpegPage.h"
#include "Zoom.h"

TForm1* Form1 = nullptr;

namespace {

constexpr int TrackBar1Start = 405;
constexpr int TrackBar2Start = 20;
constexpr TColor InfoboxYellow = RGB(255, 255, 0);
const QString OverlayHeading = QStringLiteral("Der Öltröpfchenversuch: Schweben und Fallen");
const QString CreditLine = QStringLiteral("Simulation · Version 1.0");

constexpr QRect Image1Bounds{ApparatusPictureLeft, ApparatusPictureTop, 740, 641};
constexpr QPoint PaintBox1At{FieldLeft, FieldTop};

// Every page lies at the same place in the overlay, at its own size.
QRect PageBounds(InfoPage Page)
{
    return {QPoint(16, 48), PageSize(Page)};
}

// Where the window manager restores the enlarged window: the layout's restored size enlarged, as far as the screen
// holds it, at the layout's restored place or, if the window would run off the screen there, moved back onto it.
QRect EnlargedRestoredFrame(const QRect& Available)
{
    const QSize Client = (RestoredClientSize * LayoutZoom()).boundedTo(Available.size().shrunkBy(TypicalFrameMargins));
    const QSize Frame = Client.grownBy(TypicalFrameMargins);
    const int Left = std::max(Available.left(), std::min(RestoredFrame.left(), Available.right() + 1 - Frame.width()));
    const int Top = std::max(Available.top(), std::min(RestoredFrame.top(), Available.bottom() + 1 - Frame.height()));
    return {QPoint(Left, Top), Frame};
}

}  // namespace

QRect OpeningScreenArea()
{
    const QScreen* Screen = QGuiApplication::screenAt(RestoredFrame.topLeft());
    if (Screen == nullptr) {
        Screen = QGuiApplication::primaryScreen();
    }
    return Screen != nullptr ? Screen->availableGeometry() : QRect(QPoint(0, 0), RestoredFrame.size());
}

QSize MaximizedClientArea()
{
    return OpeningScreenArea().size().shrunkBy(TypicalFrameMargins);
}

TForm1::TForm1() : QWidget(nullptr)
{
    Form1 = this;
    setWindowTitle(ApplicationTitle);
    InitAssets();
    setWindowIcon(QIcon(QString::fromLatin1(IconResource)));
    setFont(LayoutFont(11));
    QPalette Palette = palette();
    Palette.setColor(QPalette::Window, ToQColor(WindowColour));
    setPalette(Palette);
    setAutoFillBackground(true);
    // The normal geometry, set before the window is first shown maximized, is where the window manager restores
    // it; a position set by move() before the window exists places the outer frame, not the client area.
    if (LayoutZoom() == 1.0) {
        resize(RestoredClientSize);
        move(RestoredFrame.topLeft());
    } else {
        const QRect Frame = EnlargedRestoredFrame(OpeningScreenArea());
        resize(Frame.size().shrunkBy(TypicalFrameMargins));
        move(Frame.topLeft());
    }
    SetFieldZoom(LayoutZoom(), Image1Bounds.topLeft(), PaintBox1At);

    BuildLayout();
    FNarration = new Narration(*this);
    FPaintBox1->Describe = [this] { return FNarration->Description(); };
    // Start positions are in place before any handler is bound, so loading the layout runs none.
    BindHandlers();
    FormCreate();
    SetFieldScreen(FPaintBox1);
    SetAccessibleNames(*this);
}

TForm1::~TForm1()
{
    SetFieldScreen(nullptr);
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::BuildLayout()
{
    const LayoutFontKind Bold13{13, true};
    const LayoutFontKind Regular13{13};

    FImage1 = Declare(new TImage(this, Image1Bounds, ScreenApparatusPicture()),
                      Named(QStringLiteral("Versuchsaufbau"))
                          .Described(QStringLiteral(
                              "Kondensatorplatten, Netzgerät mit Spannungsanzeige und Lupe mit dem Blickfeld")));
    FPaintBox1 =
        Declare(new TPaintBox(this, {PaintBox1At, QSize(FieldSize, FieldSize)}), Named(QStringLiteral("Blickfeld")));

    FPanel1 =
        Declare(new TPanel(this, {756, 8, 89, 641}, PanelGray, true), Named(QStringLiteral("Spannungseinstellung")));
    FLabel2 = new TLabel(FPanel1, {8, 8}, QStringLiteral(" Spannung "), Bold13, clWhite, PanelGray);
    FPanel4 =
        Declare(new TPanel(FPanel1, {24, 32, 43, 601}, SliderFrameGray, true), Named(QStringLiteral("Spannungsskala")));
    FTrackBar1 = Declare(new TTrackBar(FPanel4, {1, 8, 41, 513}, Qt::Vertical, 0, VoltageSliderMax, 10, TrackBar1Start),
                         TabStop(1).Named(QStringLiteral("Spannung")).Described(QStringLiteral("Volt")));
    // It reads in volts: its position runs from 500 V at the top to 0 V at the bottom.
    FTrackBar1->SetReadScale(VoltageSliderMax, -1, QStringLiteral(" V"));
    FUpDown1 =
        Declare(new TUpDown(FPanel1, {38, 558, 17, 65}, 0, VoltageSliderMax), Named(QStringLiteral("Spannung ±1 V")));
    Declare(FUpDown1->UpButton(), Named(QStringLiteral("Spannung +1 V")));
    Declare(FUpDown1->DownButton(), Named(QStringLiteral("Spannung −1 V")));

    FEdit2 = Declare(new TEdit(this, {646, 299, 49, 22}, LayoutFontKind{16, true}, clWindowText, false),
                     TabStop(2).Named(QStringLiteral("Spannung in Volt")));

    FPanel3 = Declare(new TPanel(this, {853, 8, 153, 193}, PanelGray, true), Named(QStringLiteral("Befehle")));
    FButton2 = Declare(new TButton(FPanel3, {27, 24, 99, 25}, QStringLiteral("Sprühen"), Bold13, clBlack), TabStop(3));
    FButton1 = Declare(new TButton(FPanel3, {27, 63, 99, 25}, QStringLiteral("Löschen"), Bold13, clBlack), TabStop(4));
    FEnde = Declare(new TButton(FPanel3, {27, 143, 99, 25}, QStringLiteral("Ende"), Bold13, clBlack), TabStop(5));
    FButton5 = Declare(new TButton(FPanel3, {27, 103, 99, 25}, QStringLiteral("Info"), Bold13, clBlack), TabStop(6));

    // The plate covers: flat black bars lying exactly on the plates, shown only at 0 V.
    FPanel5 = Declare(new TPanel(this, {29, 30, 484, 19}, clBlack, false),
                      Named(QStringLiteral("Abdeckung der oberen Platte")));
    FPanel5->setVisible(false);
    FPanel6 = Declare(new TPanel(this, {29, 608, 484, 18}, clBlack, false),
                      Named(QStringLiteral("Abdeckung der unteren Platte")));
    FPanel6->setVisible(false);

    FPanel7 =
        Declare(new TPanel(this, {853, 288, 153, 201}, StopwatchGray, true), Named(QStringLiteral("Zeitmessung")));
    FGauge1 = Declare(new TGauge(FPanel7, {27, 45, 99, 99}, StopwatchGray), Named(QStringLiteral("Stoppuhr")));
    FLabel4 = new TLabel(FPanel7, {42, 16}, QStringLiteral("Stoppuhr"), Bold13, clWhite, StopwatchGray);
    FButton7 =
        Declare(new TButton(FPanel7, {27, 160, 99, 25}, QStringLiteral("Reset"), Bold13, clWindowText), TabStop(8));
    FButton7->setVisible(false);
    FButton6 =
        Declare(new TButton(FPanel7, {27, 160, 99, 25}, QStringLiteral("Stopp"), Bold13, clWindowText), TabStop(9));
    FButton6->setVisible(false);
    FButton3 =
        Declare(new TButton(FPanel7, {27, 160, 99, 25}, QStringLiteral("Start"), Bold13, clWindowText), TabStop(10));
    FButton3->setEnabled(false);
    FEdit6 = Declare(new TEdit(FPanel7, {56, 83, 41, 22}, Bold13, clWindowText, true),
                     TabStop(7).Named(QStringLiteral("Fallzeit")));
    FEdit6->setVisible(false);
    // A measurement's result: selectable and copyable, but a stray key must not change it.
    FEdit6->setReadOnly(true);

    FPanel9 = Declare(new TPanel(this, {853, 560, 153, 89}, PanelGray, true), Named(QStringLiteral("Geschwindigkeit")));
    FLabel3 = new TLabel(FPanel9, {16, 17}, QStringLiteral("Simulationsgeschw."), Regular13, clWhite, PanelGray);
    FTrackBar2 = Declare(new TTrackBar(FPanel9, {12, 44, 129, 37}, Qt::Horizontal, 1, 60, 0, TrackBar2Start),
                         TabStop(11).Named(QStringLiteral("Simulationsgeschwindigkeit")));

    FPanel8 = Declare(new TPanel(this, {853, 200, 153, 89}, PanelGray, true), Named(QStringLiteral("Skalierung")));
    FLabel5 = new TLabel(FPanel8, {16, 8}, QStringLiteral("Skalierung"), Bold13, clWhite, PanelGray);
    FRadioButton1 =
        Declare(new TRadioButton(FPanel8, {16, 32, 97, 17}, QStringLiteral("ohne Linien"), Regular13, clWhite, true),
                TabStop(12));
    FRadioButton2 =
        Declare(new TRadioButton(FPanel8, {16, 56, 89, 17}, QStringLiteral("mit Linien"), Regular13, clWhite, false),
                TabStop(13));

    FPanel11 = Declare(new TPanel(this, {853, 488, 153, 73}, PanelGray, true), Named(QStringLiteral("Messwert")));
    FLabel6 = new TLabel(FPanel11, {10, 8}, QStringLiteral("Schwebespannung"), Bold13, clWhite, PanelGray);
    FLabel6->setVisible(false);
    FEdit8 = Declare(new TEdit(FPanel11, {56, 34, 49, 22}, Bold13, clBlack, true),
                     TabStop(18).Named(QStringLiteral("Schwebespannung")));
    FEdit8->setVisible(false);
    FEdit8->setReadOnly(true);

    // The information overlay; last created, so it lies above everything when shown.
    FPanel10 = Declare(new TPanel(this, {8, 8, 998, 705}, PanelGray, true), Named(QStringLiteral("Infobox")));
    FPanel10->setVisible(false);
    FLabel7 = new TLabel(FPanel10, {160, 12}, OverlayHeading, LayoutFontKind{19}, clWhite, PanelGray);
    FImage2 = Declare(new PageImage(FPanel10, PageBounds(InfoPage::Information),
                                    EmbeddedPageData(InfoPage::Information), EmbeddedPageText(InfoPage::Information)),
                      Named(QStringLiteral("Seite Informationen")));
    FImage2->setVisible(false);
    FImage3 = Declare(new PageImage(FPanel10, PageBounds(InfoPage::Instructions),
                                    EmbeddedPageData(InfoPage::Instructions), EmbeddedPageText(InfoPage::Instructions)),
                      Named(QStringLiteral("Seite Anleitung")));
    FImage3->setVisible(false);
    FImage4 = Declare(new PageImage(FPanel10, PageBounds(InfoPage::Constants), EmbeddedPageData(InfoPage::Constants),
                                    EmbeddedPageText(InfoPage::Constants)),
                      Named(QStringLiteral("Seite Konstanten")));
    FImage4->setVisible(false);
    FLabel8 = new TLabel(FPanel10, {840, 680}, CreditLine, Regular13, clWhite, PanelGray);
    FGroupBox1 = new TGroupBox(FPanel10, {780, 48, 201, 249}, QStringLiteral("Infobox"), Bold13, InfoboxYellow);
    FButton9 = Declare(new TButton(FGroupBox1, {24, 32, 161, 25}, QStringLiteral("Informationen"), Bold13, clBlack),
                       TabStop(14));
    FButton10 =
        Declare(new TButton(FGroupBox1, {24, 80, 161, 25}, QStringLiteral("Anleitung"), Bold13, clBlack), TabStop(15));
    FButton11 = Declare(new TButton(FGroupBox1, {24, 128, 161, 25}, QStringLiteral("Konstanten"), Bold13, clWindowText),
                        TabStop(16));
    FButton8 = Declare(
        new TButton(FGroupBox1, {24, 178, 161, 39}, QStringLiteral("Infobox schließen"), Bold13, clBlack), TabStop(17));

    SetTabOrder();
    FTrackBar1->setFocus();
    // The stopwatch's three buttons share one place: each hands the focus to the one that takes its place ("Reset"
    // to "Sprühen" when "Start" is greyed).
    FButton3->SetFocusHeirs({FButton6});
    FButton6->SetFocusHeirs({FButton7});
    FButton7->SetFocusHeirs({FButton3, FButton2});
}

void TForm1::FollowZoom(double Factor)
{
    if (Factor == LayoutZoom()) {
        return;
    }
    SetLayoutZoom(Factor);
    setFont(LayoutFont(11));
    // The field's screen picture is made anew at the new factor and the drops drawn into it where they are now;
    // the field at the layout's size, which the simulation draws into, stays as it is.
    FollowFieldZoom(Factor, Image1Bounds.topLeft(), PaintBox1At, [this] { FExperiment.DrawFieldAgain(); });
    FImage1->SetPicture(ScreenApparatusPicture());
    PlaceControlsAgain(*this);
    update();
}

void TForm1::SetTabOrder()
{
    std::vector<QWidget*> Stops;
    for (const DeclaredControl& Declared : FDeclared) {
        const auto Place = static_cast<std::size_t>(Declared.Facts.TabPlace);
        if (Place > 0) {
            Stops.resize(std::max(Stops.size(), Place));
            Stops[Place - 1] = Declared.Control;
        }
    }
    for (std::size_t I = 1; I < Stops.size(); ++I) {
        setTabOrder(Stops[I - 1], Stops[I]);
    }
}

void TForm1::BindHandlers()
{
    FTrackBar1->OnChange = [this] {
        FExperiment.TrackBar1Change();
        FNarration->VoltageChanged();
    };
    FUpDown1->OnClick = [this] { FExperiment.UpDown1Click(); };
    // The spray handler runs the simulation inside it: the count is told from there, once the drops are in.
    FButton2->OnClick = [this] {
        FNarration->CountAsked();
        FExperiment.Button2Click();
    };
    FButton1->OnClick = [this] {
        FNarration->CountAsked();
        FExperiment.Button1Click();
    };
    FEnde->OnClick = [this] { FExperiment.EndeClick(); };
    FButton5->OnClick = [this] { Button5Click(); };
    FButton8->OnClick = [this] { Button8Click(); };
    FButton9->OnClick = [this] { Button9Click(); };
    FButton10->OnClick = [this] { Button10Click(); };
    FButton11->OnClick = [this] { Button11Click(); };
    FButton3->OnClick = [this] {
        FExperiment.Button3Click();
        FNarration->Say(SpeechThrottle::Result, QStringLiteral("Stoppuhr läuft"));
    };
    FButton6->OnClick = [this] {
        FExperiment.Button6Click();
        FNarration->Say(SpeechThrottle::Result, ResultWords());
    };
    FButton7->OnClick = [this] { FExperiment.Button7Click(); };
    FTrackBar2->OnChange = [this] { FExperiment.TrackBar2Change(); };
    FRadioButton1->OnClick = [this] { FExperiment.RadioButton1Click(); };
    FRadioButton2->OnClick = [this] { FExperiment.RadioButton2Click(); };
}

void TForm1::FormCreate()
{
    Randomize();
    FExperiment.FormCreateState();
    // The paint box's size in the layout; an enlarged screen gets its own picture from the field.
    CreateBackBuffer(FieldSize, FieldSize);
    ResetBackground();
}

void TForm1::FormActivate()
{
    // The voltage and its display are brought in line with the slider.
    FExperiment.FormActivateVoltage();
}

void TForm1::ProcessMessages()
{
    ++FPumpCount;
    QCoreApplication::processEvents();
}

void TForm1::CloseMainWindow()
{
    close();
}

QString TForm1::ResultWords()
{
    // "10,22s" and "189 V" as they are spoken: the units in words.
    QString Time = QString::fromStdString(FEdit6->Text()).trimmed();
    Time.chop(Time.endsWith(QLatin1Char('s')) ? 1 : 0);
    QString Volts = QString::fromStdString(FEdit8->Text()).trimmed();
    Volts.chop(Volts.endsWith(QLatin1String(" V")) ? 2 : 0);
    return QStringLiteral("Fallzeit %1 Sekunden, Schwebespannung %2 Volt").arg(Time, Volts);
}

void TForm1::Button5Click()
{
    // The overlay covers the window; "Info" pressed again from the keyboard changes nothing and says nothing.
    if (FPanel10->Visible()) {
        return;
    }
    FPanel10->setVisible(true);
    FNarration->Say(SpeechThrottle::Result,
                    QStringLiteral("Infobox geöffnet: Informationen, Anleitung, Konstanten, Infobox schließen"));
    TellOverlayChanged(*this);
}

void TForm1::Button9Click()
{
    FImage2->setVisible(true);
    FImage3->setVisible(false);
    FImage4->setVisible(false);
    FNarration->Say(SpeechThrottle::Result, QStringLiteral("Seite Informationen"));
    TellOverlayChanged(*this);
}

void TForm1::Button10Click()
{
    FImage2->setVisible(false);
    FImage3->setVisible(true);
    FImage4->setVisible(false);
    FNarration->Say(SpeechThrottle::Result, QStringLiteral("Seite Anleitung"));
    TellOverlayChanged(*this);
}

void TForm1::Button11Click()
{
    FImage2->setVisible(false);
    FImage3->setVisible(false);
    FImage4->setVisible(true);
    FNarration->Say(SpeechThrottle::Result, QStringLiteral("Seite Konstanten"));
    TellOverlayChanged(*this);
}

void TForm1::Button8Click()
{
    // Every opening starts again without a page.
    FPanel10->setVisible(false);
    FImage2->setVisible(false);
    FImage3->setVisible(false);
    FImage4->setVisible(false);
    FNarration->Say(SpeechThrottle::Result, QStringLiteral("Infobox geschlossen"));
    TellOverlayChanged(*this);
}

bool TForm1::event(QEvent* Event)
{
    if (Event->type() == QEvent::WindowActivate && !FActivated) {
        FActivated = true;
        RunHandler([this] { FormActivate(); });
    }
    return QWidget::event(Event);
}

void TForm1::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!FShownOnce) {
        FShownOnce = true;
        // Without a window manager (or offscreen) the window may never become active; activate it once ourselves.
        QTimer::singleShot(0, this, [this] {
            if (!FActivated) {
                FActivated = true;
                RunHandler([this] { FormActivate(); });
            }
        });
    }
}

void TForm1::closeEvent(QCloseEvent* Event)
{
    // A close request in any form stops the run loop after its current pass; nothing is asked.
    FExperiment.CloseRequested();
    Event->accept();
}
