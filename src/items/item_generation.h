// Random items, the starting pack and the per-game disguises.
#pragma once

#include "core/records.h"

void init_player();
void init_item_tables();
int pick_one(const kind_info* table, int count);
entity* new_item();
// A heap of gold worth `amount`, not yet in any list.
entity* new_gold(int amount);
void init_weapon(entity* item, int kind);
void init_stick(entity* item);
// Non-weapons do no damage of their own when wielded or thrown.
void give_no_damage(item_view& view);
void check_percentages(const char* label, const kind_info* table, int count);
