// The game's signals. Handlers only record what came, make plain system
// calls and _exit: the quit question and every screen update happen in the
// main flow, at the next key read or turn.
#pragma once

#include <cstdint>

#include "platform/input_points.h"

enum class interrupt_mode : uint8_t {
    quit_dialogue,  // while playing: the quit question
    quiet_exit,     // while an ending is on the screen: leave at once, status 0
    ignored,        // while a file is being written
    ends_program,   // the default action, with the terminal's modes put back
};

// What the interrupt does from now on. The quiet exit and the end of the
// program mean an ending is on its way: a termination signal then no longer
// saves the game.
void set_interrupt_mode(interrupt_mode mode);
interrupt_mode current_interrupt_mode();

// What start-up hands the signal layer, so that it never calls up into the
// game. `quit_dialogue` and `quiet_exit` run in the main flow; `emergency_save`
// and `restore_terminal` run inside a handler and must be safe there.
struct signal_actions {
    void (*quit_dialogue)(int signal_number);
    void (*quiet_exit)(int signal_number);
    void (*emergency_save)(int signal_number);
    void (*restore_terminal)();
};

// Before the game is set up: a crash ends the process at once with the
// signal's number as its status, after `restore_terminal` (safe in a
// handler) has put the terminal's modes back; a hang-up or termination ends
// it with status 1 the same way; Ctrl-\ and the file-size limit's signal
// are ignored from here on (a write past that limit fails instead). The
// interrupt keeps its default action until a mode is set.
void end_on_fatal_signals(void (*restore_terminal)());
// The playing stage: the interrupt is recorded for the main flow; a hang-up,
// termination or crash saves the game once (a second signal during that
// save or during an ending ends the process at once).
void attach_game_signals(const signal_actions& actions);

// Whether an interrupt has come that the main flow has not acted on.
bool interrupt_pending();
// Drops an interrupt not yet acted on (one that came before a playback).
void forget_pending_interrupt();
// Acts on a pending interrupt as the mode says; called at safe points of the
// main flow. An interrupt that comes while the quit question is already up
// is dropped. A recording notes each check; a playback decides it.
void act_on_pending_interrupt(interrupt_place where = interrupt_place::between_turns);

// Window-size changes are recorded instead of left to the curses library,
// which would cut the screen the game reads back.
void record_window_size_changes();
// True once after each change of the window's size.
bool take_window_size_change();

// The same for the keyboard's suspend key (Ctrl-Z), when the shell offers
// job control: the game stops itself in the main flow once the screen is put
// away (stop_until_continued).
void record_suspend_requests();
// True once after each press of the suspend key.
bool take_suspend_request();
// Stops the process as the suspend key would have, until it is continued.
void stop_until_continued();
// For a game whose terminal is a host's: the suspend key and the terminal's
// stops for background reads and writes are ignored from here on, so the
// game is never stopped (and the suspend key is never recorded).
void ignore_stop_signals();

// From now on the process is ending: a termination or crash signal puts the
// terminal back and ends at once instead of saving a finished game.
void mark_process_ending();
// A death, quit or win has begun: the game is over and is never saved. The
// first hang-up or termination from here puts the terminal back and is only
// recorded, so that the ending enters its result before the process ends
// (with status 1); a second one ends the process at once. A playback enters
// no result, so there the first one ends it at once.
void begin_ending();
// A game started again in the same process (the tests do) begins with no
// ending under way and nothing cut short.
void forget_process_ending();
// Whether a hang-up or termination came during the ending, or its terminal
// stopped answering: nothing may then wait for the terminal.
bool ending_cut_short();
// The terminal has stopped answering: during a death, quit or win this cuts
// the ending short as a hang-up would (a hang-up still to come is then the
// first signal, not a second), and gives true; otherwise false, and the
// caller saves the game.
bool cut_ending_short_for_lost_terminal();
