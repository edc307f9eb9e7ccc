// SPDX-License-Identifier: GPL-3.0-or-later
// The field of view in words: which drop is followed, the words for its motion and place, and what is said when.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DropTable.h"
#include "ExperimentState.h"
#include "FieldNarrator.h"
#include "FieldView.h"

namespace {

constexpr Extended Micrometre = 1e-6L;
// Speeds in scale divisions per second as a drop's VY.
Extended Divisions(double PerSecond)
{
    return static_cast<Extended>(PerSecond) * ScaleDivision;
}

class Narration : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetModelToProgramLoad();
        Voltage = 95;
    }
    // A drop at column X µm, height Y µm above the centre, with a vertical speed in divisions per second.
    static void Drop(double X, double Y, double Speed, double Radius = 0.5e-6)
    {
        AddDrop(X * Micrometre, Y * Micrometre, 0, Divisions(Speed), 2 * ElementaryCharge, Radius);
    }
    // Looks every 100 ms from From up to To and collects what is said.
    std::vector<std::string> Run(std::int64_t From, std::int64_t To, bool Lines = true)
    {
        std::vector<std::string> Said;
        for (std::int64_t T = From; T <= To; T += 100) {
            N.Observe(T, Lines);
            if (std::optional<std::string> Words = N.Due(T)) {
                Said.push_back(*Words);
            }
        }
        return Said;
    }
    FieldNarrator N;
};

TEST_F(Narration, TheSlowestDropIsFollowedAndKeptWhileTheWatchRunsUntilItLeaves)
{
    Drop(-20, 0, -1.5);
    Drop(0, 0, 0.2);
    Drop(20, 0, -0.8);
    N.Observe(0, false);
    EXPECT_EQ(N.FollowedSlot(), 2);

    // A drop only a little slower does not take over; a clearly slower one does.
    Drops[3].VY = Divisions(-0.15);
    N.Observe(100, false);
    EXPECT_EQ(N.FollowedSlot(), 2);
    Drops[3].VY = Divisions(-0.09);
    N.Observe(200, false);
    EXPECT_EQ(N.FollowedSlot(), 3);

    // While the watch runs, the timed drop stays followed even when another is far slower.
    StopwatchRunning = true;
    Drops[1].VY = Divisions(0.01);
    N.Observe(300, false);
    EXPECT_EQ(N.FollowedSlot(), 3);

    // When it leaves, the slowest of the rest is next, though slots shift.
    DeleteDrop(3);
    Drops[2].VY = Divisions(-3);
    N.Observe(400, false);
    EXPECT_EQ(N.FollowedSlot(), 1);
    const std::vector<std::string> Said = Run(500, 1000, false);
    ASSERT_FALSE(Said.empty());
    EXPECT_NE(Said.front().find("Tröpfchen hat das Blickfeld verlassen. 2 Tröpfchen im Blickfeld"), std::string::npos)
        << Said.front();
}

struct MotionCase {
    const char* What;
    double Speed;
    std::optional<MotionWord> Before;
    MotionWord Word;
    const char* Text;
};

TEST(NarrationWords, MotionAndItsHysteresis)
{
    const MotionCase Cases[] = {
        {"rising", 0.42, std::nullopt, MotionWord::Rising, "steigt, 0,42 Skalenteile pro Sekunde"},
        {"falling", -1.304, std::nullopt, MotionWord::Falling, "fällt, 1,30 Skalenteile pro Sekunde"},
        {"nearly still", -0.049, std::nullopt, MotionWord::Floating, "schwebt"},
        {"at the limit it moves", 0.05, std::nullopt, MotionWord::Rising, "steigt, 0,05 Skalenteile pro Sekunde"},
        {"a floating drop keeps floating a little above the limit", 0.06, MotionWord::Floating, MotionWord::Floating,
         "schwebt"},
        {"and moves again clearly above it", -0.08, MotionWord::Floating, MotionWord::Falling,
         "fällt, 0,08 Skalenteile pro Sekunde"},
    };
    for (const MotionCase& Case : Cases) {
        const MotionWord Word = MotionOf(Case.Speed, Case.Before);
        EXPECT_EQ(Word, Case.Word) << Case.What;
        EXPECT_EQ(MotionText(Word, Case.Speed), Case.Text) << Case.What;
    }
}

TEST(NarrationWords, PlaceAmongTheScaleLines)
{
    const struct {
        std::int32_t Row;
        bool Lines;
        const char* Text;
    } Cases[] = {
        {40, true, "über Linie 1"},
        {70, true, "auf Linie 1"},
        {172, true, "auf Linie 3"},
        {180, true, "zwischen Linie 3 und Linie 4"},
        {390, true, "unter Linie 7"},
        {100, false, "oben im Blickfeld"},
        {220, false, "in der Mitte des Blickfelds"},
        {400, false, "unten im Blickfeld"},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(PlaceText(Case.Row, Case.Lines), Case.Text) << Case.Row;
    }
}

TEST(NarrationWords, TheLinesAreWhereTheFieldDrawsThem)
{
    CreateBackBuffer(FieldSize, FieldSize);
    ResetBackground();
    DrawScaleLines(true);
    for (std::int32_t Row = 0; Row < FieldSize; ++Row) {
        const bool Black = BackBuffer.pixel(FieldCentre, Row) == qRgb(0, 0, 0);
        const bool Counted = LinesAtOrAbove(Row) != LinesAtOrAbove(Row - 1);
        EXPECT_EQ(Black, Counted) << "row " << Row;
    }
    DrawScaleLines(false);
}

TEST(NarrationThrottle, AtMostOneUtteranceAGapWithTheNewestWordsOfEachTopicInOrder)
{
    SpeechThrottle T(600);
    T.Say(SpeechThrottle::Motion, "Tröpfchen fällt");
    EXPECT_EQ(T.Due(0), "Tröpfchen fällt.");
    EXPECT_EQ(T.Due(100), std::nullopt);
    T.Say(SpeechThrottle::Motion, "96 V, Tröpfchen fällt");
    T.Say(SpeechThrottle::Line, "Linie 3");
    T.Say(SpeechThrottle::Motion, "97 V, Tröpfchen schwebt");
    EXPECT_EQ(T.Due(599), std::nullopt);
    EXPECT_EQ(T.Due(600), "Linie 3. 97 V, Tröpfchen schwebt.");
    EXPECT_EQ(T.Due(5000), std::nullopt);
}

TEST_F(Narration, ANewVoltageIsToldWithTheFollowedDropsAnswerOnceTheDropsHaveTakenIt)
{
    Drop(0, 0, -0.4);
    Run(0, 2000);
    Voltage = 96;
    N.Observe(2100, true);
    // The drops take the new voltage in the passes after the change.
    Drops[1].VY = Divisions(-0.02);
    const std::vector<std::string> Said = Run(2200, 3000);
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_EQ(Said.front(), "96 V, Tröpfchen schwebt.");

    // Turning without a change of voltage is told as well.
    Drops[1].VY = Divisions(0.3);
    EXPECT_EQ(Run(3100, 4000), (std::vector<std::string>{"Tröpfchen steigt, 0,30 Skalenteile pro Sekunde."}));
}

TEST_F(Narration, LinesCrossedAreToldOnlyWhileTheWatchRunsAndTheLinesAreShown)
{
    // Row 200 lies between lines 3 (170) and 4 (220).
    Drop(0, 4, -2);
    Run(0, 1000);
    const auto MoveTo = [](std::int32_t Row) {
        Drops[1].Y = static_cast<Extended>(FieldCentre - Row) / PixelsPerMetre;
        Drops[1].ScreenY = Row;
    };
    MoveTo(230);
    EXPECT_EQ(Run(1100, 2000), std::vector<std::string>{});
    StopwatchRunning = true;
    MoveTo(280);
    EXPECT_EQ(Run(2100, 3000), (std::vector<std::string>{"Linie 5."}));
    MoveTo(330);
    EXPECT_EQ(Run(3100, 4000, false), std::vector<std::string>{});
}

TEST_F(Narration, AfterASprayOrAClearTheCountIsTold)
{
    Run(0, 1000);
    N.CountAsked();
    for (int I = 0; I < SprayBatch; ++I) {
        Drop(-20 + 10 * I, 0, -1 - I);
    }
    const std::vector<std::string> Said = Run(1100, 2000);
    ASSERT_EQ(Said.size(), 1u);
    EXPECT_EQ(Said.front(), "5 Tröpfchen im Blickfeld. Tröpfchen fällt, 1,00 Skalenteile pro Sekunde.");
    EXPECT_EQ(N.Description(true),
              "5 Tröpfchen im Blickfeld. Verfolgtes Tröpfchen fällt, 1,00 Skalenteile pro Sekunde, "
              "auf Linie 4.");

    N.CountAsked();
    while (DropCount > 0) {
        DeleteDrop(DropCount);
    }
    EXPECT_EQ(Run(2100, 3000), (std::vector<std::string>{"Keine Tröpfchen im Blickfeld."}));
    EXPECT_EQ(N.Description(true), "Keine Tröpfchen im Blickfeld.");
}

}  // namespace
