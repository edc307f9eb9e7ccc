// SPDX-License-Identifier: GPL-3.0-or-later
// Watches the stopwatch dial of the program's window the way the long-reading test needs it: counts its turns and
// measures how fast it turns, reading only the dial's pixels. One process that looks a few times per turn costs
// the busy machine far less than a screenshot and an image tool per look, which would slow the very run it times.
//
//   dial_watch turn X Y
//       prints the dial's turn, 0..1 (the share of its disc in the wedge's light colour), once.
//   dial_watch drops FIELD_X FIELD_Y
//       prints the number of drops in the field of view (drops that overlap count as one), once.
//   dial_watch watch X Y FIELD_X FIELD_Y TURNS STILL BUDGET
//       counts the dial's turns until it has made TURNS and stands between 0.15 and 0.7 of the next one
//       (status 0); ends with status 3 when the dial has stood still for STILL seconds (the run has ended), and
//       with status 4 when the pace it measures cannot bring TURNS within BUDGET seconds of the watch's start.
//       A line of progress every few seconds; the last line is "turns N".
//
// X, Y: the screen position of the dial's top-left corner; FIELD_X, FIELD_Y: that of the field of view.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "FieldGeometry.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int DialSize = 95;  // the dial's disc inside its one-pixel outline, from (2, 2) of the widget
constexpr int DialInset = 2;
constexpr double DialRadius = 44;
constexpr int DialLight = 204;  // the wedge is (232, 232, 232), the rest of the disc (128, 128, 128)
constexpr double FieldDisc = 208;
constexpr int FieldDark = 237;   // anything darker than the field's (240, 240, 240): drops
constexpr int LargestDrop = 16;  // wider or taller dark things are not drops (scale lines)

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point Start)
{
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

int Gray(unsigned long Pixel)
{
    return static_cast<int>(((Pixel >> 16) & 0xFF) + ((Pixel >> 8) & 0xFF) + (Pixel & 0xFF)) / 3;
}

// The dial's turn, 0..1, or -1 when its pixels cannot be read.
double DialTurn(Display* Connection, int X, int Y)
{
    XImage* Image = XGetImage(Connection, DefaultRootWindow(Connection), X + DialInset, Y + DialInset, DialSize,
                              DialSize, AllPlanes, ZPixmap);
    if (Image == nullptr) {
        return -1;
    }
    const double Centre = (DialSize - 1) / 2.0;
    int Light = 0;
    for (int Row = 0; Row < DialSize; ++Row) {
        for (int Column = 0; Column < DialSize; ++Column) {
            const double Dx = Column - Centre;
            const double Dy = Row - Centre;
            if (Dx * Dx + Dy * Dy <= DialRadius * DialRadius && Gray(XGetPixel(Image, Column, Row)) > DialLight) {
                ++Light;
            }
        }
    }
    XDestroyImage(Image);
    return Light / (3.14159265358979 * DialRadius * DialRadius);
}

// The drops in the field of view: groups of touching dark pixels inside the field's disc, none wider or taller
// than a drop; -1 when the pixels cannot be read.
int DropCount(Display* Connection, int X, int Y)
{
    XImage* Image =
        XGetImage(Connection, DefaultRootWindow(Connection), X, Y, FieldSize, FieldSize, AllPlanes, ZPixmap);
    if (Image == nullptr) {
        return -1;
    }
    const double Centre = (FieldSize - 1) / 2.0;
    std::vector<char> Dark(static_cast<std::size_t>(FieldSize) * FieldSize, 0);
    for (int Row = 0; Row < FieldSize; ++Row) {
        for (int Column = 0; Column < FieldSize; ++Column) {
            const double Dx = Column - Centre;
            const double Dy = Row - Centre;
            Dark[Row * FieldSize + Column] =
                Dx * Dx + Dy * Dy <= FieldDisc * FieldDisc && Gray(XGetPixel(Image, Column, Row)) < FieldDark;
        }
    }
    XDestroyImage(Image);
    int Drops = 0;
    std::vector<std::pair<int, int>> Stack;
    for (int Start = 0; Start < FieldSize * FieldSize; ++Start) {
        if (!Dark[Start]) {
            continue;
        }
        int Left = FieldSize, Right = -1, Top = FieldSize, Bottom = -1;
        Dark[Start] = 0;
        Stack.emplace_back(Start % FieldSize, Start / FieldSize);
        while (!Stack.empty()) {
            const auto [Column, Row] = Stack.back();
            Stack.pop_back();
            Left = std::min(Left, Column);
            Right = std::max(Right, Column);
            Top = std::min(Top, Row);
            Bottom = std::max(Bottom, Row);
            for (int Dy = -1; Dy <= 1; ++Dy) {
                for (int Dx = -1; Dx <= 1; ++Dx) {
                    const int C = Column + Dx;
                    const int R = Row + Dy;
                    if (C >= 0 && C < FieldSize && R >= 0 && R < FieldSize && Dark[R * FieldSize + C]) {
                        Dark[R * FieldSize + C] = 0;
                        Stack.emplace_back(C, R);
                    }
                }
            }
        }
        if (Right - Left < LargestDrop && Bottom - Top < LargestDrop) {
            ++Drops;
        }
    }
    return Drops;
}

int Watch(Display* Connection, int X, int Y, int FieldX, int FieldY, int Target, double Still, double Budget)
{
    const Clock::time_point Start = Clock::now();
    // Turns (whole and part) against real time over the last stretch: the pace, in simulated seconds per second.
    std::deque<std::pair<double, double>> Recent;
    constexpr double PaceWindow = 10;
    constexpr double FirstJudgement = 20;  // the pace falls as the first drops leave; judge it once that is past
    double Previous = DialTurn(Connection, X, Y);
    double LastChange = 0;
    double LastReport = -1;
    int Turns = 0;
    int Result = 0;
    double Wait = 0.05;
    std::string Why;
    for (;;) {
        const double Turn = DialTurn(Connection, X, Y);
        const double Now = Since(Start);
        if (Turn < 0 || Previous < 0) {
            std::printf("cannot read the dial's pixels\n");
            return 2;
        }
        // A wrap: the wedge was large and is small now.
        if (Previous > 0.55 && Turn < 0.45) {
            ++Turns;
        }
        if (Turn != Previous) {
            LastChange = Now;
        }
        Previous = Turn;
        Recent.emplace_back(Now, Turns + Turn);
        while (Recent.size() > 2 && Now - Recent[1].first >= PaceWindow) {
            Recent.pop_front();
        }
        const double Span = Now - Recent.front().first;
        const double Pace = Span > 0 ? (Turns + Turn - Recent.front().second) / Span : 0;
        if (Pace > 0) {
            // About eight looks a turn, so no wrap is missed, and never busier than twenty a second.
            Wait = std::clamp(1 / (8 * Pace), 0.05, 0.5);
        }
        if (Now - LastReport >= 5) {
            std::printf("  %5.1f s: %d turns and %.2f, pace %.3f simulated s per s, %d drops in view\n", Now, Turns,
                        Turn, Pace, DropCount(Connection, FieldX, FieldY));
            std::fflush(stdout);
            LastReport = Now;
        }
        if (Turns >= Target && Turn > 0.15 && Turn < 0.7) {
            break;
        }
        if (Now - LastChange >= Still) {
            Why = "the dial has stood still for " + std::to_string(static_cast<int>(Still)) + " s: every drop has left";
            Result = 3;
            break;
        }
        const double Left = Target + 0.4 - (Turns + Turn);
        if (Now >= Budget ||
            (Now >= FirstJudgement && Span >= PaceWindow / 2 && (Pace <= 0 || Now + Left / Pace > Budget))) {
            Why = "at " + std::to_string(Pace) + " simulated s per s the dial would not make " +
                  std::to_string(Target) + " turns within " + std::to_string(static_cast<int>(Budget)) + " s";
            Result = 4;
            break;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(Wait));
    }
    std::printf("  %5.1f s: %d turns and %.2f, %d drops in view%s%s\n", Since(Start), Turns, Previous,
                DropCount(Connection, FieldX, FieldY), Why.empty() ? "" : "; ", Why.c_str());
    std::printf("turns %d\n", Turns);
    return Result;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string Mode = argc > 1 ? argv[1] : "";
    if (!(((Mode == "turn" || Mode == "drops") && argc == 4) || (Mode == "watch" && argc == 9))) {
        std::fprintf(stderr,
                     "usage: %s turn X Y\n       %s drops FIELD_X FIELD_Y\n"
                     "       %s watch X Y FIELD_X FIELD_Y TURNS STILL BUDGET\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    Display* Connection = XOpenDisplay(nullptr);
    if (Connection == nullptr) {
        std::fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const int X = std::atoi(argv[2]);
    const int Y = std::atoi(argv[3]);
    int Result = 0;
    if (Mode == "turn") {
        const double Turn = DialTurn(Connection, X, Y);
        if (Turn < 0) {
            Result = 1;
        } else {
            std::printf("%.4f\n", Turn);
        }
    } else if (Mode == "drops") {
        const int Drops = DropCount(Connection, X, Y);
        if (Drops < 0) {
            Result = 1;
        } else {
            std::printf("%d\n", Drops);
        }
    } else {
        Result = Watch(Connection, X, Y, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atof(argv[7]),
                       std::atof(argv[8]));
    }
    XCloseDisplay(Connection);
    return Result;
}
