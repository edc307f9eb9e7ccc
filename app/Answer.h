// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the answer to --help, --version or a mistyped option goes.

#include <QString>

// Writes Text to standard output (IsError: standard error). A Windows window program has neither unless its caller
// redirected them; there the text is shown in a box instead.
void DeliverAnswer(const QString& Text, bool IsError);
