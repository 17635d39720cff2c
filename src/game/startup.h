// The program's entry and its ways out.
#pragma once

#include <cstdint>

// Runs start-up from the command line; never returns.
[[noreturn]] void start_game(int argc, char** argv);
// Points the hooks through which low code calls up at the routines above it.
void connect_hooks();
// The play loop; never returns. A restored game first finishes the turn it
// was saved in.
[[noreturn]] void play_game(bool resumed = false);
// Sets the terminal up for a game just read from a file and plays it.
[[noreturn]] void resume_restored_game();
// The quit dialogue: -1 from "Q", 0 from the key reader, else a signal.
void quit_game(int signal_number);
// The interrupt handler while an ending is on the screen.
[[noreturn]] void quiet_exit(int signal_number);
// The four standing timers of a new game.
void start_standing_timers();
// Caps the screen, attaches the game's signal handlers and sets the input modes.
void set_up_terminal();
// A hosted game restores only a file of the player's folder: another ends
// the program with the reason and status 1.
void refuse_restore_outside_folder(const char* path);
// Takes the user's folder from the platform and puts the save file in it.
void settle_home_folder();
// The SEED variable's number: leading blanks and a sign allowed, 0 when no
// digits follow.
int32_t parse_seed(const char* text);
// The user's name as the player's: its first 50 characters, printable only.
void keep_printable_name(const char* source);
