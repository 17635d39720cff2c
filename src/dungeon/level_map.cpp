/*
 * Answers questions about squares of the current level: which room or passage holds one, what
 * shows on it, whether it can be walked on and which item lies there. The lookups read the shared
 * maps and tables in `game`, and the random pickers build on one another, from a room to a spot
 * inside it.
 */
#include "dungeon/level_map.h"

#include <cctype>
#include <cstdio>

#include "core/random.h"
#include "display/message_line.h"
#include "display/screen.h"

namespace {

bool inside(const room& r, map_pos p) {
    return r.location.x <= p.x && p.x < r.location.x + r.size.x && r.location.y <= p.y &&
           p.y < r.location.y + r.size.y;
}

}  // namespace

bool on_map(map_pos p) { return p.x >= 0 && p.x < MAP_COLS && p.y >= 0 && p.y < MAP_ROWS; }

int distance_squared(map_pos a, map_pos b) {
    int dx = a.x - b.x;
    int dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool next_to(map_pos a, map_pos b) { return distance_squared(a, b) < 3; }

// Rooms are searched first, so a door in a room's wall gives the room, while a corridor square
// gives the passage record numbered in its low flag bits. Anything else draws a message and gives
// null.
room* room_at(map_pos p) {
    for (room& r : game.room_table)
        if (inside(r, p)) return &r;
    if (on_map(p)) {
        uint8_t flags = map_flag(p);
        if (flags & PLACE_CORRIDOR) return &game.passage_table[flags & PLACE_PASSAGE_NO];
    }
    show_message("in some bizarre place (%d, %d)", p.y, p.x);
    return nullptr;
}

char bare_floor(const room* place) { return place != nullptr && (place->flags & RM_ABSENT) ? '#' : '.'; }

char shown_at(int x, int y) {
    entity* monster = game.monster_at[x][y];
    return monster != nullptr ? monster->creature.shown_as : game.map_chars[x][y];
}

bool is_walkable(char ch) {
    if (ch == ' ' || ch == '-' || ch == '|') return false;
    return !std::isalpha(static_cast<unsigned char>(ch));
}

// A diagonal step from (3, 5) to (4, 6) needs both (3, 6) and (4, 5) walkable. The map characters
// are read, not the monsters, so a monster on a corner does not block.
bool corner_clear(map_pos from, map_pos to) {
    if (from.x == to.x || from.y == to.y) return true;
    return is_walkable(game.map_chars[from.x][to.y]) && is_walkable(game.map_chars[to.x][from.y]);
}

int random_room() {
    int index;
    do {
        // The loop needs at least one room without RM_ABSENT; make_rooms marks three at most.
        index = rnd(MAX_ROOMS);
    } while (game.room_table[index].flags & RM_ABSENT);
    return index;
}

map_pos random_room_spot(const room& r) {
    map_pos spot;
    // A width of 4 gives rnd(2), so x is location.x + 1 or + 2, between the walls at + 0 and + 3.
    spot.x = static_cast<int8_t>(r.location.x + 1 + rnd(r.size.x - 2));
    spot.y = static_cast<int8_t>(r.location.y + 1 + rnd(r.size.y - 2));
    return spot;
}

map_pos random_floor_spot() { return random_room_spot(game.room_table[random_room()]); }

entity* item_at(int row, int col) {
    for (entity* item = game.level_items; item != nullptr; item = item->next)
        if (item->item.location.x == col && item->item.location.y == row) return item;
    std::snprintf(game.scratch_text, sizeof game.scratch_text, "Non-object %d,%d", row, col);
    if (game.wizard_mode) show_plain_message(game.scratch_text);
    return nullptr;
}

void show_all_passages() {
    for (int y = 1; y < screen_lines() - 1; ++y)
        for (int x = 0; x < screen_cols(); ++x) {
            char ch = game.map_chars[x][y];
            if (ch == '+' || ch == '#') put_char(y, x, ch);
        }
}
