// Saving a game and restoring it.
#pragma once

// The "S" command; true when a file was written.
bool save_command();
// Saves what it can to save_file_path and ends the process with status 1.
// It may run inside a signal handler (signal_number > 0), so it uses only
// calls that are safe there.
[[noreturn]] void emergency_save(int signal_number);
// False when the game cannot be restored; otherwise it runs the game.
bool restore_game(const char* path);
