// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldNarrator.h"

#include <algorithm>
#include <cmath>

#include "ExperimentState.h"
#include "FieldGeometry.h"
#include "Runtime.h"

namespace {

// A drop within this many rows of a scale line stands on it, as far as the eye can tell.
constexpr int OnLineRows = 2;
// Without scale lines the field is told in thirds.
constexpr int UpperThirdEnd = FieldSize / 3;
// Subtracting the rounded third keeps the outer zones equal and leaves the remainder to the
// middle: a size of 100 would give 33, 34 and 33 rows.
constexpr int LowerThirdStart = FieldSize - FieldSize / 3;
// Another drop is followed instead only when it is clearly slower, so that two drops of nearly the same speed do not
// take turns.
constexpr double ClearlySlower = 0.5;

int LineRow(int Line)
{
    return FirstScaleLineRow + (Line - 1) * ScaleLineSpacing;
}

// Two decimals as the program writes them, but always with the comma a German voice reads, whatever the locale.
std::string Decimal(double Value)
{
    std::string Text = FloatToStrF(Value, ffFixed, 18, 2);
    std::replace(Text.begin(), Text.end(), DecimalSeparator, ',');
    return Text;
}

std::string Volts(Extended Value)
{
    return std::to_string(static_cast<long long>(Round(Value))) + " V";
}

}  // namespace

double DivisionsPerSecond(const TDrop& Drop)
{
    return static_cast<double>(Drop.VY / ScaleDivision);
}

// Staying Floating is judged by a different limit than becoming Floating. An empty Before counts
// as not floating. A speed exactly at the limit already counts as moving, and the sign then
// decides the direction.
MotionWord MotionOf(double DivisionsPerSecond, std::optional<MotionWord> Before)
{
    const double Limit = Before == MotionWord::Floating ? FloatingSpeedLeft : FloatingSpeed;
    if (std::fabs(DivisionsPerSecond) < Limit) {
        return MotionWord::Floating;
    }
    return DivisionsPerSecond > 0 ? MotionWord::Rising : MotionWord::Falling;
}

// The verb carries the direction and the number only the magnitude: Falling at -0.25 gives "fällt,
// 0,25 Skalenteile pro Sekunde".
std::string MotionText(MotionWord Word, double DivisionsPerSecond)
{
    switch (Word) {
    case MotionWord::Floating:
        return "schwebt";
    case MotionWord::Rising:
        return "steigt, " + Decimal(std::fabs(DivisionsPerSecond)) + " Skalenteile pro Sekunde";
    case MotionWord::Falling:
        break;
    }
    return "fällt, " + Decimal(std::fabs(DivisionsPerSecond)) + " Skalenteile pro Sekunde";
}

// Rows grow downwards, so the count rises as a drop sinks. Observe compares successive counts to
// notice a crossing.
int LinesAtOrAbove(std::int32_t Row)
{
    int Count = 0;
    for (int Line = 1; Line <= ScaleLineCount; ++Line) {
        if (LineRow(Line) <= Row) {
            ++Count;
        }
    }
    return Count;
}

std::string PlaceText(std::int32_t Row, bool LinesShown)
{
    if (!LinesShown) {
        if (Row < UpperThirdEnd) {
            return "oben im Blickfeld";
        }
        return Row < LowerThirdStart ? "in der Mitte des Blickfelds" : "unten im Blickfeld";
    }
    for (int Line = 1; Line <= ScaleLineCount; ++Line) {
        if (std::abs(Row - LineRow(Line)) <= OnLineRows) {
            return "auf Linie " + std::to_string(Line);
        }
    }
    const int Above = LinesAtOrAbove(Row);
    if (Above == 0) {
        return "über Linie 1";
    }
    if (Above == ScaleLineCount) {
        return "unter Linie " + std::to_string(ScaleLineCount);
    }
    // Above is now at least 1 and below ScaleLineCount, so both named lines exist.
    return "zwischen Linie " + std::to_string(Above) + " und Linie " + std::to_string(Above + 1);
}

std::string CountText(std::int32_t Count)
{
    if (Count == 0) {
        return "Keine Tröpfchen im Blickfeld";
    }
    return std::to_string(Count) + " Tröpfchen im Blickfeld";
}

std::optional<std::string> SpeechThrottle::Due(std::int64_t NowMs)
{
    // Pending words stay queued during the gap and go out together later. Before the first
    // utterance there is no gap to wait for.
    if (FLastSpoken && NowMs - *FLastSpoken < FMinGap) {
        return std::nullopt;
    }
    std::string Utterance;
    for (std::string& Words : FPending) {
        if (Words.empty()) {
            continue;
        }
        Utterance += Words + ". ";
        Words.clear();
    }
    if (Utterance.empty()) {
        return std::nullopt;
    }
    // Removes the space after the last full stop.
    Utterance.pop_back();
    // Set only when something is spoken, so empty polls do not prolong the gap.
    FLastSpoken = NowMs;
    return Utterance;
}

bool FieldNarrator::Is(const TDrop& Drop, const Identity& Who)
{
    // A drop keeps its column, size and charge for life; slots shift when another drop leaves.
    return Drop.X == Who.X && Drop.Radius == Who.Radius && Drop.Charge == Who.Charge;
}

// Searches afresh on each call because a stored slot number would go stale. Slots start at 1, so 0
// can mean that no drop is followed or that it is gone.
std::int32_t FieldNarrator::FollowedSlot() const
{
    if (!FFollowed) {
        return 0;
    }
    for (std::int32_t I = 1; I <= DropCount; ++I) {
        if (Is(Drops[I], *FFollowed)) {
            return I;
        }
    }
    return 0;
}

// Returns 0 for an empty table. On equal speeds the lower slot wins, because the comparison is
// strict.
std::int32_t FieldNarrator::SlowestSlot()
{
    std::int32_t Slowest = 0;
    for (std::int32_t I = 1; I <= DropCount; ++I) {
        if (Slowest == 0 || std::fabs(DivisionsPerSecond(Drops[I])) < std::fabs(DivisionsPerSecond(Drops[Slowest]))) {
            Slowest = I;
        }
    }
    return Slowest;
}

// Slot must hold a drop. Clearing FMotion keeps the first word for the new drop from counting as a
// turn, and setting FLines keeps lines it has already passed from being announced.
void FieldNarrator::Follow(std::int32_t Slot)
{
    const TDrop& Drop = Drops[Slot];
    FFollowed = Identity{Drop.X, Drop.Radius, Drop.Charge};
    FMotion.reset();
    FLines = LinesAtOrAbove(Drop.ScreenY);
}

// Only queues words; SpeechThrottle::Due releases them. The order matters: a lost drop is replaced
// first, so that the motion and line checks below work on the drop now followed.
void FieldNarrator::Observe(std::int64_t NowMs, bool LinesShown)
{
    if (FCountAsked && !FCountAskedAt) {
        FCountAskedAt = NowMs;
    }
    const bool CountDue = FCountAskedAt && NowMs - *FCountAskedAt >= SettleMs;

    std::int32_t Slot = FollowedSlot();
    if (FFollowed && Slot == 0) {
        // Gone: through the rim, or the table was cleared (then the count says it).
        if (!FCountAsked) {
            FThrottle.Say(SpeechThrottle::Left, "Tröpfchen hat das Blickfeld verlassen. " + CountText(DropCount));
        }
        FFollowed.reset();
        FMotion.reset();
    }
    if (Slot == 0 && DropCount > 0) {
        Follow(SlowestSlot());
        FTellMotionAt = NowMs + SettleMs;
    } else if (Slot != 0 && !StopwatchRunning && FMotion != MotionWord::Floating) {
        // The pupil works on the drop closest to floating; while the watch runs, the one being timed stays.
        const std::int32_t Slowest = SlowestSlot();
        // With the followed drop at 2.0 divisions per second, another must be below 1.0 to take
        // over; 1.2 is not enough.
        if (Slowest != Slot && std::fabs(DivisionsPerSecond(Drops[Slowest])) <
                                   ClearlySlower * std::fabs(DivisionsPerSecond(Drops[Slot]))) {
            Follow(Slowest);
            FTellMotionAt = NowMs + SettleMs;
        }
    }
    Slot = FollowedSlot();

    // Each change restarts the wait, so dragging the slider leads to one report after the voltage
    // has rested for SettleMs.
    if (Voltage != FVoltage) {
        FVoltage = Voltage;
        FTellVoltage = true;
        FTellMotionAt = NowMs + SettleMs;
    }

    if (Slot != 0) {
        const TDrop& Drop = Drops[Slot];
        const double Speed = DivisionsPerSecond(Drop);
        const MotionWord Word = MotionOf(Speed, FMotion);
        const int Lines = LinesAtOrAbove(Drop.ScreenY);
        if (StopwatchRunning && LinesShown && Lines != FLines) {
            FThrottle.Say(SpeechThrottle::Line, "Linie " + std::to_string(Lines > FLines ? Lines : Lines + 1));
        }
        // Updated even when nothing is said, so starting the watch does not announce earlier
        // crossings.
        FLines = Lines;
        const bool Turned = FMotion && Word != *FMotion;
        FMotion = Word;
        const bool TellNow = FTellMotionAt && NowMs >= *FTellMotionAt;
        // While a delayed report is pending, a turn is not told separately; the report will carry
        // the newest word anyway.
        if (TellNow || (Turned && !FTellMotionAt)) {
            const std::string Prefix = TellNow && FTellVoltage ? Volts(Voltage) + ", " : std::string();
            FThrottle.Say(SpeechThrottle::Motion, Prefix + "Tröpfchen " + MotionText(Word, Speed));
        }
        if (TellNow) {
            FTellMotionAt.reset();
            FTellVoltage = false;
        }
    } else if (FTellMotionAt && NowMs >= *FTellMotionAt) {
        // Reached only with an empty table: the report lapses, so an old voltage change is not
        // told with a later drop.
        FTellMotionAt.reset();
        FTellVoltage = false;
    }

    if (CountDue) {
        // Uses the count at this moment, so drops added or lost during the settling time are
        // included.
        FThrottle.Say(SpeechThrottle::Count, CountText(DropCount));
        FCountAsked = false;
        FCountAskedAt.reset();
    }
}

// Reads FMotion for the floating limit but does not store the new word, so asking for the text
// cannot hide a turn from Observe.
std::string FieldNarrator::FollowedText(bool LinesShown) const
{
    const std::int32_t Slot = FollowedSlot();
    if (Slot == 0) {
        return {};
    }
    const TDrop& Drop = Drops[Slot];
    const double Speed = DivisionsPerSecond(Drop);
    return "Verfolgtes Tröpfchen " + MotionText(MotionOf(Speed, FMotion), Speed) + ", " +
           PlaceText(Drop.ScreenY, LinesShown) + ".";
}

std::string FieldNarrator::Description(bool LinesShown) const
{
    const std::string Followed = FollowedText(LinesShown);
    return CountText(DropCount) + "." + (Followed.empty() ? "" : " " + Followed);
}
