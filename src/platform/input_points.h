// The points where something from outside decides the game: each key read,
// each check for an interrupt, a pause for a terminal too small, the answer
// to a busy score file, a shell's return, the clock. A recorder listens at
// every point; a playback supplies what the points take instead of the
// terminal, the signals and the clock.
#pragma once

#include <cstdint>
#include <ctime>

enum class input_point : uint8_t {
    key,               // value: the key read (7 bits)
    interrupt_check,   // value: an interrupt_place
    interrupt,         // value: an interrupt_place; one was pending there
    pause,             // the game waited for the terminal to grow
    busy_answer,       // value: 1 when the player chose to wait
    shell_return,      // the shell escape's shell has ended
    file_found,        // value: 1 when the save command found its file there
    save_written,      // value: 0 when the save was written, else the errno
    options_written,   // value: an options_outcome
    password_checked,  // value: 1 when the wizard's password was right
    secret_typing,     // value: 1 as a password's keys begin, 0 as they end
    name_checked,      // value: the hosted mode's name_verdict on a typed file name
    clock,             // the supplier gives the time in seconds
};

enum options_outcome : int { OPTIONS_UNOPENED, OPTIONS_WRITTEN, OPTIONS_FAILED };

// Where an interrupt check is made: every check while a key is awaited is
// the same point, since nothing of the game changes between them.
enum class interrupt_place : uint8_t { between_turns, key_read };

// Each input, as it is taken, goes to the listener (none by default).
void listen_to_input(void (*listener)(input_point point, int value));
void note_input(input_point point, int value);
using input_listener = void (*)(input_point point, int value);
input_listener current_input_listener();

// A supplier answers the points in place of the outside world: for a key,
// the key (`value` is the window awaiting it); for an interrupt check,
// nonzero when one acts there; for the other points, whatever they take.
// Null gives the points back to the outside world.
void supply_input(int64_t (*supplier)(input_point point, int value));
bool input_supplied();
int64_t supplied_input(input_point point, int value);

// What the outside world decided at `point`: `live_value` in a game, the
// recorded outcome in a playback.
int outside_outcome(input_point point, int live_value);

// The time of day the game goes by: the system's, or the supplied one.
std::time_t game_clock_now();
