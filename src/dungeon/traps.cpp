// Placeholders until trap effects and searching are built; the kinds are real.
#include "dungeon/traps.h"

#include "dungeon/level_map.h"

const char* trap_description(int) { return nullptr; }
int spring_trap(map_pos spot) { return map_flag(spot) & PLACE_TRAP_KIND; }
void search_around() {}
