/*
 * Lays out a level's rooms cell by cell and draws the real ones into the map. make_rooms clears
 * the room table, marks some rooms missing, then gives each cell either a single meeting square or
 * a real room. A real room is sized first, because its gold, walls and monster all need its place.
 * Gold is chosen before the walls and floor are drawn, and the monster comes last, when there is
 * floor to find.
 */
#include "dungeon/rooms.h"

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/random.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "items/item_generation.h"
#include "monsters/monster_creation.h"

namespace {

// A missing room is one square where passages meet; its negative size keeps
// room_at from ever finding it.
void place_missing_room(room& r, map_pos cell, map_pos origin) {
    int x, y;
    do {
        x = origin.x + 1 + rnd(cell.x - 2);
        y = origin.y + 1 + rnd(cell.y - 2);
    } while (y <= 0 || y >= screen_lines() - 1);
    r.location = map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)};
    r.size = map_pos{static_cast<int8_t>(-screen_cols()), static_cast<int8_t>(-screen_lines())};
}

// On an 80 by 24 screen a cell is 26 by 8. A width of 10 then lets x start up to 15 columns past
// the origin, so the right wall reaches column 24 of the cell at most and the last one, 25, stays
// free between neighbours.
void size_room(room& r, map_pos cell, map_pos origin) {
    int width, height, x, y;
    do {
        width = rnd(cell.x - 4) + 4;
        height = rnd(cell.y - 4) + 4;
        x = origin.x + rnd(cell.x - width);
        y = origin.y + rnd(cell.y - height);
    } while (y == 0);
    r.location = map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)};
    r.size = map_pos{static_cast<int8_t>(width), static_cast<int8_t>(height)};
}

void place_room_gold(room& r) {
    int amount = rnd(50 + 10 * game.depth) + 2;
    entity* gold = new_gold(amount);
    r.gold_value = amount;
    r.gold_pos = random_room_spot(r);
    gold->item.location = r.gold_pos;
    list_append(game.level_items, gold);
}

void place_first_monster(const room& r) {
    entity* monster = new_entity();
    map_pos spot;
    do {
        spot = random_room_spot(r);
    } while (shown_at(spot.x, spot.y) != '.');
    make_monster(monster, random_monster_kind(false), spot);
    give_monster_item(monster);
}

void make_real_room(room& r, map_pos cell, map_pos origin) {
    // At depth 1 no room can be dark; at depth 4 three draws in ten make it so.
    if (rnd(10) < game.depth - 1) r.flags |= RM_DARK;
    size_room(r, cell, origin);
    // Carrying the amulet back up, the player finds no new gold.
    if (rnd(2) == 0 && (!game.has_amulet || game.depth >= game.max_depth)) place_room_gold(r);
    carve_room(r);
    if (rnd(100) < (r.gold_value > 0 ? 80 : 25)) place_first_monster(r);
}

}  // namespace

map_pos cell_size() {
    return map_pos{static_cast<int8_t>(screen_cols() / 3), static_cast<int8_t>(screen_lines() / 3)};
}

map_pos cell_origin(int cell) {
    map_pos size = cell_size();
    // On an 80 by 24 screen cell 5 is column 2, row 1, so its origin is x 53, y 8.
    return map_pos{static_cast<int8_t>((cell % 3) * size.x + 1), static_cast<int8_t>((cell / 3) * size.y)};
}

void make_rooms() {
    for (room& r : game.room_table) {
        r.flags = 0;
        r.exit_count = 0;
        r.gold_value = 0;
    }
    int missing = rnd(4);
    // If random_room gives the same room twice, the flag is simply set again and fewer rooms are
    // missing.
    for (int i = 0; i < missing; ++i) game.room_table[random_room()].flags |= RM_ABSENT;

    map_pos cell = cell_size();
    for (int i = 0; i < MAX_ROOMS; ++i) {
        room& r = game.room_table[i];
        if (r.flags & RM_ABSENT)
            place_missing_room(r, cell, cell_origin(i));
        else
            make_real_room(r, cell, cell_origin(i));
    }
}

void carve_room(const room& r) {
    int left = r.location.x, top = r.location.y;
    int right = left + r.size.x - 1, bottom = top + r.size.y - 1;
    for (int y = top + 1; y < bottom; ++y) {
        game.map_chars[left][y] = '|';
        game.map_chars[right][y] = '|';
    }
    for (int x = left; x <= right; ++x) {
        game.map_chars[x][top] = '-';
        game.map_chars[x][bottom] = '-';
    }
    // The floor stops one square inside the walls on each side, and the gold must follow it or be
    // painted over.
    for (int x = left + 1; x < right; ++x)
        for (int y = top + 1; y < bottom; ++y) game.map_chars[x][y] = '.';
    if (r.gold_value != 0) map_char(r.gold_pos) = GOLD;
}
