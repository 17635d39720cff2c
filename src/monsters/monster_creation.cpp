#include "monsters/monster_creation.h"
char random_monster_kind(bool) { return 'K'; }
void make_monster(entity*, char, map_pos) {}
void give_monster_item(entity*) {}
void spawn_wanderer() {}
void wipe_out_kind() {}
void remove_monster_from_level(map_pos, entity*, bool) {}
