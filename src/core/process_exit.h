// Every way out of the game ends here, so that a test can catch an ending
// instead of losing its process.
#pragma once

struct process_ending {
    int status;
};

// In tests, endings throw `process_ending` rather than exiting.
void catch_process_endings(bool on);

[[noreturn]] void end_process(int status);
// Shows `message` on a cleared screen, ends curses and exits with status 0.
[[noreturn]] void fatal_exit(const char* message);
