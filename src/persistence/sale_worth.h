// What the winner's loot fetches when it is sold.
#pragma once

#include <cstdint>

#include "core/records.h"

// The worth of a pack item in the sale, never below 0. Pricing an item
// makes it known, so the sale shows every item under its true name.
int32_t sale_worth(entity* item);
