// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture built into the program as ready RGB32 pixels (0xffRRGGBB, native byte order), rows top to bottom.

struct EmbeddedPixels {
    const unsigned char* Data;  // 16-byte aligned
    int Width;
    int Height;
    int BytesPerLine;
};

// The apparatus picture, decoded from assets/apparatus.png when the program is built.
extern const EmbeddedPixels ApparatusPixels;
