#include "core/process_exit.h"

#include <cstdio>
#include <cstdlib>

#include "display/screen.h"
#include "platform/signals.h"

namespace {
bool endings_caught = false;
}

void catch_process_endings(bool on) { endings_caught = on; }

void end_process(int status) {
    std::fflush(stdout);
    if (endings_caught) throw process_ending{status};
    mark_process_ending();
    std::exit(status);
}

void fatal_exit(const char* message) {
    // Start-up may fail before curses runs; the message then goes to the
    // standard output.
    if (!curses_active()) {
        std::printf("%s", message);
        end_process(0);
    }
    clear_window();
    put_text(screen_lines() - 2, 0, message);
    refresh_window();
    end_curses();
    end_process(0);
}
