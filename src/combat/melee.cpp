#include "combat/melee.h"
bool roll_attack(entity*, entity*, entity*, bool) { return false; }
bool player_attacks(map_pos, char, entity*, bool) { return false; }
int monster_attacks(entity*) { return 0; }
void monster_killed(entity*, bool) {}
bool to_hit_roll(int, int, int) { return false; }
bool monster_save(int, entity*) { return false; }
bool player_save(int) { return false; }
const char* combatant_name(const char*, bool) { return "you"; }
void report_hit(const char*, const char*) {}
void report_miss(const char*, const char*) {}
void report_missile_hit(entity*, const char*) {}
void report_missile_miss(entity*, const char*) {}
