// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pictures built into the program, as Qt resource paths.

constexpr const char* ApparatusResource = ":/apparatus.png";
constexpr const char* IconResource = ":/icon.png";

// Registers the embedded pictures; safe to call more than once, and needed only where a linker dropped the
// static library's own registration.
void InitAssets();
