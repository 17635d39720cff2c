#include "dungeon/traps.h"
const char* trap_description(int) { return nullptr; }
int spring_trap(map_pos) { return 0; }
void search_around() {}
