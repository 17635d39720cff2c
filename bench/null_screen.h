// A curses screen that draws to nowhere, for the benchmarks.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "display/screen.h"

// A new level may show messages whose "--More--" waits for a space: a
// helper thread keeps the keyboard pipe full of them.
struct null_screen {
    null_screen() {
        int fds[2];
        if (pipe(fds) != 0) std::perror("pipe");
        std::thread([fd = fds[1]] {
            char spaces[256];
            for (char& c : spaces) c = ' ';
            while (write(fd, spaces, sizeof spaces) > 0) {
            }
        }).detach();
        input = fdopen(fds[0], "r");
        output = std::fopen("/dev/null", "w");
        start_curses_on("xterm", output, input);
        set_screen_size(24, 80);
    }
    std::FILE* output;
    std::FILE* input;
};
