// SPDX-License-Identifier: GPL-3.0-or-later
// Widget and accessibility tests need one QApplication with the program's look for the whole run.

#include <QApplication>
#include <gtest/gtest.h>

#include "Runtime.h"
#include "Widgets.h"

int main(int argc, char* argv[])
{
    InitDecimalSeparator();
    // Widget tests never need a display; test discovery runs this binary without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication Application(argc, argv);
    QApplication::setApplicationDisplayName(ApplicationTitle);
    SetUpApplicationLook();
    return RUN_ALL_TESTS();
}
