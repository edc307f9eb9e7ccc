// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private D-Bus session bus with the accessibility bus launched in it, as a desktop session has them, for
// benchmarks of the real window; ended with the object. Started after the X display is chosen (DISPLAY set), so
// that the launcher also publishes the bus on the screen's root window, as it does on a desktop.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

class AccessibilitySession {
public:
    AccessibilitySession()
    {
        int Pipe[2];
        if (pipe(Pipe) != 0) {
            return;
        }
        FDaemon = fork();
        if (FDaemon == 0) {
            setpgid(0, 0);
            dup2(Pipe[1], 5);
            Silence();
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=5",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(Pipe[1]);
        char Buffer[1024] = {};
        const ssize_t Read = read(Pipe[0], Buffer, sizeof Buffer - 1);
        close(Pipe[0]);
        if (Read <= 0) {
            return;
        }
        Address = std::string(Buffer, static_cast<std::size_t>(Read));
        Address.erase(Address.find_last_not_of("\r\n") + 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
        FLauncher = fork();
        if (FLauncher == 0) {
            // Its own process group: the accessibility bus and the registry it starts end with it.
            setpgid(0, 0);
            Silence();
            execl("/usr/libexec/at-spi-bus-launcher", "at-spi-bus-launcher", "--launch-immediately",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The launcher answers once it has started the accessibility bus.
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Ready && std::chrono::steady_clock::now() < Deadline) {
            Ready = std::system(
                        "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                        "org.a11y.Bus.GetAddress >/dev/null 2>&1") == 0;
            if (!Ready) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    ~AccessibilitySession()
    {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        for (const pid_t Group : {FLauncher, FDaemon}) {
            if (Group > 0) {
                kill(-Group, SIGTERM);
                waitpid(Group, nullptr, 0);
            }
        }
    }
    AccessibilitySession(const AccessibilitySession&) = delete;
    AccessibilitySession& operator=(const AccessibilitySession&) = delete;

    // The session bus's address, exported as DBUS_SESSION_BUS_ADDRESS while the object lives.
    std::string Address;
    bool Ready = false;

private:
    static void Silence()
    {
        const int Null = open("/dev/null", O_WRONLY);
        dup2(Null, 1);
        dup2(Null, 2);
    }

    pid_t FDaemon = -1;
    pid_t FLauncher = -1;
};
