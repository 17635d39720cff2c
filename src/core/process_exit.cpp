#include "core/process_exit.h"

#include <cstdio>
#include <cstdlib>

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
