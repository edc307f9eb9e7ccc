// SPDX-License-Identifier: GPL-3.0-or-later
#include "Widgets.h"

#include "Application.h"
#include "Zoom.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

namespace {

// Tells assistive programs that a control's value changed, as Qt's own sliders and spin boxes do.
void AnnounceValue(QWidget* Widget, int Value)
{
    QAccessibleValueChangeEvent Event(Widget, Value);
    QAccessible::updateAccessibility(&Event);
}

void SetTextColour(QWidget* Widget, QPalette::ColorRole Role, TColor Colour)
{
    QPalette Palette = Widget->palette();
    for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
        Palette.setColor(Group, Role, ToQColor(Colour));
    }
    Widget->setPalette(Palette);
}

// A frame of lines as wide as the layout's one-pixel line: TopLeft along the top and left edges, then BottomRight
// along the bottom and right ones, over the corners.
void DrawBevel(QPainter& Painter, const QRect& Area, TColor TopLeft, TColor BottomRight)
{
    const int Line = ZoomedLine();
    Painter.fillRect(QRect(Area.left(), Area.top(), Area.width(), Line), ToQColor(TopLeft));
    Painter.fillRect(QRect(Area.left(), Area.top(), Line, Area.height()), ToQColor(TopLeft));
    Painter.fillRect(QRect(Area.left(), Area.bottom() - Line + 1, Area.width(), Line), ToQColor(BottomRight));
    Painter.fillRect(QRect(Area.right() - Line + 1, Area.top(), Line, Area.height()), ToQColor(BottomRight));
}

// QLineEdit keeps this many pixels free on either side of its text, inside the text margins.
constexpr int LineEditInnerMargin = 2;
constexpr TColor BorderBlack = RGB(0, 0, 0);

}  // namespace

QColor ToQColor(TColor Colour)
{
    return QColor::fromRgb(static_cast<QRgb>(Colour));
}

void RunHandler(const EventHandler& Handler) noexcept
{
    if (!Handler) {
        return;
    }
    // Errors must not unwind through Qt's own frames; they end here, as a message, and the program goes on.
    try {
        Handler();
    } catch (const std::exception& Error) {
        ShowHandlerError(QString::fromUtf8(Error.what()));
    } catch (...) {
        ShowHandlerError(QStringLiteral("Unbekannter Fehler."));
    }
}

QFont FittingFont(const QFont& Font, const QString& Text, int Width)
{
    // A line edit scrolls as soon as the rounded advance of its text exceeds the room it has for it.
    const auto Fits = [&Text, Width](const QFont& Candidate) {
        return qRound(QFontMetricsF(Candidate).horizontalAdvance(Text)) <= Width;
    };
    if (Text.isEmpty() || Fits(Font)) {
        return Font;
    }
    // Narrower first: the digits keep their height, which reads better than a smaller size.
    constexpr int NarrowestStretch = 75;
    QFont Candidate = Font;
    for (int Stretch = 95; Stretch >= NarrowestStretch; Stretch -= 5) {
        Candidate.setStretch(Stretch);
        if (Fits(Candidate)) {
            return Candidate;
        }
    }
    constexpr int SmallestPixelSize = 6;
    for (int Size = Font.pixelSize() - 1; Size > SmallestPixelSize; --Size) {
        Candidate.setPixelSize(Size);
        if (Fits(Candidate)) {
            return Candidate;
        }
    }
    Candidate.setPixelSize(SmallestPixelSize);
    return Candidate;
}

TPanel::TPanel(QWidget* Parent, QRect Bounds, TColor Colour, bool Raised)
    : WidgetControl(Parent), FColour(Colour), FRaised(Raised)
{
    PlaceControl(this, Bounds);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.fillRect(rect(), ToQColor(FColour));
    if (FRaised) {
        DrawBevel(Painter, rect(), BevelHighlight, BevelShadow);
    }
}

TLabel::TLabel(QWidget* Parent, QPoint Position, const QString& Caption, LayoutFontKind Font, TColor TextColour,
               TColor Colour)
    : WidgetControl(Parent), FPosition(Position), FCaption(Caption), FTextColour(TextColour), FColour(Colour)
{
    UseLayoutFont(this, Font);
    Place();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLabel::Place()
{
    const QFontMetrics Metrics(font());
    PlaceControl(this, FPosition, QSize(Metrics.horizontalAdvance(FCaption), Metrics.height()));
}

void TLabel::FollowZoom()
{
    Place();
}

void TLabel::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.fillRect(rect(), ToQColor(FColour));
    Painter.setPen(ToQColor(FTextColour));
    Painter.drawText(0, fontMetrics().ascent(), FCaption);
}

TButton::TButton(QWidget* Parent, QRect Bounds, const QString& Caption, LayoutFontKind Font, TColor TextColour)
    : WidgetControl(Caption, Parent)
{
    PlaceControl(this, Bounds);
    UseLayoutFont(this, Font);
    setAutoDefault(false);
    SetTextColour(this, QPalette::ButtonText, TextColour);
    connect(this, &QPushButton::clicked, this, [this] { RunHandler(OnClick); });
}

void TButton::RunClickHandler()
{
    if (OnClick) {
        OnClick();
    }
}

void TButton::SetVisible(bool Value)
{
    if (Value) {
        setVisible(true);
        // Taken only if nothing else has had the focus since this button's predecessor gave it up.
        if (FTakesFocusWhenShown && QApplication::focusWidget() == nullptr && isEnabled()) {
            setFocus(Qt::OtherFocusReason);
        }
        FTakesFocusWhenShown = false;
        return;
    }
    if (hasFocus()) {
        // Buttons that share a place: the one that takes this one's place takes the focus, so a keyboard user
        // presses it next without searching; a hidden button in between would otherwise send the focus elsewhere.
        const auto Shown = std::find_if(FHeirs.begin(), FHeirs.end(),
                                        [](const TButton* Heir) { return !Heir->isHidden() && Heir->isEnabled(); });
        if (Shown != FHeirs.end()) {
            (*Shown)->setFocus(Qt::OtherFocusReason);
        } else if (!FHeirs.empty() && FHeirs.front()->isHidden()) {
            FHeirs.front()->FTakesFocusWhenShown = true;
            clearFocus();
        }
    }
    setVisible(false);
}

TEdit::TEdit(QWidget* Parent, QRect Bounds, LayoutFontKind Font, TColor TextColour, bool Border)
    : WidgetControl(Parent), FBorder(Border)
{
    PlaceControl(this, Bounds);
    UseLayoutFont(this, Font);
    TakeBaseFont();
    setFrame(false);
    SetTextColour(this, QPalette::Text, TextColour);
    connect(this, &QLineEdit::textChanged, this, [this] { FitText(); });
}

void TEdit::TakeBaseFont()
{
    FBaseFont = font();
    if (FBorder) {
        // Above and below the border's width; left and right, the inner margin keeps the text off a one-pixel
        // border, and an enlarged border takes only what it adds.
        const int Line = ZoomedLine();
        setTextMargins(Line - 1, Line, Line - 1, Line);
    }
}

void TEdit::FollowZoom()
{
    TakeBaseFont();
    FitText();
}

int TEdit::TextWidth() const
{
    const QMargins Margins = textMargins();
    // One more pixel for the cursor, which the line edit reserves behind the text.
    return contentsRect().width() - Margins.left() - Margins.right() - 2 * LineEditInnerMargin - 1;
}

void TEdit::FitText()
{
    const QFont Wanted = FittingFont(FBaseFont, text(), TextWidth());
    if (Wanted.pixelSize() != font().pixelSize() || Wanted.stretch() != font().stretch()) {
        setFont(Wanted);
    }
}

void TEdit::paintEvent(QPaintEvent* Event)
{
    QLineEdit::paintEvent(Event);
    if (FBorder) {
        QPainter Painter(this);
        DrawBevel(Painter, rect(), BorderBlack, BorderBlack);
    }
}

TTrackBar::TTrackBar(QWidget* Parent, QRect Bounds, Qt::Orientation Orientation, int Min, int Max, int TickFrequency,
                     int StartPosition)
    : QSlider(Orientation, Parent)
{
    PlaceControl(this, Bounds);
    setRange(Min, Max);
    setSingleStep(1);
    setPageStep(2);
    // Vertical sliders count from the top, as the voltage scale does.
    setInvertedAppearance(Orientation == Qt::Vertical);
    if (TickFrequency > 0) {
        setTickPosition(Orientation == Qt::Vertical ? QSlider::TicksLeft : QSlider::TicksAbove);
        setTickInterval(TickFrequency);
    }
    setValue(StartPosition);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSlider::valueChanged, this, [this] {
        if (!FProgrammatic) {
            RunHandler(OnChange);
        }
    });
}

void TTrackBar::SetPosition(int Value)
{
    const int Clamped = std::clamp(Value, minimum(), maximum());
    if (Clamped == value()) {
        return;
    }
    FProgrammatic = true;
    setValue(Clamped);
    FProgrammatic = false;
    // A change by program runs the handler inside the call; its errors belong to the caller.
    if (OnChange) {
        OnChange();
    }
}

void TTrackBar::SetReadScale(int Offset, int Sign, const QString& Unit)
{
    FReadOffset = Offset;
    FReadSign = Sign;
    FReadUnit = Unit;
}

void TTrackBar::SetReadValue(int Value)
{
    setValue(std::clamp((Value - FReadOffset) * FReadSign, minimum(), maximum()));
}

void TTrackBar::MoveBy(int Delta)
{
    // The user's moves go through the guarded signal path, like a drag.
    setValue(std::clamp(value() + Delta, minimum(), maximum()));
}

void TTrackBar::keyPressEvent(QKeyEvent* Event)
{
    // Keys move the thumb in the direction they point: up and left lower the position, down and right raise it.
    switch (Event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        MoveBy(-singleStep());
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        MoveBy(singleStep());
        break;
    case Qt::Key_PageUp:
        MoveBy(-pageStep());
        break;
    case Qt::Key_PageDown:
        MoveBy(pageStep());
        break;
    case Qt::Key_Home:
        setValue(minimum());
        break;
    case Qt::Key_End:
        setValue(maximum());
        break;
    default:
        QSlider::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

void TTrackBar::wheelEvent(QWheelEvent* Event)
{
    if (orientation() != Qt::Vertical) {
        QSlider::wheelEvent(Event);
        return;
    }
    // Whole notches only (120 eighths of a degree each); a notch up lowers the position, so the thumb rises.
    constexpr int Notch = 120;
    FWheelRemainder += Event->angleDelta().y();
    const int Notches = FWheelRemainder / Notch;
    FWheelRemainder -= Notches * Notch;
    if (Notches != 0) {
        MoveBy(-Notches * singleStep());
    }
    Event->accept();
}

void TTrackBar::paintEvent(QPaintEvent* Event)
{
    if (orientation() != Qt::Vertical) {
        QSlider::paintEvent(Event);
        return;
    }
    // The style colours the groove between the slider's minimum and the thumb. Drawn as a slider of the mirrored
    // scale turned over, the thumb stays where it is and the colour runs from the bottom end up to it.
    QStyleOptionSlider Option;
    initStyleOption(&Option);
    Option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != QSlider::NoTicks) {
        Option.subControls |= QStyle::SC_SliderTickmarks;
    }
    if (isSliderDown()) {
        Option.activeSubControls = QStyle::SC_SliderHandle;
        Option.state |= QStyle::State_Sunken;
    }
    Option.upsideDown = !Option.upsideDown;
    Option.sliderPosition = Option.maximum + Option.minimum - Option.sliderPosition;
    Option.sliderValue = Option.maximum + Option.minimum - Option.sliderValue;
    QPainter Painter(this);
    style()->drawComplexControl(QStyle::CC_Slider, &Option, &Painter, this);
}

TUpDown::TUpDown(QWidget* Parent, QRect Bounds, int Min, int Max)
    : QWidget(Parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)), FMin(Min), FMax(Max), FPosition(Min)
{
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* Button : {FUp, FDown}) {
        Button->setAutoRepeat(true);
        Button->setFocusPolicy(Qt::NoFocus);
    }
    connect(FUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
    PlaceControl(this, Bounds);
}

void TUpDown::resizeEvent(QResizeEvent*)
{
    const int UpperHeight = height() / 2;
    FUp->setGeometry(0, 0, width(), UpperHeight);
    FDown->setGeometry(0, UpperHeight, width(), height() - UpperHeight);
}

void TUpDown::SetPosition(int Value)
{
    const int Clamped = std::clamp(Value, FMin, FMax);
    if (Clamped != FPosition) {
        FPosition = Clamped;
        AnnounceValue(this, FPosition);
    }
}

void TUpDown::Step(int Delta)
{
    const int Next = FPosition + Delta;
    // No wrap-around: at an end the arrow does nothing at all.
    if (Next < FMin || Next > FMax) {
        return;
    }
    FPosition = Next;
    AnnounceValue(this, FPosition);
    RunHandler(OnClick);
}

TGauge::TGauge(QWidget* Parent, QRect Bounds, TColor Colour) : QWidget(Parent), FColour(Colour)
{
    PlaceControl(this, Bounds);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::SetProgress(int Value)
{
    const int Clamped = std::clamp(Value, 0, 100);
    if (Clamped == FProgress) {
        return;
    }
    FProgress = Clamped;
    // No value event: the dial is a clock face, and screen readers would tell each turn as a task's progress while
    // the pupil listens for the drop. Its value is read whenever asked.
    update();
}

void TGauge::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.fillRect(rect(), ToQColor(FColour));
    // The outline lies inside the control, however wide the line is drawn.
    const int Line = ZoomedLine();
    const int Inset = Line / 2;
    const QRect Disc = rect().adjusted(Inset, Inset, -1 - Inset, -1 - Inset);
    QPen Outline(ToQColor(ForeColor));
    Outline.setWidth(Line);
    Painter.setPen(Outline);
    Painter.setBrush(ToQColor(FProgress >= 100 ? ForeColor : BackColor));
    Painter.drawEllipse(Disc);
    if (FProgress > 0 && FProgress < 100) {
        Painter.setBrush(ToQColor(ForeColor));
        // Qt counts angles in sixteenths of a degree, anticlockwise from 3 o'clock.
        Painter.drawPie(Disc, 90 * 16, -FProgress * 360 * 16 / 100);
    }
}

TPaintBox::TPaintBox(QWidget* Parent, QRect Bounds) : QWidget(Parent)
{
    PlaceControl(this, Bounds);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FFrameTimer.setSingleShot(true);
    FFrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&FFrameTimer, &QTimer::timeout, this, [this] {
        update(FPending + FRepeats);
        if (!FPending.isEmpty()) {
            for (const int Delay : EchoDelays) {
                FEchoes.push_back({FEchoClock.elapsed() + Delay, FPending});
            }
        }
        FPending = QRegion();
        FRepeats = QRegion();
        FLastFrame.start();
        StartEchoTimer();
    });
    FEchoClock.start();
    FEchoTimer.setSingleShot(true);
    connect(&FEchoTimer, &QTimer::timeout, this, [this] {
        const qint64 Now = FEchoClock.elapsed();
        std::erase_if(FEchoes, [&](const Echo& E) {
            if (E.Due > Now) {
                return false;
            }
            FRepeats += E.Area;
            return true;
        });
        ScheduleFrame();
        StartEchoTimer();
    });
}

void TPaintBox::StartEchoTimer()
{
    if (FEchoes.empty() || FEchoTimer.isActive()) {
        return;
    }
    const auto Next =
        std::min_element(FEchoes.begin(), FEchoes.end(), [](const Echo& A, const Echo& B) { return A.Due < B.Due; });
    FEchoTimer.start(static_cast<int>(std::max<qint64>(0, Next->Due - FEchoClock.elapsed())));
}

void TPaintBox::ScheduleFrame()
{
    if (FFrameTimer.isActive()) {
        return;
    }
    const qint64 SinceLast = FLastFrame.isValid() ? FLastFrame.elapsed() : FrameInterval();
    FFrameTimer.start(static_cast<int>(std::max<qint64>(0, FrameInterval() - SinceLast)));
}

int TPaintBox::FrameInterval() const
{
    const QScreen* Screen = screen();
    const qreal Rate = Screen ? Screen->refreshRate() : 60.0;
    return std::clamp(static_cast<int>(1000.0 / (Rate > 0 ? Rate : 60.0)), 4, 40);
}

void TPaintBox::FieldPresented(const QRect& Area)
{
    // The run loop can present thousands of times a second; painting more often than the display shows is wasted,
    // so changed areas are collected and painted once per frame, the first at once. They are kept apart, not as
    // their bounding box: the screen is told only about pixels that changed.
    FPending += Area;
    ScheduleFrame();
}

void TPaintBox::Refresh()
{
    ShowEmptyField();
    repaint();
}

void TPaintBox::paintEvent(QPaintEvent* Event)
{
    QPainter Painter(this);
    for (const QRect& Area : Event->region()) {
        Painter.drawImage(Area, ScreenField(), Area);
    }
}

TRadioButton::TRadioButton(QWidget* Parent, QRect Bounds, const QString& Caption, LayoutFontKind Font,
                           TColor TextColour, bool StartChecked)
    : QRadioButton(Caption, Parent)
{
    PlaceControl(this, Bounds);
    UseLayoutFont(this, Font);
    SetTextColour(this, QPalette::WindowText, TextColour);
    setChecked(StartChecked);
    connect(this, &QRadioButton::toggled, this, [this](bool NowChecked) {
        if (NowChecked) {
            RunHandler(OnClick);
        }
    });
}

TImage::TImage(QWidget* Parent, QRect Bounds, QImage Picture) : WidgetControl(Parent), FPicture(std::move(Picture))
{
    PlaceControl(this, Bounds);
}

void TImage::SetPicture(QImage Picture)
{
    FPicture = std::move(Picture);
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.drawImage(QPoint(0, 0), FPicture);
}

PageImage::PageImage(QWidget* Parent, QRect Bounds, QByteArray JpegData, QString Text)
    : WidgetControl(Parent), FJpeg(std::move(JpegData)), FText(std::move(Text))
{
    PlaceControl(this, Bounds);
}

void PageImage::paintEvent(QPaintEvent*)
{
    const QImage& Page = FJpeg.Picture();
    if (Page.isNull()) {
        return;
    }
    QPainter Painter(this);
    if (Page.size() == size()) {
        Painter.drawImage(QPoint(0, 0), Page);
        return;
    }
    // Enlarged with the layout: filtered once, so the page's lettering stays smooth.
    if (FEnlarged.size() != size()) {
        FEnlarged = Page.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    Painter.drawImage(QPoint(0, 0), FEnlarged);
}

TGroupBox::TGroupBox(QWidget* Parent, QRect Bounds, const QString& Caption, LayoutFontKind Font, TColor CaptionColour)
    : QGroupBox(Caption, Parent), FCaptionColour(CaptionColour)
{
    PlaceControl(this, Bounds);
    UseLayoutFont(this, Font);
    SetTextColour(this, QPalette::WindowText, CaptionColour);
}

void TGroupBox::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    const auto* Panel = dynamic_cast<const TPanel*>(parentWidget());
    const QColor Inside = Panel ? ToQColor(Panel->Colour()) : palette().color(QPalette::Window);
    Painter.fillRect(rect(), Inside);

    // The frame's top line runs through the middle of the caption.
    const QFontMetrics Metrics(font());
    const int Top = Metrics.height() / 2;
    const int Line = ZoomedLine();
    const QRect Frame(QPoint(0, Top), QPoint(width() - 1, height() - 1));
    DrawBevel(Painter, Frame.adjusted(0, 0, -Line, -Line), BevelShadow, BevelShadow);
    DrawBevel(Painter, Frame.adjusted(Line, Line, 0, 0), BevelHighlight, BevelHighlight);

    const int CaptionLeft = Zoomed(8);
    const int CaptionPadding = Zoomed(2);
    const QString Caption = title();
    const QRect CaptionBox(CaptionLeft, 0, Metrics.horizontalAdvance(Caption) + 2 * CaptionPadding, Metrics.height());
    Painter.fillRect(CaptionBox, Inside);
    Painter.setFont(font());
    Painter.setPen(ToQColor(FCaptionColour));
    Painter.drawText(CaptionBox.left() + CaptionPadding, Metrics.ascent(), Caption);
}
