/*
 * Routes outside inputs through two function pointers: a listener hears what is noted, and a
 * supplier, while set, answers in place of the live value or the system clock.
 */
#include "platform/input_points.h"

namespace {
void (*listener_now)(input_point, int) = nullptr;
int64_t (*supplier_now)(input_point, int) = nullptr;
}  // namespace

void listen_to_input(void (*listener)(input_point point, int value)) { listener_now = listener; }

input_listener current_input_listener() { return listener_now; }

void note_input(input_point point, int value) {
    if (listener_now != nullptr) listener_now(point, value);
}

void supply_input(int64_t (*supplier)(input_point point, int value)) { supplier_now = supplier; }
bool input_supplied() { return supplier_now != nullptr; }
// Call only while input_supplied() is true: the pointer is used without a null check.
int64_t supplied_input(input_point point, int value) { return supplier_now(point, value); }

int outside_outcome(input_point point, int live_value) {
    // A supplied outcome returns before the listener is told.
    if (supplier_now != nullptr) return static_cast<int>(supplier_now(point, live_value));
    note_input(point, live_value);
    return live_value;
}

std::time_t game_clock_now() {
    if (supplier_now != nullptr) return static_cast<std::time_t>(supplier_now(input_point::clock, 0));
    return std::time(nullptr);
}
