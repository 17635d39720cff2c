// Help, identifying a screen character, and the full-screen window.
#pragma once

#include "display/screen.h"

void help_command();
void identify_command();
void redraw_command();
void show_window(window_id w, const char* text);
