// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thin widget layer: Qt widgets that behave the way the handlers expect of the window's controls.
//
// Read this first: PascalCase members (RunClickHandler(), SetPosition(), Visible(), ...) have the experiment's
// platform semantics: a handler runs inside the call, also for a hidden or disabled button, and a position set by
// program runs the change handler at once when the value really changes. Qt's own lowerCamel members (click(),
// setValue(), isVisible(), ...) keep Qt's semantics: a button's click() does nothing while it is disabled.

#include <QElapsedTimer>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "Application.h"
#include "FieldView.h"
#include "JpegPage.h"
#include "Runtime.h"
#include "WindowControls.h"
#include "Zoom.h"

class QToolButton;

using EventHandler = std::function<void()>;

constexpr TColor BevelHighlight = RGB(255, 255, 255);
constexpr TColor BevelShadow = RGB(160, 160, 160);

QColor ToQColor(TColor Colour);

// Runs a handler that Qt dispatched; an escaping error is shown in a stop box and the program goes on.
void RunHandler(const EventHandler& Handler) noexcept;

// Font in which Text fits into Width pixels: Font itself where it fits, else the same family narrower, and only
// then smaller as well.
QFont FittingFont(const QFont& Font, const QString& Text, int Width);

// A Qt widget as one of the window's controls: Visible() is the control's own flag (Qt's not hidden), true also
// while a parent is hidden.
template <typename QtWidget, typename Interface = WindowControl>
class WidgetControl : public QtWidget, public Interface {
public:
    using QtWidget::QtWidget;
    bool Visible() const override { return !this->isHidden(); }
    void SetVisible(bool Value) override { this->setVisible(Value); }
};

class TPanel : public WidgetControl<QWidget> {
public:
    TPanel(QWidget* Parent, QRect Bounds, TColor Colour, bool Raised);
    TColor Colour() const { return FColour; }
    bool Raised() const { return FRaised; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TColor FColour;
    bool FRaised;
};

// A caption that sizes itself to its text and paints its background in its colour.
class TLabel : public WidgetControl<QWidget>, public ZoomFollower {
public:
    TLabel(QWidget* Parent, QPoint Position, const QString& Caption, LayoutFontKind Font, TColor TextColour,
           TColor Colour);
    QString Caption() const { return FCaption; }
    TColor Colour() const { return FColour; }
    TColor TextColour() const { return FTextColour; }
    void FollowZoom() override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // Its place, with its size from its font.
    void Place();
    QPoint FPosition;
    QString FCaption;
    TColor FTextColour;
    TColor FColour;
};

class TButton : public WidgetControl<QPushButton, ButtonControl> {
public:
    TButton(QWidget* Parent, QRect Bounds, const QString& Caption, LayoutFontKind Font, TColor TextColour);
    bool Enabled() const override { return !testAttribute(Qt::WA_Disabled); }
    void SetEnabled(bool Value) override { setEnabled(Value); }
    // Runs the handler directly: QAbstractButton::click would do nothing on a disabled button.
    void RunClickHandler() override;
    // A focused button that hides hands the focus on to the first of Heirs that is shown and enabled, or, when that
    // one is still hidden, to it as soon as it shows; without heirs Qt moves the focus to the next control.
    void SetVisible(bool Value) override;
    void SetFocusHeirs(std::vector<TButton*> Heirs) { FHeirs = std::move(Heirs); }

    EventHandler OnClick;

private:
    std::vector<TButton*> FHeirs;
    bool FTakesFocusWhenShown = false;
};

// An edit box whose text is always shown in full: a text too wide for the box at the layout's font is drawn in a
// narrower (if need be smaller) rendering of it instead of scrolling out of sight.
class TEdit : public WidgetControl<QLineEdit, EditControl>, public ZoomFollower {
public:
    TEdit(QWidget* Parent, QRect Bounds, LayoutFontKind Font, TColor TextColour, bool Border);
    void FollowZoom() override;
    std::string Text() const override { return text().toStdString(); }
    void SetText(const std::string& Value) override { setText(QString::fromStdString(Value)); }
    bool Border() const { return FBorder; }
    const QFont& BaseFont() const { return FBaseFont; }
    // Pixels available to the text between the box's inner margins.
    int TextWidth() const;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // The layout's font, as it was given, and the border's margins at the current factor.
    void TakeBaseFont();
    void FitText();
    bool FBorder;
    QFont FBaseFont;
};

class TTrackBar : public QSlider, public TrackBarControl {
public:
    // Vertical: Min at the top; horizontal: Min at the left. TickFrequency 0 means no tick marks.
    TTrackBar(QWidget* Parent, QRect Bounds, Qt::Orientation Orientation, int Min, int Max, int TickFrequency,
              int StartPosition);
    int Position() const override { return value(); }
    void SetPosition(int Value) override;
    // What assistive programs read as the slider's value: Offset + Sign * position, in Unit ("" reads the position).
    void SetReadScale(int Offset, int Sign, const QString& Unit);
    int ReadAt(int Position) const { return FReadOffset + FReadSign * Position; }
    int ReadValue() const { return ReadAt(value()); }
    bool ReadsOwnScale() const { return !FReadUnit.isEmpty(); }
    void SetReadValue(int Value);  // moves the slider as the user would, to the position that reads Value
    const QString& ReadUnit() const { return FReadUnit; }

    EventHandler OnChange;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    // Vertical: a notch up moves the thumb up by one line step, a notch down moves it down.
    void wheelEvent(QWheelEvent* Event) override;
    // Vertical: the groove is coloured from the bottom end up to the thumb, the part that stands for the voltage.
    void paintEvent(QPaintEvent* Event) override;

private:
    void MoveBy(int Delta);
    bool FProgrammatic = false;
    int FWheelRemainder = 0;
    int FReadOffset = 0;
    int FReadSign = 1;
    QString FReadUnit;
};

// Two stacked arrow buttons over a position Min..Max; the upper arrow counts up.
class TUpDown : public QWidget, public UpDownControl {
public:
    TUpDown(QWidget* Parent, QRect Bounds, int Min, int Max);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const override { return FPosition; }
    void SetPosition(int Value) override;
    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

    EventHandler OnClick;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Step(int Delta);
    QToolButton* FUp;
    QToolButton* FDown;
    int FMin;
    int FMax;
    int FPosition = 0;
};

// Pie gauge 0..100: a grey disc with a light outline and a clockwise light wedge from 12 o'clock.
class TGauge : public QWidget, public GaugeControl {
public:
    static constexpr TColor BackColor = RGB(128, 128, 128);
    static constexpr TColor ForeColor = RGB(232, 232, 232);

    TGauge(QWidget* Parent, QRect Bounds, TColor Colour);
    int Progress() const override { return FProgress; }
    void SetProgress(int Value) override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TColor FColour;
    int FProgress = 0;
};

// The field of view on the screen: paints what PresentField last handed over.
class TPaintBox : public QWidget, public FieldScreen, public PaintBoxControl {
public:
    TPaintBox(QWidget* Parent, QRect Bounds);
    void FieldPresented(const QRect& Area) override;
    void Refresh() override;
    // Milliseconds between two paints of presented pictures: one frame of the display.
    int FrameInterval() const;
    // The field in words, for assistive programs.
    std::function<QString()> Describe;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // A compositing window manager can lose a change that the window draws while the manager is between reading
    // the window and clearing what it was told (mutter on X11 does, under load), and then shows the old pixels until
    // they change again. So every painted area is painted once more a little later and once more after a second,
    // when the manager has long finished the frame in which it may have lost it; the repeats join the frames.
    static constexpr int EchoDelays[] = {100, 1000};  // ms
    struct Echo {
        qint64 Due;  // on FEchoClock, ms
        QRegion Area;
    };
    void StartEchoTimer();
    // Starts the timer of the next frame, at once when the last frame is a frame's time ago.
    void ScheduleFrame();

    QTimer FFrameTimer;
    QElapsedTimer FLastFrame;
    QRegion FPending;
    QRegion FRepeats;  // painted again with the next frame
    QTimer FEchoTimer;
    QElapsedTimer FEchoClock;
    std::vector<Echo> FEchoes;
};

class TRadioButton : public QRadioButton, public RadioButtonControl {
public:
    TRadioButton(QWidget* Parent, QRect Bounds, const QString& Caption, LayoutFontKind Font, TColor TextColour,
                 bool StartChecked);
    bool Checked() const override { return isChecked(); }

    // Runs only when this button becomes checked.
    EventHandler OnClick;
};

// A picture drawn unscaled at the control's top-left corner (enlarged with the layout, it comes enlarged).
class TImage : public WidgetControl<QWidget> {
public:
    TImage(QWidget* Parent, QRect Bounds, QImage Picture);
    const QImage& Picture() const { return FPicture; }
    void SetPicture(QImage Picture);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage FPicture;
};

// An information page: decoded from its JPEG the first time it is drawn, then kept; blank if it fails to decode.
// With the layout enlarged it is drawn filtered to the control's size.
class PageImage : public WidgetControl<QWidget> {
public:
    PageImage(QWidget* Parent, QRect Bounds, QByteArray JpegData, QString Text = {});
    TJPEGImage& Jpeg() { return FJpeg; }
    // The page's words, one paragraph a line, as a screen reader reads them.
    const QString& Text() const { return FText; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TJPEGImage FJpeg;
    QImage FEnlarged;
    QString FText;
};

// A group with the desktop's etched frame (a dark line with a light one inside it) and its caption on the frame's
// top line in its own colour; inside, it shows its parent panel's colour.
class TGroupBox : public QGroupBox {
public:
    TGroupBox(QWidget* Parent, QRect Bounds, const QString& Caption, LayoutFontKind Font, TColor CaptionColour);
    TColor CaptionColour() const { return FCaptionColour; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TColor FCaptionColour;
};
