// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The icon built into the program, as a Qt resource path; the apparatus picture is in EmbeddedPixels.h.

constexpr const char* IconResource = ":/icon.png";

// Registers the icon's resource; safe to call more than once, and needed only where a linker dropped the static
// library's own registration.
void InitAssets();
