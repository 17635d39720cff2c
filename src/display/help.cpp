#include "display/help.h"
void help_command() {}
void identify_command() {}
void redraw_command() { redraw_whole_screen(); }
void show_window(window_id, const char*) {}
