// SPDX-License-Identifier: GPL-3.0-or-later
// make_icon OUT.ico IN.png...: an icon file holding the given PNG pictures unchanged, one entry each, for the
// program's icon resource. Every Windows since Vista reads PNG entries of any size.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Put16(std::string& Out, std::uint32_t Value)
{
    Out += static_cast<char>(Value & 0xFF);
    Out += static_cast<char>((Value >> 8) & 0xFF);
}

void Put32(std::string& Out, std::uint32_t Value)
{
    Put16(Out, Value & 0xFFFF);
    Put16(Out, Value >> 16);
}

std::uint32_t Big32(const std::string& Data, std::size_t At)
{
    std::uint32_t Value = 0;
    for (std::size_t I = 0; I < 4; ++I) {
        Value = (Value << 8) | static_cast<unsigned char>(Data[At + I]);
    }
    return Value;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fputs("usage: make_icon OUT.ico IN.png...\n", stderr);
        return 2;
    }
    std::vector<std::string> Pictures;
    for (int I = 2; I < argc; ++I) {
        std::ifstream In(argv[I], std::ios::binary);
        std::string Data((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        // The signature, then the IHDR chunk with width and height.
        if (Data.size() < 24 || Data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || Data.compare(12, 4, "IHDR") != 0) {
            std::fprintf(stderr, "make_icon: %s is not a PNG picture\n", argv[I]);
            return 1;
        }
        if (Big32(Data, 16) > 256 || Big32(Data, 20) > 256) {
            std::fprintf(stderr, "make_icon: %s is larger than 256 pixels\n", argv[I]);
            return 1;
        }
        Pictures.push_back(std::move(Data));
    }
    std::string Out;
    Put16(Out, 0);  // reserved
    Put16(Out, 1);  // an icon, not a cursor
    Put16(Out, static_cast<std::uint32_t>(Pictures.size()));
    std::uint32_t Offset = 6 + 16 * static_cast<std::uint32_t>(Pictures.size());
    for (const std::string& Picture : Pictures) {
        // 256 is written as 0 in the one-byte sizes.
        Out += static_cast<char>(Big32(Picture, 16) & 0xFF);
        Out += static_cast<char>(Big32(Picture, 20) & 0xFF);
        Out += '\0';  // no palette
        Out += '\0';
        Put16(Out, 1);   // planes
        Put16(Out, 32);  // bits per pixel
        Put32(Out, static_cast<std::uint32_t>(Picture.size()));
        Put32(Out, Offset);
        Offset += static_cast<std::uint32_t>(Picture.size());
    }
    for (const std::string& Picture : Pictures) {
        Out += Picture;
    }
    std::ofstream File(argv[1], std::ios::binary);
    File.write(Out.data(), static_cast<std::streamsize>(Out.size()));
    return File.good() ? 0 : 1;
}
