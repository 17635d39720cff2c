// Small builders shared by the item tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/text.h"
#include "dungeon/hand_map.h"
#include "dungeon/level_map.h"

// A loose item record, as the dungeon or a monster would hand it over.
inline entity* make_item(char item_class, int kind, int quantity = 1, uint16_t flags = 0) {
    entity* item = new_entity();
    item->item.item_class = item_class;
    item->item.kind = static_cast<int8_t>(kind);
    item->item.quantity = static_cast<int8_t>(quantity);
    item->item.flags = flags;
    copy_text(item->item.wield_damage, "0d0", sizeof item->item.wield_damage);
    copy_text(item->item.thrown_damage, "0d0", sizeof item->item.thrown_damage);
    return item;
}

// A lit room of floor from (2,2) to (20,10) with walls around it, the
// player standing at (10,5) inside it.
inline void build_test_room() {
    room& r = game.room_table[0];
    r.location = map_pos{1, 1};
    r.size = map_pos{21, 11};
    for (int x = 1; x <= 21; ++x)
        for (int y = 1; y <= 11; ++y)
            game.map_chars[x][y] = (x == 1 || x == 21) ? '|' : (y == 1 || y == 11) ? '-' : '.';
    game.player.creature.location = map_pos{10, 5};
    game.player.creature.room_ref = &r;
}

// A passage along the whole of a map row, from edge to edge, with no rock at
// either end: only a broken map has one, and flights must stop at its edge.
inline void lay_edge_to_edge_passage(int y) {
    for (int x = 0; x < MAP_COLS; ++x) {
        game.map_chars[x][y] = '#';
        game.map_flags[x][y] = PLACE_CORRIDOR | PLACE_KNOWN;
    }
}

// A lit room (columns 2 to 11, rows 2 to 4) with its door at column 11,
// row 3, and a passage from the door to column 16 that ends in rock.
inline void lay_room_and_passage() {
    lay_out_map({"", "", "  ----------", "  |........+#####", "  ----------"}, {{2, 2, 10, 3}});
}

// Puts an item on the floor of the level, as level creation does.
inline entity* lay_item(entity* item, int x, int y) {
    item->item.location = map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)};
    list_attach(game.level_items, item);
    game.map_chars[x][y] = item->item.item_class;
    return item;
}

inline int pack_size() {
    int n = 0;
    for (entity* e = game.player.creature.carried; e != nullptr; e = e->next) ++n;
    return n;
}

inline entity* pack_item(int index) {
    entity* e = game.player.creature.carried;
    while (e != nullptr && index-- > 0) e = e->next;
    return e;
}

inline std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The game's generator stepped by hand, for predicting draws independently.
struct draw_predictor {
    uint32_t state;
    explicit draw_predictor(int32_t seed) : state(static_cast<uint32_t>(seed)) {}
    int next(int n) {
        state = state * 11109u + 13849u;
        return static_cast<int>(state >> 16) % n;
    }
};
