// The program's entry and its ways out.
#pragma once

#include <cstdint>

constexpr int SAVE_PATH_SIZE = 272;
constexpr int OPTIONS_PATH_SIZE = 256;

// The save file (the "file" option) and the options file.
extern char save_file_path[SAVE_PATH_SIZE];
extern char options_file_path[OPTIONS_PATH_SIZE];

// Runs start-up from the command line; never returns.
[[noreturn]] void start_game(int argc, char** argv);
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
// Takes the user's folder from the platform and puts the save file in it.
void settle_home_folder();
// The user's folder, ending in a separator (the "~" of text prompts).
const char* home_folder_path();
void set_home_folder(const char* folder);
// The SEED variable's number: leading blanks and a sign allowed, 0 when no
// digits follow.
int32_t parse_seed(const char* text);
// The user's name as the player's: its first 50 characters, printable only.
void keep_printable_name(const char* source);
// The save path is the folder followed by the save file's name.
void set_save_file_path(const char* folder);
