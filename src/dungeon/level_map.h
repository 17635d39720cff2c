// The level: three square maps (what each square is, its flags, the monster
// on it) plus the room and passage records, and the lookups every other
// part of the game goes through.
#pragma once

#include <cstdint>

#include "core/game_state.h"

constexpr int MAX_TRAPS = 10;

// Place flags of `map_flags`. The low bits are shared: a trap kind on room
// floor, a passage number on passage and door squares.
constexpr uint8_t PLACE_TRAP_KIND = 0x07;
constexpr uint8_t PLACE_PASSAGE_NO = 0x0f;
constexpr uint8_t PLACE_KNOWN = 0x10;
constexpr uint8_t PLACE_DROPPED = 0x20;
constexpr uint8_t PLACE_MAPPED = 0x40;
constexpr uint8_t PLACE_CORRIDOR = 0x80;

inline char& map_char(map_pos p) { return game.map_chars[p.x][p.y]; }
inline uint8_t& map_flag(map_pos p) { return game.map_flags[p.x][p.y]; }
inline entity*& monster_on(map_pos p) { return game.monster_at[p.x][p.y]; }

// The position `dx`, `dy` away; it may lie off the map.
inline map_pos offset(map_pos p, int dx, int dy) {
    return map_pos{static_cast<int8_t>(p.x + dx), static_cast<int8_t>(p.y + dy)};
}
inline map_pos offset(map_pos p, map_pos step) { return offset(p, step.x, step.y); }

// Whether a position lies within the 80 by 32 storage of the maps.
bool on_map(map_pos p);
room* room_at(map_pos p);
// The square of the straight-line distance.
int distance_squared(map_pos a, map_pos b);
// The same square or one of the eight around it.
bool next_to(map_pos a, map_pos b);
// What a square of this place shows once its item is gone: passage or floor.
char bare_floor(const room* place);
// A monster's look if one stands there, else the map character.
char shown_at(int x, int y);
bool is_walkable(char ch);
bool corner_clear(map_pos from, map_pos to);
int random_room();
map_pos random_room_spot(const room& r);
// A random interior square of a random room that is not missing.
map_pos random_floor_spot();
// Row first.
entity* item_at(int row, int col);
void show_all_passages();
