#include "items/item_generation.h"
#include "core/entity_list.h"
void init_player() {}
void init_item_tables() {}
int pick_one(const kind_info*, int) { return 0; }
entity* new_item() { return new_entity(); }
void init_weapon(entity*, int) {}
void init_stick(entity*) {}
void check_percentages(const char*, const kind_info*, int) {}
