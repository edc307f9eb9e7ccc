// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
/* The start both bridge readers share: the program's process id from the command line, once the AT-SPI bus is
 * there. */

#include <atspi/atspi.h>
#include <stdio.h>
#include <stdlib.h>

/* The PID given as the only argument, or -1 after saying on stderr why the reader cannot run. */
static int pid_argument_on_bus(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s PID\n", argv[0]);
        return -1;
    }
    if (atspi_init() < 0) {
        fprintf(stderr, "no AT-SPI\n");
        return -1;
    }
    return atoi(argv[1]);
}
