// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: what the program is asked to do before it opens its window, with the German answer and exit
// status for everything that is not a start. Read before the application object exists, so that --help and a
// mistyped option are answered without a display.

#include <QString>
#include <QStringList>

// The enlargement a start asks for: 1 is the layout's own size.
struct ZoomRequest {
    bool Fit = false;  // as large as the screen allows
    double Factor = 1.0;
};

constexpr double SmallestZoom = 1.0;
constexpr double LargestZoom = 3.0;

struct LaunchOptions {
    enum class Action { Start, Answer, Refuse };
    Action What = Action::Start;
    ZoomRequest Zoom;
    // For Answer: the text for standard output; for Refuse: the message for standard error.
    QString Text;
    int ExitStatus = 0;
};

// Arguments as the program got them, the program's name first.
LaunchOptions ParseLaunchOptions(const QStringList& Arguments);
