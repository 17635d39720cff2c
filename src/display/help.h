// Help, identifying a screen character, the redraw, and the full-screen window.
#pragma once

#include "display/screen.h"

// The "?" command: one key's help on the message line, or "*" for all of it.
void help_command();
// The "/" command: what a screen character stands for.
void identify_command();
// Ctrl-L: clears the terminal and paints everything again.
void redraw_command();
// Shows a window with a text at its top until the player presses space; the
// main screen is repainted in full afterwards.
void show_window(window_id w, const char* text);
