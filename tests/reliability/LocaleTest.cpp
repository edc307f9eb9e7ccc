// SPDX-License-Identifier: GPL-3.0-or-later
// Number texts of the real window under the locale that the test's environment sets: the voltage display, a
// measurement's time and floating voltage. OEL_EXPECT_SEPARATOR names the decimal separator that locale must give.

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "DropTable.h"
#include "ExperimentState.h"
#include "Runtime.h"
#include "Unit1.h"
#include "WidgetTestMain.h"
#include "Widgets.h"

namespace {

char ExpectedSeparator()
{
    const char* Text = std::getenv("OEL_EXPECT_SEPARATOR");
    return Text != nullptr && *Text != '\0' ? *Text : '.';
}

// The main window with a scripted event pump: Script(n) runs inside the n-th pump of the run loop.
class ScriptedForm : public TForm1 {
public:
    void ProcessMessages() override
    {
        TForm1::ProcessMessages();
        ++FPumps;
        // A script that never ends the run would hang the test; clear the field instead.
        if (FPumps > PumpLimit)
            Button1().RunClickHandler();
        if (FScript)
            FScript(FPumps);
    }
    // Counts from 1 at the first pump after Script was set.
    void SetScript(std::function<void(int)> Steps)
    {
        FPumps = 0;
        FScript = std::move(Steps);
    }
    static constexpr int PumpLimit = 100000;

private:
    std::function<void(int)> FScript;
    int FPumps = 0;
};

class Locale : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetModelToProgramLoad();
        F = std::make_unique<ScriptedForm>();
        F->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return F->Activated(); }));
    }
    void Press(TButton& Button) { QTest::mouseClick(&Button, Qt::LeftButton); }
    std::unique_ptr<ScriptedForm> F;
};

TEST_F(Locale, SeparatorComesFromTheEnvironment)
{
    EXPECT_EQ(DecimalSeparator, ExpectedSeparator());
}

TEST_F(Locale, WholeVoltsHaveNoSeparator)
{
    EXPECT_EQ(F->Edit2().Text(), "95");
    QTest::keyClick(&F->TrackBar1(), Qt::Key_Home);
    EXPECT_EQ(F->Edit2().Text(), "500");
    QTest::keyClick(&F->TrackBar1(), Qt::Key_End);
    EXPECT_EQ(F->Edit2().Text(), "0");
}

TEST_F(Locale, StopwatchReadingUsesTheSeparator)
{
    const std::string S(1, ExpectedSeparator());
    const struct {
        const char* What;
        Extended Time;
        std::string Shown;
    } Rows[] = {
        {"rounded up to hundredths", 2.3456L, "2" + S + "35s"},
        {"two digits before the separator", 12.3456L, "12" + S + "35s"},
        {"below half a hundredth", 0.004L, "0" + S + "00s"},
        {"whole seconds keep two decimals", 3.0L, "3" + S + "00s"},
    };
    for (const auto& Row : Rows) {
        // Each row floats at 95 V, starts the watch, and stops it at the row's reading.
        F->TrackBar1().SetPosition(405);
        std::string Time, Volts;
        F->SetScript([&](int Pump) {
            if (Pump == 2)
                Press(F->Button3());
            if (Pump == 3) {
                // The watch reads the simulated clock; set it to the row's reading just before "Stopp".
                SimTime = Row.Time;
                Press(F->Button6());
                Time = F->Edit6().Text();
                Volts = F->Edit8().Text();
                Press(F->Button1());
            }
        });
        Press(F->Button2());
        EXPECT_EQ(Time, Row.Shown) << Row.What;
        EXPECT_EQ(Volts, "95 V") << Row.What;
    }
}

TEST_F(Locale, RealMeasurementReadsAsTheClockSays)
{
    Extended Reading = 0;
    std::string Time;
    F->SetScript([&](int Pump) {
        if (Pump == 2)
            Press(F->Button3());
        if (Pump == 4000) {
            Reading = SimTime;
            Press(F->Button6());
            Time = F->Edit6().Text();
            Press(F->Button1());
        }
    });
    Press(F->Button2());
    ASSERT_GT(Reading, 0.0L);
    char Expected[32];
    std::snprintf(Expected, sizeof Expected, "%.2Lfs", Reading);
    for (char& C : Expected) {
        if (C == '.')
            C = ExpectedSeparator();
    }
    EXPECT_EQ(Time, Expected);
}

}  // namespace

// As the program does, the separator is read before anything else, from the environment alone.
int main(int argc, char* argv[])
{
    return RunWidgetTests(argc, argv);
}
