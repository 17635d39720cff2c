// The options: the options file, the GROLTOPTS string and the options screen.
#pragma once

void read_options_file();
void save_options_file();
void parse_options(const char* text);
void options_screen();
