// Small hand-built levels for the dungeon tests: a picture of the map, the
// rooms on it, and the player, monsters and items put straight into `game`.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "dungeon/level_map.h"
#include "dungeon/passages.h"

struct hand_room {
    int x, y, width, height;
    bool dark = false;
};

// Row i of the picture is screen row i. "#" squares become passage squares;
// every "+" on a room's wall becomes one of its doors; the passages are then
// numbered as a built level's are. Rooms not listed are missing.
inline void lay_out_map(const std::vector<std::string>& picture, std::initializer_list<hand_room> rooms) {
    for (auto& column : game.map_chars) column.fill(' ');
    for (auto& column : game.map_flags) column.fill(PLACE_KNOWN);
    for (auto& column : game.monster_at) column.fill(nullptr);
    for (int y = 0; y < static_cast<int>(picture.size()); ++y)
        for (int x = 0; x < static_cast<int>(picture[y].size()); ++x) {
            char ch = picture[y][x];
            game.map_chars[x][y] = ch;
            if (ch == '#') game.map_flags[x][y] |= PLACE_CORRIDOR;
        }
    for (room& r : game.room_table) r = room{{0, 0}, {-80, -24}, {}, 0, RM_ABSENT, 0, {}};
    int index = 0;
    for (const hand_room& h : rooms) {
        room& r = game.room_table[index++];
        r.flags = h.dark ? RM_DARK : 0;
        r.location = map_pos{static_cast<int8_t>(h.x), static_cast<int8_t>(h.y)};
        r.size = map_pos{static_cast<int8_t>(h.width), static_cast<int8_t>(h.height)};
        for (int y = h.y; y < h.y + h.height; ++y)
            for (int x = h.x; x < h.x + h.width; ++x) {
                bool wall = y == h.y || y == h.y + h.height - 1 || x == h.x || x == h.x + h.width - 1;
                if (wall && game.map_chars[x][y] == '+') r.exits[r.exit_count++] = map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)};
            }
    }
    number_passages();
}

inline void place_player_at(int x, int y) {
    map_pos spot{static_cast<int8_t>(x), static_cast<int8_t>(y)};
    game.player.creature.location = spot;
    game.player.creature.room_ref = room_at(spot);
    game.previous_pos = spot;
    game.previous_room = game.player.creature.room_ref;
}

inline entity* put_monster(int x, int y, char letter) {
    map_pos spot{static_cast<int8_t>(x), static_cast<int8_t>(y)};
    entity* monster = new_entity();
    monster->creature.location = spot;
    monster->creature.letter = letter;
    monster->creature.shown_as = letter;
    monster->creature.under_char = ' ';
    monster->creature.room_ref = room_at(spot);
    monster->creature.stats.hit_points = 10;
    list_attach(game.level_monsters, monster);
    monster_on(spot) = monster;
    return monster;
}

inline entity* put_item(int x, int y, char item_class) {
    entity* item = new_entity();
    item->item.item_class = item_class;
    item->item.location = map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)};
    item->item.quantity = 1;
    list_attach(game.level_items, item);
    game.map_chars[x][y] = item_class;
    return item;
}
