// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: number formats, the application, the main window, the message loop.

#include <QApplication>

#include "Runtime.h"
#include "Unit1.h"
#include "Widgets.h"

int main(int argc, char* argv[])
{
    // Qt's own event dispatcher instead of glib's: the run loop pumps once per pass, and this pump is one poll
    // without glib's bookkeeping. Read when the application object is created, so it is set before it; a value
    // already in the environment (a benchmark comparing both) is left alone.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    UseUtf8CharacterType();
    InitDecimalSeparator();
    QApplication Application(argc, argv);
    LoadPlatformTranslations();
    QApplication::setApplicationName(QStringLiteral("oeltropfen"));
    // Equal to the window title, so the window system adds nothing to the title.
    QApplication::setApplicationDisplayName(ApplicationTitle);
    // The desktop matches the window to its launcher and icon by this id (on Wayland, the window's app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(OELTROPFEN_APP_ID));
    SetUpApplicationLook();
    TForm1 MainWindow;
    QApplication::setWindowIcon(MainWindow.windowIcon());
    MainWindow.showMaximized();
    return QApplication::exec();
}
