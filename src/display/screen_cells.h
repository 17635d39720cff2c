// The main window's cells as the save file holds them: each character with
// its display attributes, read from and written to the window's memory only.
#pragma once

#include <cstdint>

// The cell at a square; the cursor stays where it was. Reads memory only, so
// it is safe inside a signal handler.
int32_t screen_cell(int row, int col);
// Puts a saved cell back; a control character becomes a blank, so that no
// saved cell can move the cursor or spread over its neighbours.
void put_screen_cell(int row, int col, int32_t cell);
// The main window's own size (the terminal's, not the capped playing area).
int main_window_lines();
int main_window_cols();
