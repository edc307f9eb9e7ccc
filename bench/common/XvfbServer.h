// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private Xvfb on the first free display (-displayfd), for benchmarks of the real window; ended with the object.
// Screen is Xvfb's WIDTHxHEIGHTxDEPTH.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class XvfbServer {
public:
    explicit XvfbServer(const char* Screen = "1280x1024x24")
    {
        int Pipe[2];
        if (pipe(Pipe) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        FPid = fork();
        if (FPid == 0) {
            dup2(Pipe[1], 5);
            const int Null = open("/dev/null", O_WRONLY);
            dup2(Null, 1);
            dup2(Null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "5", "-screen", "0", Screen, "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(Pipe[1]);
        char Buffer[32] = {};
        const ssize_t Read = read(Pipe[0], Buffer, sizeof Buffer - 1);
        close(Pipe[0]);
        if (Read <= 0) {
            std::fprintf(stderr, "Xvfb did not start\n");
            std::exit(1);
        }
        // Made whole and moved in: editing a string in place (a colon prepended, or assigned into the member) inlines a
        // copy whose length GCC 12 cannot bound, and it warns of an overflowing, overlapping copy.
        char Name[24];
        std::snprintf(Name, sizeof Name, ":%lu", std::strtoul(Buffer, nullptr, 10));
        DisplayName = std::string(Name);
    }
    ~XvfbServer()
    {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    std::string DisplayName;

private:
    pid_t FPid = -1;
};
