// A thrown item's flight across the map, its hit and where it comes down.
#pragma once

#include "core/records.h"

// Moves the item from the player's square, one square at a time, until a
// wall, door, rock or monster stops it.
void fly_missile(entity* item, int dy, int dx);
// Row first; the monster there takes the blow of a thrown weapon.
bool missile_hits_monster(int y, int x, entity* item);
// Lays a loose item down next to its location, or destroys it when no square
// will take it.
void land_item(entity* item, bool announce);
// A random free floor square (or passage square, when allowed) of the nine
// around the centre; false when there is none.
bool find_landing_spot(map_pos centre, map_pos* out, bool allow_passage);
