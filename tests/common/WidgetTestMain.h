// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The start of every test program that drives real widgets: one QApplication with the program's look for the
// whole run, offscreen unless the environment chooses a platform.

#include <gtest/gtest.h>
#include <QApplication>

#include "Application.h"
#include "Runtime.h"

// Prepare runs once the application exists, before the first test.
inline int RunWidgetTests(int argc, char* argv[], void (*Prepare)() = nullptr)
{
    UseUtf8CharacterType();
    InitDecimalSeparator();
    // Widget tests never need a display; test discovery runs the binary without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication Application(argc, argv);
    QApplication::setApplicationDisplayName(ApplicationTitle);
    KeepExtendedPrecision();
    SetUpApplicationLook();
    if (Prepare != nullptr) {
        Prepare();
    }
    return RUN_ALL_TESTS();
}
