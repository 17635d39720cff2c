// Saving a game and restoring it.
#pragma once

// The "S" command; true when a file was written.
bool save_command();
// Saves what it can and ends the process with status 1.
[[noreturn]] void emergency_save(int signal_number);
// False when the game cannot be restored; otherwise it runs the game.
bool restore_game(const char* path);
