// SPDX-License-Identifier: GPL-3.0-or-later
#include "Answer.h"

#include <cstdio>

#include "Application.h"

#ifdef _WIN32
#include <windows.h>
#endif

void DeliverAnswer(const QString& Text, bool IsError)
{
#ifdef _WIN32
    const HANDLE Stream = GetStdHandle(IsError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (Stream == nullptr || Stream == INVALID_HANDLE_VALUE) {
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(Text.utf16()),
                    reinterpret_cast<const wchar_t*>(ApplicationTitle.utf16()),
                    MB_OK | (IsError ? MB_ICONERROR : MB_ICONINFORMATION));
        return;
    }
#endif
    std::fputs(Text.toUtf8().constData(), IsError ? stderr : stdout);
}
