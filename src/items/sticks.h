// Wands and staffs, and the bolts they fire.
#pragma once

#include "core/records.h"

void zap_command();
void fire_bolt(map_pos start, map_pos direction, const char* name);
void drain_life();
