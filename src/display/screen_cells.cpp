/*
 * Copies single cells, character and attribute bits together, between the curses main window and
 * 32-bit integers. Nothing here refreshes, so a cell put back reaches the terminal only at a later
 * refresh.
 */
#include "display/screen_cells.h"

#include <curses.h>

int32_t screen_cell(int row, int col) {
    int y = getcury(stdscr);
    int x = getcurx(stdscr);
    chtype cell = mvwinch(stdscr, row, col);
    wmove(stdscr, y, x);
    return static_cast<int32_t>(cell);
}

void put_screen_cell(int row, int col, int32_t cell) {
    chtype value = static_cast<chtype>(cell);
    chtype ch = value & A_CHARTEXT;
    // Only the character bits change: a tab in standout becomes a standout blank.
    if (ch < ' ' || ch == 0x7f) value = (value & ~A_CHARTEXT) | ' ';
    // Adding the window's bottom right cell would scroll; inserting puts it
    // in place as well.
    if (row == getmaxy(stdscr) - 1 && col == getmaxx(stdscr) - 1)
        mvwinsch(stdscr, row, col, value);
    else
        mvwaddch(stdscr, row, col, value);
}

int main_window_lines() { return stdscr != nullptr ? getmaxy(stdscr) : 0; }
int main_window_cols() { return stdscr != nullptr ? getmaxx(stdscr) : 0; }
