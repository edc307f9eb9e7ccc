// Program entry: number formats, the application, the main window, the message loop.

#include <QApplication>

#include "Runtime.h"
#include "Unit1.h"
#include "Widgets.h"

int main(int argc, char* argv[])
{
    InitDecimalSeparator();
    QApplication Application(argc, argv);
    LoadPlatformTranslations();
    QApplication::setApplicationName(QStringLiteral("oeltropfen"));
    // Equal to the window title, so the window system adds nothing to the title.
    QApplication::setApplicationDisplayName(ApplicationTitle);
    SetUpApplicationLook();
    TForm1 MainWindow;
    QApplication::setWindowIcon(MainWindow.windowIcon());
    MainWindow.showMaximized();
    return QApplication::exec();
}
