#include "dungeon/passages.h"
void make_passages() {}
void join_rooms(int, int) {}
void place_door(room&, map_pos) {}
void number_passages() {}
void flood_passage(map_pos) {}
