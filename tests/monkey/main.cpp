// SPDX-License-Identifier: GPL-3.0-or-later
// The monkey drives the real window offscreen, with the program's look, inside one QApplication.

#include <QApplication>
#include <gtest/gtest.h>

#include "Monkey.h"
#include "Runtime.h"
#include "Widgets.h"

int main(int argc, char* argv[])
{
    InitDecimalSeparator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication Application(argc, argv);
    QApplication::setApplicationDisplayName(ApplicationTitle);
    // No message loop runs here, so a closed window must not leave a quit request behind for the next sequence.
    QApplication::setQuitOnLastWindowClosed(false);
    SetUpApplicationLook();
    InstallMonkeyWatch();
    return RUN_ALL_TESTS();
}
