// SPDX-License-Identifier: GPL-3.0-or-later
#include "Accessibility.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "Unit1.h"
#include "Widgets.h"

namespace {

// A control whose value assistive programs may read but not set: the dial only shows the stopwatch, and setting
// the arrows' position directly would bypass the voltage handler (the arrows are the way to change it).
class ReadOnlyValueAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ReadOnlyValueAccessible(QWidget* Widget, QAccessible::Role Role, std::function<int()> Value, int Min, int Max,
                            int Step, QString Unit)
        : QAccessibleWidget(Widget, Role), FValue(std::move(Value)), FMin(Min), FMax(Max), FStep(Step),
          FUnit(std::move(Unit))
    {
    }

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
            return QString::number(FValue()) + FUnit;
        }
        return QAccessibleWidget::text(Kind);
    }
    QVariant currentValue() const override { return FValue(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return FMax; }
    QVariant minimumValue() const override { return FMin; }
    QVariant minimumStepSize() const override { return FStep; }

private:
    std::function<int()> FValue;
    int FMin, FMax, FStep;
    QString FUnit;
};

// A slider whose value reads on its own scale: the voltage slider reads the volts it stands for, not its position,
// which runs the other way.
class ScaledSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScaledSliderAccessible(TTrackBar* Slider) : QAccessibleWidget(Slider, QAccessible::Slider), FSlider(Slider)
    {
    }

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
            return QString::number(FSlider->ReadValue()) + FSlider->ReadUnit();
        }
        return QAccessibleWidget::text(Kind);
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

private:
    TTrackBar* FSlider;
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
    {IsOneOf<TLabel>,
     [](QObject* Object) -> QAccessibleInterface* { return new LabelAccessible(static_cast<TLabel*>(Object)); }},
    {IsOneOf<TPaintBox, TImage, PageImage>,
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
           dynamic_cast<RoleAccessible*>(Interface) || dynamic_cast<ScaledSliderAccessible*>(Interface);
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

void SetAccessibleNames(TForm1& Form)
{
    // The voltage slider reads in volts: its position runs from 500 V at the top to 0 V at the bottom.
    Form.TrackBar1().SetReadScale(VoltageSliderMax, -1, QStringLiteral(" V"));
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

    Form.Image1().setAccessibleName(QStringLiteral("Versuchsaufbau"));
    Form.Image1().setAccessibleDescription(
        QStringLiteral("Kondensatorplatten, Netzgerät mit Spannungsanzeige und Lupe mit dem Blickfeld"));
    Form.PaintBox1().setAccessibleName(QStringLiteral("Blickfeld"));

    Form.TrackBar1().setAccessibleName(QStringLiteral("Spannung"));
    Form.TrackBar1().setAccessibleDescription(QStringLiteral("Volt"));
    Form.UpDown1().setAccessibleName(QStringLiteral("Spannung ±1 V"));
    Form.UpDown1().UpButton()->setAccessibleName(QStringLiteral("Spannung +1 V"));
    Form.UpDown1().DownButton()->setAccessibleName(QStringLiteral("Spannung −1 V"));
    Form.Edit2().setAccessibleName(QStringLiteral("Spannung in Volt"));
    Form.TrackBar2().setAccessibleName(QStringLiteral("Simulationsgeschwindigkeit"));
    Form.Gauge1().setAccessibleName(QStringLiteral("Stoppuhr"));
    Form.Edit6().setAccessibleName(QStringLiteral("Fallzeit"));
    Form.Edit8().setAccessibleName(QStringLiteral("Schwebespannung"));

    Form.Panel1().setAccessibleName(QStringLiteral("Spannungseinstellung"));
    Form.Panel4().setAccessibleName(QStringLiteral("Spannungsskala"));
    Form.Panel3().setAccessibleName(QStringLiteral("Befehle"));
    Form.Panel5().setAccessibleName(QStringLiteral("Abdeckung der oberen Platte"));
    Form.Panel6().setAccessibleName(QStringLiteral("Abdeckung der unteren Platte"));
    Form.Panel7().setAccessibleName(QStringLiteral("Zeitmessung"));
    Form.Panel8().setAccessibleName(QStringLiteral("Skalierung"));
    Form.Panel9().setAccessibleName(QStringLiteral("Geschwindigkeit"));
    Form.Panel10().setAccessibleName(QStringLiteral("Infobox"));
    Form.Panel11().setAccessibleName(QStringLiteral("Messwert"));

    Form.Image2().setAccessibleName(QStringLiteral("Seite Informationen"));
    Form.Image3().setAccessibleName(QStringLiteral("Seite Anleitung"));
    Form.Image4().setAccessibleName(QStringLiteral("Seite Konstanten"));

    // Buttons, radio buttons and the group box already read as their captions.

    LetEnterPressButtons(Form);
}
