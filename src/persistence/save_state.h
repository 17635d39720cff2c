// The body of the save file: the whole game state in its fixed order.
#pragma once

#include "persistence/save_bytes.h"

void write_state(save_writer& out, int screen_lines, int screen_cols);
// Reads the body into the game state; false when a failure state is set at
// its end.
bool read_state(save_reader& in);
