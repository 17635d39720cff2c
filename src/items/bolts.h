// The bolts of lightning, fire and cold, from a stick or a dragon's breath.
#pragma once

#include "core/records.h"

// The most squares a bolt crosses; its bounces do not count.
constexpr int BOLT_REACH = 6;

// A bolt from `start` that is not the player's square is a monster's. A bounce
// turns `direction` round for the caller too, so the direction kept in the
// game (and in a save) is the one the bolt last flew.
void fire_bolt(map_pos start, map_pos& direction, const char* name);
