// The nine rooms of a level on their three-by-three grid.
#pragma once

#include "core/records.h"

// One cell of the grid: a third of the screen each way.
map_pos cell_size();
// Top-left square of grid cell 0..8 (the columns start one in).
map_pos cell_origin(int cell);

void make_rooms();
void carve_room(const room& r);
