// Choosing, making and removing monsters.
#pragma once

#include "core/records.h"

// From `wanderer_letters` when `wanderers` is set, else `monster_letters`.
char random_monster_kind(bool wanderers);
// Fills a fresh record as a monster of `letter` and puts it at `spot`.
void make_monster(entity* monster, char letter, map_pos spot);
void give_monster_item(entity* monster);
void spawn_wanderer();
void wipe_out_kind();
void remove_monster_from_level(map_pos spot, entity* monster, bool killed);
