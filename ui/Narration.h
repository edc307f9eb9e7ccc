// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader hears of the experiment beyond the controls: the field of view described and its changes,
// the results and the information overlay told as they happen, through the platform's accessibility bridge.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

#include "FieldNarrator.h"

class TForm1;

// The object whose announcements a screen reader speaks, whatever has the focus. Where Qt has announcement events
// (6.8 on) it only sends them; before, it reads as a notification that shows with the words as its name, which
// screen readers speak as they appear.
// Also hears every announcement where the platform's bridge does not carry it on (the page's live region in the
// browser); none elsewhere.
using AnnouncementListener = void (*)(const QString& Words);
void ListenToAnnouncements(AnnouncementListener Listener);

class Announcer : public QObject {
public:
    using QObject::QObject;
    void Announce(const QString& Words);
    const QString& Words() const { return FWords; }

private:
    QString FWords;
};

class Narration : public QObject {
public:
    explicit Narration(TForm1& Form);

    // The field of view as it is now.
    QString Description() const;
    // After "Sprühen" and "Löschen".
    void CountAsked() { FNarrator.CountAsked(); }
    // After every change of the voltage: told with its unit, with the followed drop's answer when drops are in view.
    void VoltageChanged();
    // Said with the next announcement.
    void Say(SpeechThrottle::Topic Topic, const QString& Words);
    // The announcer that spoke last.
    Announcer& Voice() { return *FVoices[FLastVoice]; }

    // How often the field is looked at, in milliseconds.
    static constexpr int LookInterval = 100;
    // The description's change is told at most this often.
    static constexpr int DescriptionInterval = 1000;

private:
    void Look();

    TForm1& FForm;
    // Screen readers read an announcer's words when they get to its event, which may be after the next
    // announcement: each announcement has an announcer of its own, taken in turn.
    std::array<Announcer*, 8> FVoices{};
    std::size_t FLastVoice = 0;
    FieldNarrator FNarrator;
    QTimer FTimer;
    QElapsedTimer FClock;
    QString FToldDescription;
    qint64 FDescriptionToldAt = -DescriptionInterval;
};
