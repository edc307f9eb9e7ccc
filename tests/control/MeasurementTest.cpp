// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <cstdio>
#include <string>

#include "ExperimentFixture.h"

// A pupil's measurement: spray, float the largest drop that can float at its nearest whole voltage, start the watch,
// let the drop fall past the next scale line, stop the watch.
class MeasurementTest : public ExperimentTest, public ::testing::WithParamInterface<char> {};

// Finds a drop again by its exact radius and column, because slots shift when another drop is
// deleted. Slots count from 1, so 0 means not found.
static int FindDrop(double Radius, Extended X)
{
    for (int I = 1; I <= DropCount; ++I)
        if (Drops[I].Radius == Radius && Drops[I].X == X)
            return I;
    return 0;
}

TEST_P(MeasurementTest, FallTimeAndFloatingVoltageAreShownAfterStop)
{
    const char Separator = GetParam();
    DecimalSeparator = Separator;
    Win.Speed.SetPosition(60);
    const long double Pi = std::acos(-1.0L);

    double Radius = 0;
    Extended X = 0;
    int FloatVolts = 0, StartPump = 0, StopPump = 0, LineRow = 0, FloatRow = 0;
    Extended StartY = 0, StopY = 0;
    int WorstFloatDrift = 0;

    Win.EveryPump = [&](int Pump) {
        if (Pump == 1) {
            // A failed ASSERT inside this lambda leaves only the lambda; the run itself goes on.
            ASSERT_TRUE(Win.Start.Enabled() && Win.Start.Visible());
            for (int I = 1; I <= DropCount; ++I) {
                const long double R = Drops[I].Radius;
                const long double Mass = 4.0L / 3.0L * Pi * R * R * R * 875.3L;
                // The voltage at which the electric force balances the drop's weight. A charge of
                // the opposite sign gives a negative value, which the range below rejects.
                const long double Volts = Mass * 9.81L * 0.006L / Drops[I].Charge;
                // Among drops of equal radius the first one wins, because the comparison is
                // strict.
                if (Volts >= 20 && Volts <= 480 && Drops[I].Radius > Radius) {
                    Radius = Drops[I].Radius;
                    X = Drops[I].X;
                    FloatVolts = static_cast<int>(std::lround(Volts));
                }
            }
            ASSERT_GT(FloatVolts, 0) << "no drop of this spray can float";
            // The slider runs against the voltage: 300 V needs position 200.
            Win.Slider.SetPosition(500 - FloatVolts);
            return;
        }
        const int Slot = FindDrop(Radius, X);
        ASSERT_GT(Slot, 0) << "the measured drop left the field";
        const TDrop& D = Drops[Slot];
        // The voltage was set during pump 1, so the row seen in pump 2 is the reference for the
        // drift.
        if (Pump == 2)
            FloatRow = D.ScreenY;
        if (Pump < 3000) {
            WorstFloatDrift = std::max(WorstFloatDrift, std::abs(D.ScreenY - FloatRow));
            return;
        }
        if (Pump == 3000) {
            ASSERT_TRUE(Win.Start.Visible() && Win.Start.Enabled());
            Win.Start.RunClickHandler();
            StartPump = Pump;
            StartY = D.Y;
            // Integer division finds the line: row 200 gives 180 / 50 = 3, so 3 * 50 + 70 = 220. A
            // drop exactly on row 220 gets 270, the next line rather than its own.
            LineRow = (D.ScreenY - 20) / 50 * 50 + 70;  // the next scale line below the drop
            return;
        }
        // StopPump doubles as a flag, so the watch is stopped only once even if more pumps follow.
        if (StopPump == 0 && D.ScreenY > LineRow) {
            ASSERT_TRUE(Win.Stop.Visible());
            Win.Stop.RunClickHandler();
            StopPump = Pump;
            StopY = D.Y;
            StopRequested = true;  // the pupil closes the window
        }
    };
    E.Button2Click();

    ASSERT_FALSE(Win.RanAway);
    ASSERT_GT(StopPump, StartPump);
    EXPECT_LE(WorstFloatDrift, 1);

    // Stokes: the drop falls at its terminal speed, so the simulated time is distance over that speed.
    const long double R = Radius;
    // Speed at which Stokes drag equals the weight; a radius of 0.5 µm gives about 2.65e-5 m/s.
    const long double Terminal = 2.0L * R * R * 875.3L * 9.81L / (9.0L * 1.8e-5L);
    // Y grows upwards, so the start height minus the stop height is the positive distance fallen.
    const long double Expected = (StartY - StopY) / Terminal;
    // The ratio is compared instead of the difference, so the tolerance is one percent however
    // long the fall takes.
    EXPECT_NEAR(static_cast<double>(SimTime / Expected), 1.0, 0.01);

    char Digits[32];
    std::snprintf(Digits, sizeof Digits, "%.2fs", static_cast<double>(SimTime));
    std::string Text = Digits;
    // The expected text is built with a point, which is then swapped for the separator under test:
    // 1.234 s reads "1.23s" or "1,23s".
    Text[Text.find('.')] = Separator;
    EXPECT_EQ(Win.TimeDisplay.Text(), Text);
    EXPECT_EQ(Win.FloatDisplay.Text(), std::to_string(FloatVolts) + " V");
    EXPECT_TRUE(Win.TimeDisplay.Visible());
    EXPECT_TRUE(Win.FloatDisplay.Visible());
    EXPECT_TRUE(Win.FloatHeading.Visible());
    EXPECT_TRUE(Win.Reset.Visible());
    EXPECT_FALSE(StopwatchRunning);
    // The applied voltage is zero after the measurement, while the floating voltage is kept
    // separately for the display.
    EXPECT_EQ(Voltage, 0);
    EXPECT_EQ(FloatingVoltage, FloatVolts);
    EXPECT_TRUE(Win.TopCover.Visible());
    // The dial was turning while the drop fell and shows the hundredths reached.
    EXPECT_GT(Win.Dial.Repaints, 1);
    EXPECT_LE(std::abs(Win.Dial.Progress() - static_cast<double>(SimTime) * 100), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Separators, MeasurementTest, ::testing::Values(',', '.'),
                         [](const ::testing::TestParamInfo<char>& I) {
                             // Test names may hold only letters, digits and underscores, so the
                             // separators are spelled out.
                             return std::string(I.param == ',' ? "Comma" : "Point");
                         });
