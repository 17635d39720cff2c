// The nine rooms of a level on their three-by-three grid.
#pragma once

#include "core/records.h"

void make_rooms();
void carve_room(const room& r);
