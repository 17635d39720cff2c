// What some monster kinds do beyond damage when they hit the player.
#pragma once

#include "core/records.h"

// The effect of a hit by a monster that is not cancelled. 0, or -1 when the
// monster left the level in the act.
int special_hit(entity* monster);
// What a nymph may steal and magic detection finds.
bool is_magic_item(entity* item);
