// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: decodes a picture once and writes its RGB32 pixels as a C++ array, so the program shows the
// picture without decoding it at start-up.
// Usage: embed_pixels <picture.png> <output.cpp> <symbol>

#include <QImage>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <picture.png> <output.cpp> <symbol>\n", argv[0]);
        return 2;
    }
    const QImage Picture = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (Picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    std::FILE* Out = std::fopen(argv[2], "w");
    if (!Out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    const char* Symbol = argv[3];
    std::fprintf(Out, "// Generated from %s by embed_pixels; do not edit.\n#include \"EmbeddedPixels.h\"\n\n", argv[1]);
    // A string literal compiles far faster than a brace list of a million numbers; its closing NUL is not a pixel.
    std::fprintf(Out, "alignas(16) static const char Data[] =\n");
    for (int Y = 0; Y < Picture.height(); ++Y) {
        const uchar* Row = Picture.constScanLine(Y);
        std::fputc('"', Out);
        for (qsizetype I = 0; I < Picture.bytesPerLine(); ++I) {
            std::fprintf(Out, "\\x%02x", Row[I]);
        }
        std::fputs("\"\n", Out);
    }
    std::fprintf(Out, ";\n\nconst EmbeddedPixels %s = {reinterpret_cast<const unsigned char*>(Data), %d, %d, %d};\n",
                 Symbol, Picture.width(), Picture.height(), static_cast<int>(Picture.bytesPerLine()));
    return std::fclose(Out) == 0 ? 0 : 1;
}
