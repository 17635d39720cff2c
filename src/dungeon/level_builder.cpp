/*
 * Builds a level from nothing into the shared game maps and moves the player between depths by the
 * stairs. go_down and go_up check the square and change the depth, and build_level then wipes the
 * old level and lays rooms, passages, items, stairs, traps and player in that order. The placing
 * steps draw random squares until one fits, judged by what earlier steps left there, so the order
 * matters.
 */
#include "dungeon/level_builder.h"

#include "core/entity_list.h"
#include "core/game_end.h"
#include "core/game_state.h"
#include "core/random.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "dungeon/level_map.h"
#include "dungeon/passages.h"
#include "dungeon/rooms.h"
#include "dungeon/traps.h"
#include "dungeon/view.h"
#include "items/item_generation.h"
#include "items/potions.h"
#include "monsters/monster_creation.h"

namespace {

constexpr int AMULET_DEPTH = 26;
constexpr int TREASURE_ITEMS_MAX = 8;

// The cleared screen has no status line any more, so the next update draws
// it even when none of its numbers changed (a new level at the same depth).
void wipe_level() {
    clear_window();
    reset_status_line();
    for (auto& column : game.map_chars) column.fill(' ');
    for (auto& column : game.map_flags) column.fill(PLACE_KNOWN);
    for (auto& column : game.monster_at) column.fill(nullptr);
    free_level_lists();
}

map_pos random_spot_showing(char wanted) {
    map_pos spot;
    do {
        spot = random_floor_spot();
    } while (map_char(spot) != wanted);
    return spot;
}

void place_stairs() { map_char(random_spot_showing('.')) = '%'; }

// A trap keeps showing floor until it is found or sprung.
void place_traps() {
    if (rnd(10) >= game.depth) return;
    // The range grows with depth: at depth 20 this gives 1 to 5 traps, and the cap of 10 first
    // matters at depth 44, where the draw can reach 11.
    int count = rnd(game.depth / 4) + 1;
    if (count > MAX_TRAPS) count = MAX_TRAPS;
    game.trap_count = count;
    for (int i = 0; i < count; ++i) {
        map_pos spot;
        do {
            spot = random_floor_spot();
        } while (map_char(spot) != '.' || !(map_flag(spot) & PLACE_KNOWN));
        // The mask clears PLACE_KNOWN and the three trap kind bits. The missing flag marks the
        // trap as hidden for try_square in movement.cpp and keeps this loop from choosing the
        // square twice.
        map_flag(spot) = static_cast<uint8_t>((map_flag(spot) & 0xe8) | rnd(TRAP_KIND_COUNT));
    }
}

void place_player() {
    // Each draw lands directly in the player's record. The PLACE_KNOWN test keeps him off hidden
    // traps, which still look like floor.
    map_pos& spot = game.player.creature.location;
    do {
        spot = random_floor_spot();
    } while (map_char(spot) != '.' || !(map_flag(spot) & PLACE_KNOWN) || monster_on(spot) != nullptr);
}

void lay_item(entity* item, map_pos spot) {
    item->item.location = spot;
    map_char(spot) = item->item.item_class;
}

void place_amulet() {
    entity* amulet = new_entity();
    list_attach(game.level_items, amulet);
    amulet->item.hit_bonus = 0;
    amulet->item.damage_bonus = 0;
    give_no_damage(amulet->item);
    amulet->item.ac_or_charges = 11;
    amulet->item.item_class = AMULET;
    map_pos spot;
    do {
        spot = random_floor_spot();
    } while (shown_at(spot.x, spot.y) != '.');
    lay_item(amulet, spot);
}

}  // namespace

void build_level() {
    // try_square refuses most steps while this flag is set, so a hold from the old level must not
    // carry over.
    game.player.creature.flags &= static_cast<uint16_t>(~CR_HELD);
    if (game.depth > game.max_depth) game.max_depth = game.depth;
    wipe_level();
    make_rooms();
    make_passages();
    ++game.levels_without_food;
    place_items();
    place_stairs();
    place_traps();
    place_player();
    map_pos at = game.player.creature.location;
    enter_room(at);
    put_char(at.y, at.x, '@');
    if (game.player.creature.flags & CR_DETECTS_MONSTERS) detect_monsters(false);
}

void place_items() {
    // On the way back up with the amulet, levels above the deepest one get neither items nor a
    // treasure room.
    if (game.has_amulet && game.depth < game.max_depth) return;
    if (rnd(20) == 0) make_treasure_room();
    for (int i = 0; i < MAX_ROOMS; ++i) {
        if (rnd(100) >= 35) continue;
        entity* item = new_item();
        list_append(game.level_items, item);
        lay_item(item, random_spot_showing('.'));
    }
    if (game.depth >= AMULET_DEPTH && !game.has_amulet) place_amulet();
}

void make_treasure_room() {
    const room& r = game.room_table[random_room()];
    int area = (r.size.y - 2) * (r.size.x - 2);
    int spots = area - 2;
    if (spots > TREASURE_ITEMS_MAX) spots = TREASURE_ITEMS_MAX;

    // A room of 5 by 10 has area 24 and spots capped at 8, so it gets 2 to 9 items; one of 4 by 4
    // has area 4 and spots 2, so 2 or 3.
    int items = rnd(spots) + 2;
    for (int i = 0; i < items; ++i) {
        map_pos spot;
        do {
            spot = random_room_spot(r);
        } while (map_char(spot) != '.');
        entity* item = new_item();
        list_attach(game.level_items, item);
        lay_item(item, spot);
    }

    int monsters = rnd(spots) + 2;
    if (monsters < items + 2) monsters = items + 2;
    if (monsters > area) monsters = area;
    // The guards are made as if the level were one deeper.
    ++game.depth;
    for (int i = 0; i < monsters; ++i) {
        map_pos spot;
        bool found = false;
        // After 11 failed draws this guard is left out, so a crowded room gets fewer guards
        // instead of an endless search.
        for (int tries = 0; tries < 11 && !found; ++tries) {
            spot = random_room_spot(r);
            found = monster_on(spot) == nullptr;
        }
        if (!found) continue;
        entity* monster = new_entity();
        make_monster(monster, random_monster_kind(false), spot);
        monster->creature.flags |= CR_HOSTILE;
        give_monster_item(monster);
    }
    // place_items tests the depth for the amulet next, so it must be back at its true value.
    --game.depth;
}

void go_down() {
    map_pos at = game.player.creature.location;
    if (map_char(at) != '%') {
        show_message("I see no way down");
        return;
    }
    ++game.depth;
    build_level();
}

void go_up() {
    map_pos at = game.player.creature.location;
    if (map_char(at) != '%') {
        show_message("I see no way up");
        return;
    }
    if (!game.has_amulet) {
        show_message("your way is magically blocked");
        return;
    }
    if (--game.depth == 0) end_game_won();
    build_level();
    // Shown after the build because wipe_level clears the window.
    show_message("you feel a wrenching sensation in your gut");
}
