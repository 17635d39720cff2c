// Making a whole level, and the stairs between levels.
#pragma once

void build_level();
void place_items();
void make_treasure_room();
void go_down();
void go_up();
