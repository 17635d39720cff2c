// The map's colours: drawing only. The characters on the screen, what the
// game reads back and what a save file holds are the same with or without.
#pragma once

// Turns colours on once curses runs, unless the terminal has none, NO_COLOR
// is set (to anything) or GROLT_COLOR is "0".
void start_colours();
// Turns them off again (a new terminal in a test).
void stop_colours();
bool colours_on();

// The attributes a character of the map is drawn with on a row of the main
// window, as curses attribute bits; 0 outside the map or with colours off.
unsigned long map_colour(int row, char ch);
// The bits map_colour may add, which nothing reads back as part of a cell.
unsigned long scheme_bits();
