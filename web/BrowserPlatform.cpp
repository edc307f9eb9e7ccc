// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does otherwise in the browser: its window in the page, its run loop's pump, its spoken
// announcements, and its end.
//
// The run loop in the browser. A page has one thread: the browser delivers input and shows a frame only while the
// program has given control back to it. The run loop pumps the events at the start of every pass, so that is where
// the program gives control back, at most once a frame: the pump suspends the whole call stack (asyncify) until the
// browser has shown a frame and run the input that came meanwhile, and then the passes go on.
//
// Input that arrives while the stack is suspended is queued, not handled at once (Qt for the browser hands it to the
// widgets as it comes by default): handlers then still run only inside the pump, between two passes, as on the
// desktop, and a run started by a handler runs inside the pump of the run around it and gives control back itself.

#include "BrowserPlatform.h"

#include <qpa/qwindowsysteminterface.h>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <emscripten.h>

#include <algorithm>

#include "Narration.h"
#include "Zoom.h"

namespace {

// Milliseconds of passes between two returns to the browser: a little less than a frame at 60 Hz (give or take the
// pumps between two looks at the clock).
constexpr double PassesPerReturnMs = 12.0;

// The pace of the drops follows how fast passes follow each other. A pass in the page can cost less than on the
// desktop, where the pump asks the window system each time, so passes are held to no more than one every this many
// milliseconds: the desktop program's pass with a few drops on a fast current PC (1.15 to 1.2 microseconds measured).
// On a slower machine the page's own pass takes longer than that, as the desktop program's does, and the limit does
// not hold it; with many drops the same, and the passes follow as fast as they can.
constexpr double ShortestPassMs = 0.0012;
// Passes that may follow at once after a pause (a handler, a slow frame): a frame's worth.
constexpr double PassCreditLimit = 16.7 / ShortestPassMs;
// The clock is asked once in so many pumps: asking it costs a call out to the browser, a twentieth of a pass.
constexpr int PumpsPerLook = 32;

// Resolves after the browser's next frame and the tasks queued before it (input among them), in a task of its own,
// so that the frame is drawn before the passes go on; or at once after a key, a button or a touch, which Qt has then
// queued: the pump handles it now, and its answer is drawn in the next frame, not the one after. (JavaScript, which
// clang-format would take for C++.)
// clang-format off
EM_ASYNC_JS(void, WaitForNextFrame, (), {
    await new Promise(resolve => {
        const kinds = ["keydown", "keyup", "pointerdown", "pointerup", "touchstart", "touchend", "wheel"];
        let waiting = true;
        const done = () => {
            if (!waiting) return;
            waiting = false;
            for (const kind of kinds) window.removeEventListener(kind, done, true);
            resolve();
        };
        // Caught on the way down, before Qt's own listeners: the promise goes on after the event's dispatch.
        for (const kind of kinds) window.addEventListener(kind, done, true);
        requestAnimationFrame(() => {
            const Channel = new MessageChannel();
            Channel.port1.onmessage = done;
            Channel.port2.postMessage(0);
        });
    });
});

// Resolves in a task of its own: the browser runs the input that came meanwhile and draws a frame if one is due.
EM_ASYNC_JS(void, LetBrowserRun, (), {
    await new Promise(resolve => {
        const Channel = new MessageChannel();
        Channel.port1.onmessage = () => resolve();
        Channel.port2.postMessage(0);
    });
});

// The page's own live region, which screen readers read as its text changes: Qt's mirror of the controls in the page
// has none for announcements. (JavaScript.)
EM_JS(void, SpeakInPage, (const char* Words), {
    const region = document.getElementById("spoken");
    if (region) region.textContent = UTF8ToString(Words);
});

// Tells the page the factor the layout was built at, and gives Qt's button that switches its mirror of the controls
// on a German text: screen reader users find it first in the page. (JavaScript.)
EM_JS(void, TellPageShown, (double Zoom), {
    window.dispatchEvent(new CustomEvent("oeltropfen-shown", {detail: {zoom: Zoom}}));
    const host = document.querySelector("#screen > div");
    for (const button of host && host.shadowRoot ? host.shadowRoot.querySelectorAll("button") : []) {
        if (button.innerText === "Enable Screen Reader") button.innerText = "Bildschirmleser einschalten";
    }
});

// Whether the stack may be suspended now: not while it already is, as when the browser calls in during a return.
EM_JS(int, MaySuspend, (), { return Asyncify.currData === null ? 1 : 0; });
// clang-format on

double LastReturn = 0.0;
double LastPass = 0.0;
double PassCredit = 0.0;

void AfterPumpStart()
{
    static int Pumps = 0;
    if (++Pumps < PumpsPerLook) {
        return;
    }
    Pumps = 0;
    const double Now = emscripten_get_now();
    PassCredit = std::min(PassCredit + (Now - LastPass) / ShortestPassMs, PassCreditLimit) - PumpsPerLook;
    LastPass = Now;
    const bool Ahead = PassCredit < 0.0;
    if ((!Ahead && Now - LastReturn < PassesPerReturnMs) || !MaySuspend()) {
        return;
    }
    // Ahead of the pace: idle until the next frame. Else the browser gets its turn and the passes go on at once.
    // Input that comes while the stack is suspended is queued for the pump; otherwise the platform hands it on at once.
    QWindowSystemInterface::setSynchronousWindowSystemEvents(false);
    if (Ahead) {
        WaitForNextFrame();
    } else {
        LetBrowserRun();
    }
    QWindowSystemInterface::setSynchronousWindowSystemEvents(true);
    LastReturn = emscripten_get_now();
}

// The program's end. The application's event loop never returns in the browser (the page's call of main() ends as
// it starts, and events come in callbacks), so main() cannot end the program: quitting ends it here, from a call of
// its own once the quitting code has run, and the page learns of it and says so.
void EndProgram(void*)
{
    // A run suspended in its pump ends after its pass once it goes on; the program ends when nothing is suspended.
    if (!MaySuspend()) {
        emscripten_async_call(&EndProgram, nullptr, 10);
        return;
    }
    emscripten_force_exit(0);
}

void SpeakWordsInPage(const QString& Words)
{
    SpeakInPage(Words.toUtf8().constData());
}

void InstallBrowserPlatform()
{
    LastReturn = LastPass = emscripten_get_now();
    ListenToAnnouncements(&SpeakWordsInPage);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &AfterPumpStart);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { emscripten_async_call(&EndProgram, nullptr, 0); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallBrowserPlatform)

double PageLayoutZoom()
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen != nullptr ? FitZoom(Screen->geometry().size(), 0.5) : 1.0;
}

void ShowInPage(QWidget& Window, const std::function<void(double)>& FollowZoom)
{
    // Full screen in the page is its whole area without a title bar; the browser's own full screen is not asked for.
    // The page activates the window while it is being shown, before its controls are visible, and Qt then moves the
    // focus on from the control that has it: that control gets it back.
    QWidget* const Focus = Window.focusWidget();
    Window.showFullScreen();
    if (Focus != nullptr) {
        Focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    QTimer::singleShot(0, &Window, [] { TellPageShown(LayoutZoom()); });
    // A rotation or a resized browser window changes the page's area, which is the screen: the layout is built
    // again at the factor that fits it, so that every line stays sharp. Changes that come together are taken once.
    auto* const Follow = new QTimer(&Window);
    Follow->setSingleShot(true);
    Follow->setInterval(0);
    QObject::connect(Follow, &QTimer::timeout, &Window, [FollowZoom] {
        FollowZoom(PageLayoutZoom());
        TellPageShown(LayoutZoom());
    });
    if (QScreen* const Screen = Window.screen()) {
        QObject::connect(Screen, &QScreen::geometryChanged, Follow, qOverload<>(&QTimer::start));
    }
}
