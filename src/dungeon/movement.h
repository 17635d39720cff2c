// The player's steps and runs.
#pragma once

#include "core/records.h"

// The step (dx, dy) of a direction letter h j k l y u b n, either case;
// false for any other key.
bool direction_step(int key, map_pos& step);

// Row change first.
void step_player(int dy, int dx);
void start_run(char direction);
// Shows the screen at a passage turning met for the first time, even with
// "jump" on.
void mark_run_turn();
// A random square next to the creature (static storage).
map_pos* random_step(entity* creature);
// False when the player fainted instead.
bool hasten_player(bool from_potion);
// Moves the player to a random free square of a random room; returns the
// room's index.
int teleport();
