// Wands and staffs, and the bolts they fire.
#pragma once

#include "core/records.h"
#include "items/bolts.h"

// The most monsters one drain of life reaches.
constexpr int MAX_DRAIN_TARGETS = 39;

// Zaps in `dir_delta`, which the direction prompt has just set.
void zap_command();
void drain_life();
