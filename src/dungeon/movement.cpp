#include "dungeon/movement.h"
void step_player(int, int) {}
void start_run(char) {}
map_pos* random_step(entity* creature) { return &creature->creature.location; }
bool hasten_player(bool) { return true; }
