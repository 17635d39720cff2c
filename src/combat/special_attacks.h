// What some monster kinds do beyond damage when they hit the player.
#pragma once

#include "core/records.h"

// 0, or -1 when the monster left the level in the act.
int special_hit(entity* monster);
// A floating eye's or a violet fungus's miss.
void special_miss(entity* monster);
bool is_magic_item(entity* item);
