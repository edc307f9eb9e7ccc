// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The field of view in words, for pupils who cannot see it: how many drops are in view, which drop is followed and
// how it moves, and which changes are worth saying as they happen. Works on the model's state alone; the window
// decides how the words reach a screen reader and calls Observe from time to time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "DropTable.h"
#include "FieldGeometry.h"
#include "Runtime.h"

// A drop slower than this (scale divisions per simulated second) floats: a pupil sees it stand still for a while.
constexpr double FloatingSpeed = 0.05;
// Once floating, a drop counts as moving again only above this speed, so that one hovering near the limit does not
// make the words flicker.
constexpr double FloatingSpeedLeft = 0.075;

enum class MotionWord { Rising, Falling, Floating };

// A drop's vertical speed in scale divisions per simulated second, positive upward.
double DivisionsPerSecond(const TDrop& Drop);
// The word for a speed, given the word said last (the hysteresis of floating).
MotionWord MotionOf(double DivisionsPerSecond, std::optional<MotionWord> Before = std::nullopt);
// "steigt, 0,42 Skalenteile pro Sekunde", "fällt, 1,30 Skalenteile pro Sekunde", "schwebt".
std::string MotionText(MotionWord Word, double DivisionsPerSecond);
// A field row relative to the scale lines: "auf Linie 3", "zwischen Linie 3 und Linie 4", "über Linie 1", ...
std::string PlaceText(std::int32_t Row, bool LinesShown);
// How many scale lines lie at or above a row (0 to 7): a change between two looks is a crossed line.
int LinesAtOrAbove(std::int32_t Row);
// "Keine Tröpfchen im Blickfeld", "1 Tröpfchen im Blickfeld", "5 Tröpfchen im Blickfeld".
std::string CountText(std::int32_t Count);

// Holds what is to be said and lets it out at most once per MinGap: each topic keeps only its newest words, and what
// is due goes out as one utterance in the topics' order.
class SpeechThrottle {
public:
    enum Topic { Count, Left, Line, Motion, Result, TopicCount };
    explicit SpeechThrottle(std::int64_t MinGapMs) : FMinGap(MinGapMs) {}
    void Say(Topic Which, std::string Words) { FPending[Which] = std::move(Words); }
    // The utterance due at NowMs, if any.
    std::optional<std::string> Due(std::int64_t NowMs);

private:
    std::int64_t FMinGap;
    std::optional<std::int64_t> FLastSpoken;
    std::array<std::string, TopicCount> FPending;
};

class FieldNarrator {
public:
    // Announcements at most this often.
    static constexpr std::int64_t MinGapMs = 600;
    // A new voltage is told once the drops have had this long to take it.
    static constexpr std::int64_t SettleMs = 150;

    FieldNarrator() : FThrottle(MinGapMs) {}

    // Looks at the drop table, the voltage and the stopwatch now; call it every few tenths of a second.
    void Observe(std::int64_t NowMs, bool LinesShown);
    // After "Sprühen" or "Löschen": the next look tells how many drops are in view.
    void CountAsked() { FCountAsked = true; }
    // Words to be said with the next utterance (results, the information overlay).
    void Say(SpeechThrottle::Topic Which, std::string Words) { FThrottle.Say(Which, std::move(Words)); }
    // The utterance due now, if any.
    std::optional<std::string> Due(std::int64_t NowMs) { return FThrottle.Due(NowMs); }

    // The field of view as it is now, in a few sentences.
    std::string Description(bool LinesShown) const;
    // Slot of the followed drop in the table, 0 when none.
    std::int32_t FollowedSlot() const;

private:
    struct Identity {
        Extended X;
        double Radius;
        double Charge;
    };
    static bool Is(const TDrop& Drop, const Identity& Who);
    static std::int32_t SlowestSlot();
    void Follow(std::int32_t Slot);
    std::string FollowedText(bool LinesShown) const;

    SpeechThrottle FThrottle;
    std::optional<Identity> FFollowed;
    std::optional<MotionWord> FMotion;
    int FLines = 0;
    bool FCountAsked = false;
    std::optional<std::int64_t> FCountAskedAt;
    Extended FVoltage = -1;
    // When the followed drop's motion is next told (after a new voltage or a new drop, once the drops have taken it).
    std::optional<std::int64_t> FTellMotionAt;
    bool FTellVoltage = false;
};
