#include "dungeon/rooms.h"
void make_rooms() {}
void carve_room(const room&) {}
