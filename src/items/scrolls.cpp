/*
 * Carries a scroll from the choice in the pack through its effect to the naming afterwards.
 * read_command uses the scroll's kind as the index of an effect function, and the bool that comes
 * back decides whether the kind becomes known. The effects work on the level map, its monsters or
 * the player in the game state, and the view is refreshed once when they return. The scroll is
 * used up last, so it is still in the pack when its effect starts.
 */
#include "items/scrolls.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/help.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "dungeon/view.h"
#include "items/item_names.h"
#include "items/pack.h"
#include "monsters/monster_creation.h"
#include "monsters/pursuit.h"

namespace {

// Hold monster reaches this many squares out from the player.
constexpr int HOLD_REACH = 2;

// The rows and columns of the playing screen that the level maps hold.
int last_map_row() { return std::min(screen_lines(), MAP_ROWS) - 2; }
// A count, used as an exclusive bound, while last_map_row names the last row itself: with 24 rows
// on both sides it gives 22. Taking the smaller size keeps loops inside both the map arrays and
// the screen.
int map_col_count() { return std::min(screen_cols(), MAP_COLS); }

// Each reading returns whether it told the player what the scroll was.

bool read_monster_confusion() {
    game.player.creature.flags |= CR_CONFUSE_ON_HIT;
    show_message("your hands begin to glow red");
    return false;
}

// A monster standing on a mapped square keeps its letter on the screen; the
// square's character is what it leaves behind when it moves.
void show_mapped_square(int x, int y, char ch) {
    if (entity* monster = game.monster_at[x][y]) {
        // Only a blank is replaced; a character already remembered for the square stays.
        if (monster->creature.under_char == ' ') monster->creature.under_char = ch;
        char shown = char_at(y, x);
        if (shown == monster->creature.shown_as || shown == monster->creature.letter) return;
    }
    put_char(y, x, ch);
}

// Shows the walls, doors, passages and stairs of the whole level, hidden
// doors among them.
void map_the_level() {
    for (int y = 1; y <= last_map_row(); ++y) {
        for (int x = 0; x < map_col_count(); ++x) {
            char& ch = game.map_chars[x][y];
            uint8_t& flags = game.map_flags[x][y];
            switch (ch) {
                case '-':
                case '|':
                    // A wall character without PLACE_KNOWN is a hidden door. It becomes a '+' in
                    // the level map itself, not just on the screen, so the door stays found, and a
                    // second reading meets it in the '+' case below.
                    if (!(flags & PLACE_KNOWN)) {
                        ch = '+';
                        flags |= PLACE_KNOWN;
                    }
                    flags |= PLACE_MAPPED;
                    show_mapped_square(x, y, ch);
                    break;
                case '#':
                    flags |= PLACE_MAPPED;
                    show_mapped_square(x, y, ch);
                    break;
                case '%':
                case '+': show_mapped_square(x, y, ch); break;
                default: break;
            }
        }
    }
}

bool read_magic_mapping() {
    show_message("oh, now this scroll has a map on it");
    map_the_level();
    return true;
}

// Covers a 5 by 5 block around the player, cut off at the map's edges: from column 1 it takes in
// columns 0 to 3. Monsters caught lose CR_AWAKE as well as gaining CR_HELD.
bool read_hold_monster() {
    map_pos centre = game.player.creature.location;
    for (int x = centre.x - HOLD_REACH; x <= centre.x + HOLD_REACH; ++x) {
        if (x < 0 || x >= map_col_count()) continue;
        for (int y = centre.y - HOLD_REACH; y <= centre.y + HOLD_REACH; ++y) {
            if (y < 0 || y >= std::min(screen_lines(), MAP_ROWS)) continue;
            if (entity* monster = game.monster_at[x][y]) {
                monster->creature.flags &= static_cast<uint16_t>(~CR_AWAKE);
                monster->creature.flags |= CR_HELD;
            }
        }
    }
    return false;
}

bool read_sleep() {
    // Adds at least 4 turns to any helplessness still running.
    game.helpless_turns += rnd(spread(5)) + 4;
    game.player.creature.flags &= static_cast<uint16_t>(~CR_AWAKE);
    show_message("you fall asleep");
    return true;
}

bool read_enchant_armour() {
    if (entity* armour = game.worn_armour) {
        // A lower number is better armour, so enchanting 5 gives 4.
        --armour->item.ac_or_charges;
        armour->item.flags &= static_cast<uint16_t>(~IT_CURSED);
        show_message("your armor glows faintly for a moment");
    }
    return false;
}

bool read_identify() {
    show_message("this scroll is an identify scroll");
    identify_item(true);
    return true;
}

bool read_scare_monster() {
    show_message("you hear maniacal laughter in the distance");
    return false;
}

bool read_gold_detection() {
    bool found = false;
    clear_window(window_id::overlay);
    for (entity* item = game.level_items; item != nullptr; item = item->next) {
        map_pos spot = item->item.location;
        if (item->item.item_class != GOLD) continue;
        // Only squares of the playing screen have a place on the window.
        if (spot.y < 1 || spot.y > last_map_row() || spot.x < 0 || spot.x >= map_col_count()) continue;
        // The item class doubles as the character drawn. Only a mark made here sets found, so the
        // window is not put up empty.
        put_char(spot.y, spot.x, GOLD, window_id::overlay);
        found = true;
    }
    if (found)
        show_window(window_id::overlay, "You begin to feel greedy and you sense gold.--More--");
    else
        show_message("you feel a pull downward");
    return found;
}

bool read_teleportation() {
    // The scroll gives itself away only when the player lands in another room; a jump within the
    // same one returns false.
    const room* before = game.player.creature.room_ref;
    teleport();
    return game.player.creature.room_ref != before;
}

bool read_enchant_weapon() {
    entity* weapon = game.wielded_weapon;
    // An empty hand, a wielded thing that is no weapon and a kind without a name all end as a null
    // name, so one test turns them away.
    const char* name = weapon != nullptr && weapon->item.item_class == WEAPON ? weapon_kind_name(weapon->item.kind) : nullptr;
    if (name == nullptr) {
        show_message("you feel a strange sense of loss");
        return false;
    }
    weapon->item.flags &= static_cast<uint16_t>(~IT_CURSED);
    if (rnd(2) == 0)
        ++weapon->item.hit_bonus;
    else
        ++weapon->item.damage_bonus;
    show_message("your %s glows blue for a moment", name);
    return false;
}

// The bounds come first because the later tests look the square up in the level maps. A scroll on
// the floor bars the square only if it is the scare monster one.
bool square_takes_monster(map_pos spot) {
    if (spot.x < 0 || spot.x >= map_col_count() || spot.y < 1 || spot.y > last_map_row()) return false;
    if (monster_on(spot) != nullptr || !is_walkable(map_char(spot))) return false;
    if (map_char(spot) != SCROLL) return true;
    const entity* item = item_at(spot.y, spot.x);
    return item == nullptr || !is_scare_monster_scroll(item);
}

bool read_create_monster() {
    map_pos player = game.player.creature.location;
    map_pos chosen{};
    // The first qualifying square is taken for certain, as rnd(1) is 0. With three, it survives by
    // 1/2 times 2/3, which is 1/3, the same chance as the third has.
    int qualifying = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            map_pos spot = offset(player, dx, dy);
            if (!square_takes_monster(spot)) continue;
            // Each qualifying square replaces the choice one time in n, so
            // every one is equally likely.
            if (rnd(++qualifying) == 0) chosen = spot;
        }
    }
    // No real square is in chosen until one has qualified, so this must come before make_monster.
    if (qualifying == 0) {
        show_message("you hear a faint cry of anguish in the distance");
        return false;
    }
    make_monster(new_entity(), random_monster_kind(false), chosen);
    return false;
}

bool read_remove_curse() {
    // Empty slots are null and are skipped. Cursed things that are only carried keep their curse.
    for (entity* item : {game.worn_armour, game.wielded_weapon, game.left_ring, game.right_ring})
        if (item != nullptr) item->item.flags &= static_cast<uint16_t>(~IT_CURSED);
    show_message("you feel as if somebody is watching over you");
    return false;
}

bool read_aggravate_monsters() {
    rouse_all_monsters();
    show_message("you hear a high pitched humming noise");
    return false;
}

bool read_blank_paper() {
    show_message("this scroll seems to be blank");
    return false;
}

bool read_genocide() {
    show_message("you have been granted the boon of genocide");
    wipe_out_kind();
    return true;
}

using scroll_effect = bool (*)();

// Indexed by scroll kind.
constexpr auto scroll_effects = std::to_array<scroll_effect>({
    read_monster_confusion, read_magic_mapping, read_hold_monster, read_sleep, read_enchant_armour,
    read_identify, read_scare_monster, read_gold_detection, read_teleportation, read_enchant_weapon,
    read_create_monster, read_remove_curse, read_aggravate_monsters, read_blank_paper, read_genocide,
});
static_assert(scroll_effects.size() == SCROLL_KIND_COUNT);

}  // namespace

void read_command() {
    entity* scroll = get_item("read", SCROLL);
    if (scroll == nullptr) return;
    if (scroll->item.item_class != SCROLL) {
        show_message(game.terse ? "nothing to read" : "there is nothing on it to read");
        return;
    }
    show_message("as you read the scroll, it vanishes");
    // The slot is emptied while the scroll is still in the pack, before use_up_one can take it
    // out.
    if (scroll == game.wielded_weapon) game.wielded_weapon = nullptr;
    int kind = scroll->item.kind;
    if (kind < 0 || kind >= SCROLL_KIND_COUNT) {
        show_message("what a puzzling scroll!");
        return;
    }
    std::size_t k = static_cast<std::size_t>(kind);
    if (scroll_effects[k]()) game.scroll_known[k] = true;
    refresh_view(true);
    update_status_line();

    held_entity emptied = use_up_one(scroll);
    offer_name(game.scroll_known[k], game.scroll_guesses[k]);
}
