#include "display/screen_cells.h"

#include <curses.h>

#include "display/colours.h"

int32_t screen_cell(int row, int col) {
    int y = getcury(stdscr);
    int x = getcurx(stdscr);
    chtype cell = mvwinch(stdscr, row, col);
    wmove(stdscr, y, x);
    // The map's colours are drawing only: a cell is saved as without them.
    return static_cast<int32_t>(cell & ~static_cast<chtype>(scheme_bits()));
}

void put_screen_cell(int row, int col, int32_t cell) {
    chtype value = static_cast<chtype>(cell) & ~static_cast<chtype>(scheme_bits());
    chtype ch = value & A_CHARTEXT;
    if (ch < ' ' || ch == 0x7f) value = (value & ~A_CHARTEXT) | ' ';
    // A cell in standout (a monster sensed from afar) stays without colour.
    if ((value & A_ATTRIBUTES) == 0) value |= static_cast<chtype>(map_colour(row, static_cast<char>(value)));
    // Adding the window's bottom right cell would scroll; inserting puts it
    // in place as well.
    if (row == getmaxy(stdscr) - 1 && col == getmaxx(stdscr) - 1)
        mvwinsch(stdscr, row, col, value);
    else
        mvwaddch(stdscr, row, col, value);
}

int main_window_lines() { return stdscr != nullptr ? getmaxy(stdscr) : 0; }
int main_window_cols() { return stdscr != nullptr ? getmaxx(stdscr) : 0; }
