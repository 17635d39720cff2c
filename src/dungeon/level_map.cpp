// Placeholder bodies until the dungeon is built.
#include "dungeon/level_map.h"
room* room_at(map_pos) { return nullptr; }
char shown_at(int x, int y) { return game.monster_at[x][y] ? game.monster_at[x][y]->creature.shown_as : game.map_chars[x][y]; }
bool is_walkable(char ch) { return ch != ' ' && ch != '-' && ch != '|'; }
bool corner_clear(map_pos, map_pos) { return true; }
int random_room() { return 0; }
map_pos random_room_spot(const room& r) { return r.location; }
entity* item_at(int, int) { return nullptr; }
void show_all_passages() {}
