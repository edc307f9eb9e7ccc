// SPDX-License-Identifier: GPL-3.0-or-later
// Widget and accessibility tests need one QApplication with the program's look for the whole run.

#include "WidgetTestMain.h"

int main(int argc, char* argv[])
{
    return RunWidgetTests(argc, argv);
}
