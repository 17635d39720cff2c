// How awake monsters move towards what they want.
#pragma once

#include "core/records.h"

// The monster-movement daemon.
void move_monsters(int unused);
// 0, or -1 when the monster left the level during its attack.
int move_monster(entity* monster);
bool pick_chase_step(entity* monster, map_pos* target);
map_pos* choose_target(entity* monster);
void runto(map_pos spot);
// Row first.
entity* wake_monster(int row, int col);
void rouse_all_monsters();
// Monsters heading for a position about to be freed (an item's, a monster's)
// head for the player instead.
void retarget_monsters(const map_pos* old_target);
int sign_of(int n);
