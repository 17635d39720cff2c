// Help, identifying a screen character, the redraw, and the full-screen window.
#pragma once

#include <span>

#include "display/screen.h"

struct help_entry {
    int key;
    const char* text;
};

// The rows of the help table, without the row that ends it.
std::span<const help_entry> help_rows();

// The "?" command: one key's help on the message line, or "*" for all of it.
void help_command();
// The "/" command: what a screen character stands for.
void identify_command();
// Ctrl-L: clears the terminal and paints everything again.
void redraw_command();
// Shows a window with a text at its top until the player presses space; the
// main screen is repainted in full afterwards.
void show_window(window_id w, const char* text);
