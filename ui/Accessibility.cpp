// SPDX-License-Identifier: GPL-3.0-or-later
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "Narration.h"
#include "Unit1.h"
#include "Widgets.h"

namespace {

// Whether the open information overlay covers a control of the window: a screen reader's review of the screen then
// reads the overlay's page, not the controls that no one can see.
bool CoveredByOverlay(const QWidget* Widget)
{
    const auto* Form = dynamic_cast<const TForm1*>(Widget->window());
    if (Form == nullptr || Widget == Form || !Form->Overlay().isVisible()) {
        return false;
    }
    const QWidget& Overlay = Form->Overlay();
    if (Widget == &Overlay || Overlay.isAncestorOf(Widget)) {
        return false;
    }
    const QRect Area(Widget->mapTo(Form, QPoint(0, 0)), Widget->size());
    return Overlay.geometry().contains(Area);
}

// The state of a control as its own interface gives it, hidden from review while the overlay covers it.
QAccessible::State Uncovered(QAccessible::State State, const QWidget* Widget)
{
    if (CoveredByOverlay(Widget)) {
        State.invisible = true;
        State.offscreen = true;
    }
    return State;
}

// A control whose value interface reads a whole number with its unit ("95 V").
class ValueWithUnitAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    using QAccessibleWidget::QAccessibleWidget;

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(Type);
    }
    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Value) {
            return QString::number(currentValue().toInt()) + Unit();
        }
        return QAccessibleWidget::text(Kind);
    }

protected:
    virtual QString Unit() const = 0;
};

// A control whose value assistive programs may read but not set: the dial only shows the stopwatch, and setting
// the arrows' position directly would bypass the voltage handler (the arrows are the way to change it).
class ReadOnlyValueAccessible : public ValueWithUnitAccessible {
public:
    ReadOnlyValueAccessible(QWidget* Widget, QAccessible::Role Role, std::function<int()> Value, int Min, int Max,
                            int Step, QString Unit)
        : ValueWithUnitAccessible(Widget, Role), FValue(std::move(Value)), FMin(Min), FMax(Max), FStep(Step),
          FUnit(std::move(Unit))
    {
    }

    QVariant currentValue() const override { return FValue(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return FMax; }
    QVariant minimumValue() const override { return FMin; }
    QVariant minimumStepSize() const override { return FStep; }

protected:
    QString Unit() const override { return FUnit; }

private:
    std::function<int()> FValue;
    int FMin, FMax, FStep;
    QString FUnit;
};

// A slider whose value reads on its own scale: the voltage slider reads the volts it stands for, not its position,
// which runs the other way.
class ScaledSliderAccessible : public ValueWithUnitAccessible {
public:
    explicit ScaledSliderAccessible(TTrackBar* Slider)
        : ValueWithUnitAccessible(Slider, QAccessible::Slider), FSlider(Slider)
    {
    }

    QVariant currentValue() const override { return FSlider->ReadValue(); }
    void setCurrentValue(const QVariant& Value) override { FSlider->SetReadValue(Value.toInt()); }
    QVariant maximumValue() const override
    {
        return std::max(FSlider->ReadAt(FSlider->minimum()), FSlider->ReadAt(FSlider->maximum()));
    }
    QVariant minimumValue() const override
    {
        return std::min(FSlider->ReadAt(FSlider->minimum()), FSlider->ReadAt(FSlider->maximum()));
    }
    QVariant minimumStepSize() const override { return FSlider->singleStep(); }

protected:
    QString Unit() const override { return FSlider->ReadUnit(); }

private:
    TTrackBar* FSlider;
};

// A picture that reads as text: the field of view as its description, an information page as the page's words.
// Assistive programs that review the screen place each character, so the lines are laid out evenly over the picture.
class TextPictureAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    TextPictureAccessible(QWidget* Widget, std::function<QString()> Text, bool AlsoDescription)
        : QAccessibleWidget(Widget, QAccessible::Graphic), FText(std::move(Text)), FAlsoDescription(AlsoDescription)
    {
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(Type);
    }
    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Description && FAlsoDescription) {
            return FText();
        }
        return QAccessibleWidget::text(Kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State State = Uncovered(QAccessibleWidget::state(), widget());
        // Assistive programs learn of a page that shows only that it is showing now, not that it is visible: it
        // reads as always visible and is off the screen while hidden.
        if (State.invisible && !CoveredByOverlay(widget())) {
            State.invisible = false;
            State.offscreen = true;
        }
        return State;
    }

    void selection(int, int* Start, int* End) const override { *Start = *End = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int Start, int End) const override { return FText().mid(Start, End - Start); }
    int characterCount() const override { return static_cast<int>(FText().size()); }
    QRect characterRect(int Offset) const override
    {
        const Layout L = Lay();
        const QPoint Corner = widget()->mapToGlobal(QPoint(0, 0));
        return {Corner + QPoint(L.Column(Offset) * L.Width, L.Line(Offset) * L.Height), QSize(L.Width, L.Height)};
    }
    int offsetAtPoint(const QPoint& Point) const override
    {
        const Layout L = Lay();
        const QPoint Local = widget()->mapFromGlobal(Point);
        return L.Offset(Local.y() / L.Height, Local.x() / L.Width);
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* Start, int* End) const override
    {
        *Start = 0;
        *End = characterCount();
        return {};
    }

private:
    // Where each character sits: lines one under the other, characters of one width.
    struct Layout {
        QStringList Lines;
        int Width = 1;
        int Height = 1;
        int Line(int Offset) const
        {
            int Index = 0;
            for (; Index + 1 < Lines.size() && Offset > Lines[Index].size(); ++Index) {
                Offset -= static_cast<int>(Lines[Index].size()) + 1;
            }
            return Index;
        }
        int Column(int Offset) const
        {
            for (int Index = 0; Index + 1 < Lines.size() && Offset > Lines[Index].size(); ++Index) {
                Offset -= static_cast<int>(Lines[Index].size()) + 1;
            }
            return Offset;
        }
        int Offset(int LineIndex, int ColumnIndex) const
        {
            int Result = 0;
            for (int Index = 0; Index < LineIndex && Index + 1 < Lines.size(); ++Index) {
                Result += static_cast<int>(Lines[Index].size()) + 1;
            }
            const int Last = static_cast<int>(Lines.value(std::min<int>(LineIndex, Lines.size() - 1)).size());
            return Result + std::clamp(ColumnIndex, 0, Last);
        }
    };
    Layout Lay() const
    {
        Layout L;
        L.Lines = FText().split(QLatin1Char('\n'));
        qsizetype Longest = 1;
        for (const QString& Line : L.Lines) {
            Longest = std::max(Longest, Line.size());
        }
        const QSize Size = widget()->size();
        L.Height = std::max<int>(1, Size.height() / std::max<int>(1, static_cast<int>(L.Lines.size())));
        L.Width = std::max<int>(1, Size.width() / static_cast<int>(Longest));
        return L;
    }

    std::function<QString()> FText;
    bool FAlsoDescription;
};

// The announcer reads as a notification whose name is what it last said (before announcement events existed).
class AnnouncerAccessible : public QAccessibleObject {
public:
    explicit AnnouncerAccessible(Announcer* Voice) : QAccessibleObject(Voice), FVoice(Voice) {}
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FVoice->parent()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text Kind) const override
    {
        return Kind == QAccessible::Name ? FVoice->Words() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    Announcer* FVoice;
};

// An edit box reads as its text. Qt's own interface gives screen readers an empty run of text attributes, which
// they take as the end of the text: the box's value was read one character short.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(TEdit* Edit) : QAccessibleWidget(Edit, QAccessible::EditableText), FEdit(Edit) {}

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        if (Type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (Type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(Type);
    }
    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Value) {
            return FEdit->text();
        }
        return QAccessibleWidget::text(Kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State State = QAccessibleWidget::state();
        State.editable = !FEdit->isReadOnly();
        State.readOnly = FEdit->isReadOnly();
        State.selectableText = true;
        return Uncovered(State, widget());
    }

    void selection(int Index, int* Start, int* End) const override
    {
        *Start = *End = 0;
        if (Index == 0 && FEdit->hasSelectedText()) {
            *Start = FEdit->selectionStart();
            *End = *Start + static_cast<int>(FEdit->selectedText().size());
        }
    }
    int selectionCount() const override { return FEdit->hasSelectedText() ? 1 : 0; }
    void addSelection(int Start, int End) override { setSelection(0, Start, End); }
    void removeSelection(int) override { FEdit->deselect(); }
    void setSelection(int, int Start, int End) override { FEdit->setSelection(Start, End - Start); }
    int cursorPosition() const override { return FEdit->cursorPosition(); }
    void setCursorPosition(int Position) override { FEdit->setCursorPosition(Position); }
    QString text(int Start, int End) const override { return FEdit->text().mid(Start, End - Start); }
    int characterCount() const override { return static_cast<int>(FEdit->text().size()); }
    QRect characterRect(int Offset) const override
    {
        const QFontMetrics Metrics(FEdit->font());
        const QString Text = FEdit->text();
        const int Left = FEdit->contentsRect().left() + FEdit->textMargins().left() + 2;
        const QRect Local(Left + Metrics.horizontalAdvance(Text.left(Offset)), FEdit->contentsRect().top(),
                          Metrics.horizontalAdvance(Text.mid(Offset, 1)), FEdit->contentsRect().height());
        return {FEdit->mapToGlobal(Local.topLeft()), Local.size()};
    }
    int offsetAtPoint(const QPoint& Point) const override
    {
        return FEdit->cursorPositionAt(FEdit->mapFromGlobal(Point));
    }
    void scrollToSubstring(int, int) override {}
    // One run without attributes over the whole text.
    QString attributes(int, int* Start, int* End) const override
    {
        *Start = 0;
        *End = characterCount();
        return {};
    }

    void deleteText(int Start, int End) override { replaceText(Start, End, QString()); }
    void insertText(int Offset, const QString& Text) override { replaceText(Offset, Offset, Text); }
    void replaceText(int Start, int End, const QString& Text) override
    {
        if (!FEdit->isReadOnly()) {
            FEdit->setText(FEdit->text().replace(Start, End - Start, Text));
        }
    }

private:
    TEdit* FEdit;
};

// A label reads as static text with its caption, without the blanks that pad it on the screen.
class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(TLabel* Label) : QAccessibleWidget(Label, QAccessible::StaticText), FLabel(Label) {}

    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Name && FLabel->accessibleName().isEmpty()) {
            return FLabel->Caption().trimmed();
        }
        return QAccessibleWidget::text(Kind);
    }

private:
    TLabel* FLabel;
};

// Pictures and panels need nothing but their role.
class RoleAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::State state() const override { return Uncovered(QAccessibleWidget::state(), widget()); }
};

// The widget layer's own controls and the interface each reads as: a type test, and the interface for an object
// that passes it. The first entry whose test passes decides.
struct LayerControl {
    bool (*Is)(QObject* Object);
    QAccessibleInterface* (*Make)(QObject* Object);
};

template <typename... Controls>
bool IsOneOf(QObject* Object)
{
    return (... || (dynamic_cast<Controls*>(Object) != nullptr));
}

constexpr LayerControl LayerControls[] = {
    {[](QObject* Object) {
         const auto* Slider = dynamic_cast<TTrackBar*>(Object);
         return Slider != nullptr && Slider->ReadsOwnScale();
     },
     [](QObject* Object) -> QAccessibleInterface* {
         return new ScaledSliderAccessible(static_cast<TTrackBar*>(Object));
     }},
    // The pie dial reads as a progress bar whose value is the dial's progress, 0 to 100.
    {IsOneOf<TGauge>,
     [](QObject* Object) -> QAccessibleInterface* {
         auto* Gauge = static_cast<TGauge*>(Object);
         return new ReadOnlyValueAccessible(
             Gauge, QAccessible::ProgressBar, [Gauge] { return Gauge->Progress(); }, 0, 100, 0, QStringLiteral(" %"));
     }},
    // The arrow pair reads as a spin box whose value is its position; its two arrows are the buttons.
    {IsOneOf<TUpDown>,
     [](QObject* Object) -> QAccessibleInterface* {
         auto* UpDown = static_cast<TUpDown*>(Object);
         return new ReadOnlyValueAccessible(
             UpDown, QAccessible::SpinBox, [UpDown] { return UpDown->Position(); }, UpDown->Min(), UpDown->Max(), 1,
             QString());
     }},
    {IsOneOf<TEdit>,
     [](QObject* Object) -> QAccessibleInterface* { return new EditAccessible(static_cast<TEdit*>(Object)); }},
    {IsOneOf<TLabel>,
     [](QObject* Object) -> QAccessibleInterface* { return new LabelAccessible(static_cast<TLabel*>(Object)); }},
    {IsOneOf<TPaintBox>,
     [](QObject* Object) -> QAccessibleInterface* {
         auto* Field = static_cast<TPaintBox*>(Object);
         return new TextPictureAccessible(
             Field, [Field] { return Field->Describe ? Field->Describe() : QString(); }, true);
     }},
    {IsOneOf<PageImage>,
     [](QObject* Object) -> QAccessibleInterface* {
         auto* Page = static_cast<PageImage*>(Object);
         return new TextPictureAccessible(
             Page, [Page] { return Page->Text(); }, false);
     }},
    {IsOneOf<Announcer>,
     [](QObject* Object) -> QAccessibleInterface* { return new AnnouncerAccessible(static_cast<Announcer*>(Object)); }},
    {IsOneOf<TImage>,
     [](QObject* Object) -> QAccessibleInterface* {
         return new RoleAccessible(static_cast<QWidget*>(Object), QAccessible::Graphic);
     }},
    {IsOneOf<TPanel>,
     [](QObject* Object) -> QAccessibleInterface* {
         return new RoleAccessible(static_cast<TPanel*>(Object), QAccessible::Pane);
     }},
    // A top-level plain widget would read as a filler, and assistive programs look for a frame.
    {IsOneOf<TForm1>,
     [](QObject* Object) -> QAccessibleInterface* {
         return new RoleAccessible(static_cast<TForm1*>(Object), QAccessible::Window);
     }},
};

// The entry for a control of the widget layer; null for any other object.
const LayerControl* LayerControlOf(QObject* Object)
{
    const auto* Found = std::find_if(std::begin(LayerControls), std::end(LayerControls),
                                     [Object](const LayerControl& Control) { return Control.Is(Object); });
    return Found == std::end(LayerControls) ? nullptr : Found;
}

bool IsWidgetLayerControl(QObject* Object)
{
    return LayerControlOf(Object) != nullptr;
}

// The widget layer's own controls are plain widgets to Qt; without this they would all read as "client".
QAccessibleInterface* WidgetLayerAccessible(const QString&, QObject* Object)
{
    const LayerControl* Control = LayerControlOf(Object);
    return Control != nullptr ? Control->Make(Object) : nullptr;
}

bool HasOwnInterface(QAccessibleInterface* Interface)
{
    return dynamic_cast<ReadOnlyValueAccessible*>(Interface) || dynamic_cast<LabelAccessible*>(Interface) ||
           dynamic_cast<RoleAccessible*>(Interface) || dynamic_cast<ScaledSliderAccessible*>(Interface) ||
           dynamic_cast<TextPictureAccessible*>(Interface) || dynamic_cast<EditAccessible*>(Interface);
}

// The voltage slider, whose own value changes assistive programs do not hear: they read them as bare numbers, and
// the narration tells every new voltage with its unit instead.
QPointer<QObject> QuietSlider;
// The update handler installed before ours, if any (none: Qt hands its events to the platform's bridge).
QAccessible::UpdateHandler UpdateBefore = nullptr;

void PassOnUpdate(QAccessibleEvent* Event)
{
    if (Event->type() == QAccessible::ValueChanged && Event->object() != nullptr && Event->object() == QuietSlider) {
        return;
    }
    if (UpdateBefore != nullptr) {
        UpdateBefore(Event);
        return;
    }
    // Qt hands an event to the platform's bridge only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(Event);
    QAccessible::installUpdateHandler(PassOnUpdate);
}

void QuietenSlider(QObject* Slider)
{
    QuietSlider = Slider;
    const QAccessible::UpdateHandler Before = QAccessible::installUpdateHandler(PassOnUpdate);
    if (Before != PassOnUpdate) {
        UpdateBefore = Before;
    }
}

// Enter presses the focused button, as Space does; Qt leaves Enter to default buttons of dialogs only.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const auto* Key = static_cast<QKeyEvent*>(Event);
            auto* Button = qobject_cast<QPushButton*>(Watched);
            if (Button && Key->modifiers() == Qt::NoModifier &&
                (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)) {
                if (!Key->isAutoRepeat()) {
                    Button->click();
                }
                return true;
            }
        }
        return QObject::eventFilter(Watched, Event);
    }
};

// One filter for all the window's push buttons.
void LetEnterPressButtons(TForm1& Form)
{
    auto* Filter = new EnterPressesButton(&Form);
    for (QPushButton* Button : Form.findChildren<QPushButton*>()) {
        Button->installEventFilter(Filter);
    }
}

}  // namespace

void TellOverlayChanged(TForm1& Form)
{
    // Screen readers keep what they learnt of a control's visibility; they are told of every control that the
    // overlay now covers or uncovers, and of the pages, which show and hide with it.
    QList<QWidget*> Changed;
    for (QObject* Child : Form.children()) {
        auto* Widget = qobject_cast<QWidget*>(Child);
        if (Widget != nullptr && Widget != &Form.Panel10() && !Widget->isHidden()) {
            Changed.append(Widget);
        }
    }
    for (QWidget* Page : {static_cast<QWidget*>(&Form.Image2()), static_cast<QWidget*>(&Form.Image3()),
                          static_cast<QWidget*>(&Form.Image4())}) {
        // A page that shows is made anew for them: what they kept of it says it is not visible, and they hear only
        // that it is showing again.
        QAccessibleInterface* Old = QAccessible::queryAccessibleInterface(Page);
        if (Old == nullptr || !Page->isVisible()) {
            continue;
        }
        QAccessibleEvent Gone(Page, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&Gone);
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(Old));
        QAccessibleEvent Made(Page, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&Made);
    }
    for (QWidget* Widget : Changed) {
        QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(Widget);
        if (Interface == nullptr) {
            continue;
        }
        const bool Showing = !Interface->state().invisible;
        QAccessible::State Visibility;
        Visibility.invisible = true;
        Visibility.offscreen = true;
        QAccessibleStateChangeEvent StateChanged(Widget, Visibility);
        QAccessible::updateAccessibility(&StateChanged);
        QAccessibleEvent ShownOrHidden(Widget, Showing ? QAccessible::ObjectShow : QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&ShownOrHidden);
    }
}

void SetAccessibleNames(TForm1& Form)
{
    QuietenSlider(&Form.TrackBar1());
    QAccessible::installFactory(WidgetLayerAccessible);
    // Qt may have made and cached its plain interface for our widgets already, listening assistive program or not:
    // a change of name does so, and since Qt 6.8 so does the window title that the constructor sets (the window then
    // read as a plain client, and the bridge offered no frame). Those are dropped; the next query gets ours.
    QList<QWidget*> Widgets = Form.findChildren<QWidget*>();
    Widgets.append(&Form);
    for (QWidget* Widget : Widgets) {
        if (!IsWidgetLayerControl(Widget)) {
            continue;
        }
        QAccessibleInterface* Cached = QAccessible::queryAccessibleInterface(Widget);
        if (Cached && !HasOwnInterface(Cached)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(Cached));
        }
    }

    Form.setAccessibleName(Form.windowTitle());

    for (const DeclaredControl& Declared : Form.DeclaredControls()) {
        if (!Declared.Facts.Name.isEmpty()) {
            Declared.Control->setAccessibleName(Declared.Facts.Name);
        }
        if (!Declared.Facts.Description.isEmpty()) {
            Declared.Control->setAccessibleDescription(Declared.Facts.Description);
        }
    }

    LetEnterPressButtons(Form);
}
