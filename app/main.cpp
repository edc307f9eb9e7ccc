// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: number formats, the application, the main window, the message loop.

#include <QApplication>

#include "Answer.h"
#include "Application.h"
#include "LaunchOptions.h"
#include "Runtime.h"
#include "Unit1.h"
#include "Zoom.h"
#ifdef __EMSCRIPTEN__
#include "BrowserPlatform.h"
#endif

namespace {

QStringList ArgumentsOf(int argc, char* argv[])
{
    QStringList Arguments;
    for (int I = 0; I < argc; ++I) {
        Arguments.append(QString::fromLocal8Bit(argv[I]));
    }
    return Arguments;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Qt's own event dispatcher instead of glib's: the run loop pumps once per pass, and this pump is one poll
    // without glib's bookkeeping. Read when the application object is created, so it is set before it; a value
    // already in the environment (a benchmark comparing both) is left alone.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    // On Wayland, Qt 6.4 takes a frame callback more than 100 ms late for a hidden window, and while it thinks so it
    // leaves the window geometry out when it answers a configure: a maximize answered then is committed with the old
    // geometry, and the compositor ends the connection. The field repaints every frame, so a callback is almost always
    // outstanding and a busy compositor is late often enough; 0 switches the guess off (painting is ours to pace).
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT")) {
        qputenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "0");
    }
    UseUtf8CharacterType();
    // Answered before the application exists, so that --help and a mistyped option need no display.
    const LaunchOptions Options = ParseLaunchOptions(ArgumentsOf(argc, argv));
    if (Options.What != LaunchOptions::Action::Start) {
        DeliverAnswer(Options.Text, Options.What == LaunchOptions::Action::Refuse);
        return Options.ExitStatus;
    }
    InitDecimalSeparator();
    QApplication Application(argc, argv);
    KeepExtendedPrecision();
    LoadShippedFonts();
#ifdef __EMSCRIPTEN__
    SetLayoutZoom(PageLayoutZoom());
#else
    SetLayoutZoom(Options.Zoom.Fit ? FitZoom(MaximizedClientArea()) : Options.Zoom.Factor);
#endif
    LoadPlatformTranslations();
    SetApplicationIdentity();
    SetUpApplicationLook();
    TForm1 MainWindow;
    QApplication::setWindowIcon(MainWindow.windowIcon());
#ifdef __EMSCRIPTEN__
    ShowInPage(MainWindow, [&MainWindow](double Factor) { MainWindow.FollowZoom(Factor); });
#else
    MainWindow.showMaximized();
#endif
    return QApplication::exec();
}
