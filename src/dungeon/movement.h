// The player's steps and runs.
#pragma once

#include "core/records.h"

// Row change first.
void step_player(int dy, int dx);
void start_run(char direction);
// A random square next to the creature (static storage).
map_pos* random_step(entity* creature);
// False when the player fainted instead.
bool hasten_player(bool from_potion);
