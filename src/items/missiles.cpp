/*
 * Carries a thrown item across the map, strikes what it meets and puts it down or destroys it. The
 * item's own location field links the steps: the flight moves it, and the landing searches the
 * squares around wherever it stopped. An item that lands belongs to the level's item list; one
 * that finds no square is discarded, so a caller must not use it after landing.
 */
#include "items/missiles.h"

#include <cctype>
#include <string>

#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "dungeon/view.h"
#include "items/item_names.h"

namespace {

// Where the last landing came down.
map_pos landing_spot;

// Judges by the character shown, so a letter counts as a monster. The cast is needed because
// isalpha is undefined for negative values.
bool stops_missile(char ch) {
    return ch == ' ' || ch == '-' || ch == '|' || ch == '+' || std::isalpha(static_cast<unsigned char>(ch));
}

bool seen(map_pos p) { return can_see_spot(p.y, p.x); }

}  // namespace

void fly_missile(entity* item, int dy, int dx) {
    map_pos& spot = item->item.location;
    spot = game.player.creature.location;
    // Without a step the flight would never meet anything to stop it.
    if (dx == 0 && dy == 0) return;
    // Each pass restores the square behind, steps, then draws. The stopping square is kept as the
    // location but not drawn on.
    for (;;) {
        if (!(spot == game.player.creature.location) && seen(spot)) put_char(spot.y, spot.x, map_char(spot));
        map_pos next = offset(spot, dx, dy);
        // A map with no rock at its edge must still not send the missile off it.
        if (!on_map(next)) return;
        spot = next;
        if (stops_missile(shown_at(spot.x, spot.y))) return;
        if (seen(spot)) {
            put_char(spot.y, spot.x, item->item.item_class);
            refresh_window();
        }
    }
}

bool missile_hits_monster(int y, int x, entity* item) {
    map_pos spot{static_cast<int8_t>(x), static_cast<int8_t>(y)};
    if (!on_map(spot)) return false;
    entity* monster = monster_on(spot);
    char letter = monster != nullptr ? monster->creature.letter : ' ';
    return player_attacks(spot, letter, item, true);
}

void land_item(entity* item, bool announce) {
    if (find_landing_spot(item->item.location, &landing_spot, true)) {
        char shown = item->item.item_class;
        map_char(landing_spot) = shown;
        item->item.location = landing_spot;
        if (seen(landing_spot)) {
            put_char(landing_spot.y, landing_spot.x, shown);
            if (entity* monster = monster_on(landing_spot)) monster->creature.under_char = shown;
        }
        list_attach(game.level_items, item);
        return;
    }
    // Gone before its message, which may wait at "--More--" where the game
    // can stop or be saved.
    const char* kind_name = item->item.item_class == WEAPON ? weapon_kind_name(item->item.kind) : nullptr;
    // A copy, because item_name writes to a shared buffer and the item is gone before the message
    // is shown.
    std::string name;
    if (announce) name = kind_name != nullptr ? kind_name : item_name(item, true);
    discard_entity(item);
    if (announce) show_message("the %s vanishes as it hits the ground", name.c_str());
}

bool find_landing_spot(map_pos centre, map_pos* out, bool allow_passage) {
    int found = 0;
    for (int y = centre.y - 1; y <= centre.y + 1; ++y)
        for (int x = centre.x - 1; x <= centre.x + 1; ++x) {
            map_pos square{static_cast<int8_t>(x), static_cast<int8_t>(y)};
            if (!on_map(square) || square == game.player.creature.location) continue;
            char ch = map_char(square);
            if (ch != '.' && !(allow_passage && ch == '#')) continue;
            // The nth candidate replaces the choice with chance 1/n, given that rnd(n) draws
            // evenly from 0 to n-1. With three squares the first survives with 1/2 * 2/3 = 1/3,
            // like the others.
            if (rnd(++found) == 0) *out = square;
        }
    return found > 0;
}
