#include "dungeon/level_builder.h"
#include "core/game_state.h"
void build_level() { game.player.creature.location = map_pos{10, 10}; }
void place_items() {}
void make_treasure_room() {}
void go_down() {}
void go_up() {}
