// Placeholder options until the options file and screen are built.
#include "persistence/options.h"

void read_options_file() {}
void save_options_file() {}
void parse_options(const char*) {}
void options_screen() {}
