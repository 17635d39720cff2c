#include "platform/signals.h"

#include <csignal>

namespace {
interrupt_mode mode_now = interrupt_mode::ends_program;
}

// The playing handlers are attached by start-up; only the plain actions are
// set here.
void set_interrupt_mode(interrupt_mode mode) {
    mode_now = mode;
    if (mode == interrupt_mode::ignored) std::signal(SIGINT, SIG_IGN);
    if (mode == interrupt_mode::ends_program) std::signal(SIGINT, SIG_DFL);
}

interrupt_mode current_interrupt_mode() { return mode_now; }
