// SPDX-License-Identifier: GPL-3.0-or-later
#include "Narration.h"

#include <QAccessible>
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleAnnouncementEvent>
#endif

#include "DropTable.h"
#include "Unit1.h"

namespace {

AnnouncementListener Listener = nullptr;

}  // namespace

void ListenToAnnouncements(AnnouncementListener NewListener)
{
    Listener = NewListener;
}

void Announcer::Announce(const QString& Words)
{
    FWords = Words;
    if (Listener != nullptr) {
        Listener(Words);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent Event(this, Words);
    QAccessibleEvent* Sent = &Event;
    QAccessible::updateAccessibility(Sent);
#else
    QAccessibleEvent Named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&Named);
    QAccessibleEvent Shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&Shown);
#endif
}

Narration::Narration(TForm1& Form) : QObject(&Form), FForm(Form)
{
    for (Announcer*& Voice : FVoices) {
        Voice = new Announcer(&Form);
    }
    FClock.start();
    FTimer.setInterval(LookInterval);
    connect(&FTimer, &QTimer::timeout, this, [this] { Look(); });
    FTimer.start();
}

QString Narration::Description() const
{
    return QString::fromStdString(FNarrator.Description(FForm.RadioButton2().Checked()));
}

void Narration::VoltageChanged()
{
    // Screen readers do not hear the slider's own change, which they read as a bare number. With drops in view the
    // narrator tells the new voltage together with the followed drop's answer; without, it is told here alone.
    if (DropCount == 0) {
        Say(SpeechThrottle::Motion,
            QAccessible::queryAccessibleInterface(&FForm.TrackBar1())->text(QAccessible::Value));
    }
}

void Narration::Say(SpeechThrottle::Topic Topic, const QString& Words)
{
    FNarrator.Say(Topic, Words.toStdString());
}

void Narration::Look()
{
    const qint64 Now = FClock.elapsed();
    FNarrator.Observe(Now, FForm.RadioButton2().Checked());
    if (const std::optional<std::string> Words = FNarrator.Due(Now)) {
        FLastVoice = (FLastVoice + 1) % FVoices.size();
        FVoices[FLastVoice]->Announce(QString::fromStdString(*Words));
    }
    // The description is read whenever asked; a change is told to listeners now and then, never with every drop step.
    if (Now - FDescriptionToldAt >= DescriptionInterval) {
        const QString Current = Description();
        if (Current != FToldDescription) {
            FToldDescription = Current;
            FDescriptionToldAt = Now;
            QAccessibleEvent Changed(&FForm.PaintBox1(), QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&Changed);
        }
    }
}
