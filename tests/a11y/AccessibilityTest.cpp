// SPDX-License-Identifier: GPL-3.0-or-later
// What an assistive program sees of the main window: names, roles, values, actions; and keyboard-only use.

#include <gtest/gtest.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "Application.h"
#include "DropTable.h"
#include "ExperimentState.h"
#include "Unit1.h"

namespace {

// Drives the main window without a screen reader: each test gets a freshly built form, asks Qt's
// accessibility interfaces what they report, or sends keys and press actions and then checks
// focus, values and visibility. Tests that need focus, real key delivery or screen geometry call
// ShowAndActivate first; the name and role table works on a window that was never shown.
// Accessible is the common way from a widget to its interface, and TabCycle records the focus
// order. Through most value checks runs one relation: the voltage slider's position is 500 minus
// the voltage, so the starting 95 V sits at position 405.
class Window : public ::testing::Test {
protected:
    // The model is reset before the form is built, because it lives outside the form and would
    // otherwise carry the state of the previous test into the new window's first values.
    void SetUp() override
    {
        ResetModelToProgramLoad();
        F = std::make_unique<TForm1>();
    }
    // Keyboard focus exists only in an active window, so this waits for both exposure and the
    // form's own Activated() before a test reads the focus widget or sends a key.
    void ShowAndActivate()
    {
        // The offscreen screen is smaller than the layout; the restored window holds all of it.
        F->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(F.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return F->Activated(); }));
    }
    std::unique_ptr<TForm1> F;
};

// Returns null when Qt has no interface for the widget, which is why callers assert before using
// the result. Qt keeps ownership of the interface, so it must not be deleted here.
QAccessibleInterface* Accessible(QWidget& Widget)
{
    return QAccessible::queryAccessibleInterface(&Widget);
}

// One row of the name and role table. What is only the label printed on a failure; it is not
// compared with anything.
struct NamedControl {
    const char* What;
    // Takes the form as an argument instead of capturing it, so the table holds no reference to a
    // particular window and the control is looked up when the row is checked.
    std::function<QWidget&(TForm1&)> Control;
    QString Name;
    QAccessible::Role Role;
};

TEST_F(Window, EveryControlHasItsGermanNameAndRole)
{
    // The names are compared exactly, character by character. The lower arrow's name uses the true
    // minus sign (−), not a hyphen, and would fail with one. The slider and its label both carry
    // "Spannung", and the dial and its label "Stoppuhr"; there only the role tells the two apart.
    const std::vector<NamedControl> Rows = {
        {"voltage slider", [](TForm1& W) -> QWidget& { return W.TrackBar1(); }, "Spannung", QAccessible::Slider},
        {"arrow pair", [](TForm1& W) -> QWidget& { return W.UpDown1(); }, "Spannung ±1 V", QAccessible::SpinBox},
        {"upper arrow", [](TForm1& W) -> QWidget& { return *W.UpDown1().UpButton(); }, "Spannung +1 V",
         QAccessible::Button},
        {"lower arrow", [](TForm1& W) -> QWidget& { return *W.UpDown1().DownButton(); }, "Spannung −1 V",
         QAccessible::Button},
        {"voltage display", [](TForm1& W) -> QWidget& { return W.Edit2(); }, "Spannung in Volt",
         QAccessible::EditableText},
        {"speed slider", [](TForm1& W) -> QWidget& { return W.TrackBar2(); }, "Simulationsgeschwindigkeit",
         QAccessible::Slider},
        {"stopwatch dial", [](TForm1& W) -> QWidget& { return W.Gauge1(); }, "Stoppuhr", QAccessible::ProgressBar},
        {"fall time", [](TForm1& W) -> QWidget& { return W.Edit6(); }, "Fallzeit", QAccessible::EditableText},
        {"floating voltage", [](TForm1& W) -> QWidget& { return W.Edit8(); }, "Schwebespannung",
         QAccessible::EditableText},
        {"field of view", [](TForm1& W) -> QWidget& { return W.PaintBox1(); }, "Blickfeld", QAccessible::Graphic},
        {"apparatus picture", [](TForm1& W) -> QWidget& { return W.Image1(); }, "Versuchsaufbau", QAccessible::Graphic},
        {"spray", [](TForm1& W) -> QWidget& { return W.Button2(); }, "Sprühen", QAccessible::Button},
        {"clear", [](TForm1& W) -> QWidget& { return W.Button1(); }, "Löschen", QAccessible::Button},
        {"end", [](TForm1& W) -> QWidget& { return W.Ende(); }, "Ende", QAccessible::Button},
        {"info", [](TForm1& W) -> QWidget& { return W.Button5(); }, "Info", QAccessible::Button},
        {"start", [](TForm1& W) -> QWidget& { return W.Button3(); }, "Start", QAccessible::Button},
        {"stop", [](TForm1& W) -> QWidget& { return W.Button6(); }, "Stopp", QAccessible::Button},
        {"reset", [](TForm1& W) -> QWidget& { return W.Button7(); }, "Reset", QAccessible::Button},
        {"without lines", [](TForm1& W) -> QWidget& { return W.RadioButton1(); }, "ohne Linien",
         QAccessible::RadioButton},
        {"with lines", [](TForm1& W) -> QWidget& { return W.RadioButton2(); }, "mit Linien", QAccessible::RadioButton},
        {"close overlay", [](TForm1& W) -> QWidget& { return W.Button8(); }, "Infobox schließen", QAccessible::Button},
        {"padded label", [](TForm1& W) -> QWidget& { return W.Label2(); }, "Spannung", QAccessible::StaticText},
        {"stopwatch label", [](TForm1& W) -> QWidget& { return W.Label4(); }, "Stoppuhr", QAccessible::StaticText},
        {"command panel", [](TForm1& W) -> QWidget& { return W.Panel3(); }, "Befehle", QAccessible::Pane},
        {"overlay", [](TForm1& W) -> QWidget& { return W.Panel10(); }, "Infobox", QAccessible::Pane},
        {"information page", [](TForm1& W) -> QWidget& { return W.Image2(); }, "Seite Informationen",
         QAccessible::Graphic},
    };
    for (const NamedControl& Row : Rows) {
        QAccessibleInterface* Interface = Accessible(Row.Control(*F));
        // A missing interface ends the test here, since the next lines dereference it; a wrong
        // name or role is only recorded, so one run lists the mismatches of the remaining rows
        // too.
        ASSERT_NE(Interface, nullptr) << Row.What;
        EXPECT_EQ(Interface->text(QAccessible::Name), Row.Name) << Row.What;
        EXPECT_EQ(Interface->role(), Row.Role) << Row.What;
    }
    EXPECT_EQ(Accessible(*F)->text(QAccessible::Name), ApplicationTitle);
    EXPECT_EQ(Accessible(*F)->role(), QAccessible::Window);
}

TEST_F(Window, NoVisibleControlIsLeftWithoutANameOrAsAPlainClient)
{
    ShowAndActivate();
    // The search is recursive and does not filter by visibility, so hidden widgets such as the
    // closed overlay's contents must have a name and a specific role as well. A helper widget
    // added anywhere inside the form falls under this rule.
    for (QWidget* Widget : F->findChildren<QWidget*>()) {
        QAccessibleInterface* Interface = Accessible(*Widget);
        ASSERT_NE(Interface, nullptr);
        const char* Class = Widget->metaObject()->className();
        EXPECT_NE(Interface->role(), QAccessible::Client) << Class << " at " << Widget->x() << "," << Widget->y();
        // Trimming makes a name of nothing but blanks count as missing.
        EXPECT_FALSE(Interface->text(QAccessible::Name).trimmed().isEmpty())
            << Class << " at " << Widget->x() << "," << Widget->y();
    }
}

TEST_F(Window, ValuesFollowTheControls)
{
    ShowAndActivate();
    // The voltage slider reads in volts, not as its position, which runs the other way.
    QAccessibleValueInterface* Slider = Accessible(F->TrackBar1())->valueInterface();
    ASSERT_NE(Slider, nullptr);
    // The slider stands at position 405, and 500 - 405 = 95. Reporting the raw position would give
    // 405 here.
    EXPECT_EQ(Slider->currentValue().toInt(), 95);
    EXPECT_EQ(Slider->minimumValue().toInt(), 0);
    EXPECT_EQ(Slider->maximumValue().toInt(), 500);
    EXPECT_EQ(Accessible(F->TrackBar1())->text(QAccessible::Value), QStringLiteral("95 V"));

    QAccessibleValueInterface* Dial = Accessible(F->Gauge1())->valueInterface();
    ASSERT_NE(Dial, nullptr);
    EXPECT_EQ(Dial->currentValue().toInt(), 0);
    EXPECT_EQ(Dial->maximumValue().toInt(), 100);
    // The interface fetched before the change is asked again afterwards, so it has to read the
    // dial's present value and not one remembered from its creation.
    F->Gauge1().SetProgress(37);
    EXPECT_EQ(Dial->currentValue().toInt(), 37);
    EXPECT_EQ(Accessible(F->Gauge1())->text(QAccessible::Value), QStringLiteral("37 %"));
    // The dial only shows; a value from outside changes nothing.
    Dial->setCurrentValue(80);
    EXPECT_EQ(F->Gauge1().Progress(), 37);

    QAccessibleValueInterface* Arrows = Accessible(F->UpDown1())->valueInterface();
    ASSERT_NE(Arrows, nullptr);
    // The arrow pair counts in volts directly, so it reports the same 95 as the slider without any
    // reversal.
    EXPECT_EQ(Arrows->currentValue().toInt(), 95);

    F->Edit8().SetText("95 V");
    QAccessibleTextInterface* Text = Accessible(F->Edit8())->textInterface();
    ASSERT_NE(Text, nullptr);
    EXPECT_EQ(Text->text(0, Text->characterCount()), QStringLiteral("95 V"));

    // A value set from outside moves the slider as the user would, with the voltage handler.
    Slider->setCurrentValue(120);
    EXPECT_EQ(F->TrackBar1().Position(), 380);
    EXPECT_EQ(F->Edit2().Text(), "120");
}

TEST_F(Window, AnArrowKeyOnTheVoltageSliderIsToldWithTheUnit)
{
    // Screen readers do not hear the slider's own change (a bare number); without drops in view the narration tells
    // the new voltage alone. The events themselves only reach a real bridge (the screen reader's test).
    ShowAndActivate();
    ASSERT_EQ(QApplication::focusWidget(), &F->TrackBar1());
    // One step up takes the position from 405 to 404, that is from 95 V to 96 V. The narration
    // arrives later than the key, hence the wait of up to ten seconds for the exact words.
    QTest::keyClick(&F->TrackBar1(), Qt::Key_Up);
    EXPECT_TRUE(QTest::qWaitFor([this] { return F->Narrator().Voice().Words() == QStringLiteral("96 V."); }, 10000))
        << F->Narrator().Voice().Words().toStdString();
}

TEST_F(Window, PressActionsRunTheHandlers)
{
    ShowAndActivate();
    QAccessibleActionInterface* Info = Accessible(F->Button5())->actionInterface();
    ASSERT_NE(Info, nullptr);
    ASSERT_TRUE(Info->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Qt answers a press with an animated click, which ends a moment later.
    Info->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([this] { return F->Panel10().Visible(); }));
    // The overlay has to be open before its close button is pressed, so this step depends on the
    // wait above having succeeded.
    Accessible(F->Button8())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !F->Panel10().Visible(); }));

    // The upper arrow, pressed through its action, raises the voltage by one volt like a click.
    Accessible(*F->UpDown1().UpButton())->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The arrows hold the voltage itself, 96, while the slider holds 500 - 96 = 404; checking
    // both, and the display, shows that the three stay in step.
    EXPECT_TRUE(QTest::qWaitFor([this] { return F->UpDown1().Position() == 96; }));
    EXPECT_EQ(F->TrackBar1().Position(), 404);
    EXPECT_EQ(F->Edit2().Text(), "96");
}

// Presses Tab until the focus is back on the voltage slider and returns the stops in order, the
// slider last. Some widget must have the focus on entry. As the walk ends on the slider, a
// following call starts from the same place and its result can be compared position by position.
std::vector<QWidget*> TabCycle(TForm1& W)
{
    std::vector<QWidget*> Seen;
    // The limit ends a walk that never comes back to the slider; the 40 entries it then returns
    // match none of the expected orders.
    for (int I = 0; I < 40; ++I) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Seen.push_back(QApplication::focusWidget());
        if (Seen.back() == &W.TrackBar1()) {
            break;
        }
    }
    return Seen;
}

TEST_F(Window, TabWalksTheLayoutsOrderAndSkipsHiddenAndDisabledControls)
{
    ShowAndActivate();
    TForm1& W = *F;
    ASSERT_EQ(QApplication::focusWidget(), &W.TrackBar1());
    // At start: "Start" is greyed, the read-outs and the overlay are hidden.
    EXPECT_EQ(TabCycle(W), (std::vector<QWidget*>{&W.Edit2(), &W.Button2(), &W.Button1(), &W.Ende(), &W.Button5(),
                                                  &W.TrackBar2(), &W.RadioButton1(), &W.TrackBar1()}));

    // During a measurement: "Stopp" in place of "Start", the fall time and the floating voltage shown.
    W.Button3().SetVisible(false);
    W.Button6().SetVisible(true);
    W.Edit6().SetVisible(true);
    W.Edit8().SetVisible(true);
    W.Label6().SetVisible(true);
    EXPECT_EQ(TabCycle(W),
              (std::vector<QWidget*>{&W.Edit2(), &W.Button2(), &W.Button1(), &W.Ende(), &W.Button5(), &W.Edit6(),
                                     &W.Button6(), &W.TrackBar2(), &W.RadioButton1(), &W.Edit8(), &W.TrackBar1()}));

    // The open overlay's buttons come after the scale switch.
    W.Button5().RunClickHandler();
    const std::vector<QWidget*> WithOverlay = TabCycle(W);
    // Counted from the slider, entries 0 to 8 are the stops from Edit2 to RadioButton1 seen in the
    // previous walk, so the overlay's four buttons take entries 9 to 12. A new stop before the
    // overlay shifts these numbers.
    const std::vector<QWidget*> OverlayPart(WithOverlay.begin() + 9, WithOverlay.begin() + 13);
    EXPECT_EQ(OverlayPart, (std::vector<QWidget*>{&W.Button9(), &W.Button10(), &W.Button11(), &W.Button8()}));
}

struct PressKey {
    const char* What;
    Qt::Key Key;
};

// Each row opens the overlay with the key and closes it with the same key, so the next row starts
// from a closed overlay again. Unlike the press action, a key click takes effect at once, so the
// visibility is checked without waiting.
TEST_F(Window, SpaceAndEnterPressTheFocusedButton)
{
    ShowAndActivate();
    for (const PressKey& Row : {PressKey{"space", Qt::Key_Space}, PressKey{"return", Qt::Key_Return},
                                PressKey{"keypad enter", Qt::Key_Enter}}) {
        F->Button5().setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == &F->Button5(); }));
        QTest::keyClick(QApplication::focusWidget(), Row.Key);
        EXPECT_TRUE(F->Panel10().Visible()) << Row.What;
        F->Button8().setFocus();
        QTest::keyClick(QApplication::focusWidget(), Row.Key);
        EXPECT_FALSE(F->Panel10().Visible()) << Row.What;
    }
    // A greyed button takes no focus and no key.
    F->Button3().setFocus();
    EXPECT_NE(QApplication::focusWidget(), &F->Button3());
}

struct SliderKey {
    const char* What;
    Qt::Key Key;
    // The expected position after the key, starting from 405. The expected voltage is not stored
    // but derived as 500 - Position.
    int Position;
};

TEST_F(Window, TheFocusedVoltageSliderFollowsArrowAndPageKeys)
{
    ShowAndActivate();
    // Down and Page Down raise the position because the scale is reversed: Page Down goes from 405
    // to 407, which is 93 V. For the same reason End leads to the highest position and 0 V, Home
    // to position 0 and 500 V.
    const SliderKey Rows[] = {
        {"down lowers the voltage by 1", Qt::Key_Down, 406},
        {"up raises it by 1", Qt::Key_Up, 404},
        {"page down lowers it by 2", Qt::Key_PageDown, 407},
        {"page up raises it by 2", Qt::Key_PageUp, 403},
        {"end goes to 0 V", Qt::Key_End, 500},
        {"home goes to 500 V", Qt::Key_Home, 0},
    };
    for (const SliderKey& Row : Rows) {
        // Every row starts from the same position, so its result does not depend on the keys of
        // the rows before it.
        F->TrackBar1().SetPosition(405);
        ASSERT_EQ(QApplication::focusWidget(), &F->TrackBar1()) << Row.What;
        QTest::keyClick(QApplication::focusWidget(), Row.Key);
        EXPECT_EQ(F->TrackBar1().Position(), Row.Position) << Row.What;
        EXPECT_EQ(F->Edit2().Text(), std::to_string(500 - Row.Position)) << Row.What;
        EXPECT_EQ(Accessible(F->TrackBar1())->valueInterface()->currentValue().toInt(), 500 - Row.Position) << Row.What;
    }
}

TEST_F(Window, TheStopwatchButtonsHandTheFocusToTheOneThatTakesTheirPlace)
{
    ShowAndActivate();
    TForm1& W = *F;
    // "Start" is greyed in a new window and could not take the focus.
    W.Button3().SetEnabled(true);
    W.Button3().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&W] { return QApplication::focusWidget() == &W.Button3(); }));
    // From here the keys go to whatever has the focus, so each step works only if the previous
    // button handed the focus on: Start to Stopp, Stopp to Reset, Reset back to Start.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), &W.Button6()) << "after Start";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), &W.Button7()) << "after Stopp";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), &W.Button3()) << "after Reset";

    // With "Start" greyed (the run has ended), "Reset" hands the focus to "Sprühen", which starts the next one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_EQ(QApplication::focusWidget(), &W.Button7());
    W.Button3().SetEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(QApplication::focusWidget(), &W.Button2()) << "after Reset with Start greyed";

    // A button that hides without having the focus takes nothing from where the focus is.
    W.TrackBar2().setFocus();
    // The step before left "Start" greyed. The handlers are then called directly instead of by
    // key, so the focus can stay on the speed slider while the buttons change places.
    W.Button3().SetEnabled(true);
    W.Button3().RunClickHandler();
    W.Button6().RunClickHandler();
    EXPECT_EQ(QApplication::focusWidget(), &W.TrackBar2());
}

TEST_F(Window, ResultsAreSelectableAndCopyableButTypingChangesNothing)
{
    ShowAndActivate();
    TForm1& W = *F;
    W.Button3().SetEnabled(true);
    // A start followed by a stop brings up both read-outs, which are hidden at first and could not
    // take the focus.
    W.Button3().RunClickHandler();
    W.Button6().RunClickHandler();
    for (TEdit* Result : {&W.Edit6(), &W.Edit8()}) {
        const std::string Shown = Result->Text();
        Result->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([Result] { return QApplication::focusWidget() == Result; }));
        // Covers inserting and deleting in both directions; the text must equal the copy taken
        // before the first key.
        QTest::keyClicks(Result, "7x");
        QTest::keyClick(Result, Qt::Key_Backspace);
        QTest::keyClick(Result, Qt::Key_Delete);
        EXPECT_EQ(Result->Text(), Shown);
        // Select all and copy must still work, so the boxes have to be read-only rather than
        // disabled.
        QTest::keyClick(Result, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Result, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Shown);
        EXPECT_TRUE(Accessible(*Result)->state().readOnly);
    }
}

TEST_F(Window, EditBoxesOfferTheirWholeTextAsOneRun)
{
    ShowAndActivate();
    // Screen readers read a box's text run by run of attributes; a run that ends early cuts the value short.
    for (TEdit* Edit : {&F->Edit2(), &F->Edit6(), &F->Edit8()}) {
        Edit->SetText("0,25s");
        QAccessibleTextInterface* Text = Accessible(*Edit)->textInterface();
        ASSERT_NE(Text, nullptr);
        for (int Offset = 0; Offset < 5; ++Offset) {
            // Starting at -1 makes a call that leaves the bounds untouched fail the checks.
            int Start = -1;
            int End = -1;
            Text->attributes(Offset, &Start, &End);
            EXPECT_EQ(Start, 0) << Offset;
            // The end is exclusive: "0,25s" has five characters, so from each offset 0 to 4 the
            // run must be 0 to 5. A run that ended at the comma would give 1, and a reader would
            // say only "0".
            EXPECT_EQ(End, 5) << Offset;
        }
        EXPECT_EQ(Text->text(0, Text->characterCount()), QStringLiteral("0,25s"));
    }
}

TEST_F(Window, TheFieldAndThePagesReadAsText)
{
    ShowAndActivate();
    QAccessibleInterface* Field = Accessible(F->PaintBox1());
    EXPECT_EQ(Field->text(QAccessible::Name), QStringLiteral("Blickfeld"));
    // The form is new and nothing has been sprayed, so the field describes itself as empty. The
    // same sentence must come from the description and from the text interface.
    EXPECT_EQ(Field->text(QAccessible::Description), QStringLiteral("Keine Tröpfchen im Blickfeld."));
    ASSERT_NE(Field->textInterface(), nullptr);
    EXPECT_EQ(Field->textInterface()->text(0, Field->textInterface()->characterCount()),
              QStringLiteral("Keine Tröpfchen im Blickfeld."));

    // Each page's words, each line placed on the page where a screen reader's review looks for it.
    F->Button5().RunClickHandler();
    F->Button10().RunClickHandler();
    QAccessibleTextInterface* Page = Accessible(F->Image3())->textInterface();
    ASSERT_NE(Page, nullptr);
    const QString Words = Page->text(0, Page->characterCount());
    EXPECT_TRUE(Words.startsWith(QStringLiteral("Anleitung:\nAn der Lupe die Skala einschalten")))
        << Words.toStdString();
    // Character rectangles are given in screen coordinates, so the page's area is mapped to the
    // screen before comparing.
    const QRect PageArea(F->Image3().mapToGlobal(QPoint(0, 0)), F->Image3().size());
    // Every seventh character is sampled, which reaches across the whole text without asking for
    // each rectangle.
    for (int Offset = 0; Offset < Page->characterCount(); Offset += 7) {
        EXPECT_TRUE(PageArea.contains(Page->characterRect(Offset))) << Offset;
    }
    int Start = -1;
    int End = -1;
    // The line at an offset includes its closing line break.
    EXPECT_EQ(Page->textAtOffset(0, QAccessible::LineBoundary, &Start, &End), QStringLiteral("Anleitung:\n"));
    // Goes from offset to rectangle and back. The first line takes 11 characters with its line
    // break, so offset 40 is the "l" of "einschalten" in the second line; the round trip fails if
    // the lines are placed wrongly.
    EXPECT_EQ(Page->offsetAtPoint(Page->characterRect(40).center()), 40);
}

}  // namespace
