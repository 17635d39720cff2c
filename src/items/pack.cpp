#include "items/pack.h"
void add_to_pack(entity*, bool) {}
void pick_up(char) {}
void collect_gold(int) {}
void drop_command() {}
bool release_check(entity*) { return true; }
bool in_use_check(entity*) { return false; }
entity* get_item(const char*, int) { return nullptr; }
bool show_inventory(entity*, int) { return false; }
void inventory_command() {}
void item_inventory_command() {}
char pack_letter(entity*) { return 'a'; }
