/*
 * Carries a potion from the choice in the pack through its effect to the naming afterwards, and
 * holds two sight powers that other code can switch on as well. quaff_command uses the potion's
 * kind as the index of an effect function, and the bool that comes back decides whether the kind
 * becomes known. The effects work on the player's flags and stats in the game state, and several
 * light a fuse that ends them later. The potion is used up only after its effect has run.
 */
#include "items/potions.h"

#include <array>
#include <cstdint>

#include "combat/experience.h"
#include "combat/melee.h"
#include "combat/special_attacks.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "display/help.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "dungeon/movement.h"
#include "dungeon/view.h"
#include "effects/timed_effects.h"
#include "items/item_names.h"
#include "items/pack.h"

namespace {

constexpr int DETECTION_TURNS = 20;
constexpr int SIGHT_TURNS = 850;

uint16_t& player_flags() { return game.player.creature.flags; }

void clear_player_flag(uint16_t flag) { player_flags() &= static_cast<uint16_t>(~flag); }

// The maximum is an 8-bit field: past its top it would wrap negative and
// leave the player dying of a drink, so it stops there instead.
void raise_max_hit_points(int amount) {
    combat_stats& stats = game.player.creature.stats;
    int raised = stats.max_hit_points + amount;
    stats.max_hit_points = static_cast<int8_t>(raised > INT8_MAX ? INT8_MAX : raised);
}

// Each drink returns whether it told the player what the potion was.

bool drink_confusion() {
    // A second drink while confused neither says anything nor lengthens the fuse, but it still
    // makes the potion known.
    if (player_flags() & CR_CONFUSED) return true;
    int turns = spread(20);
    turns += rnd(8);
    start_fuse(end_confusion, 0, turns, PHASE_AFTER);
    player_flags() |= CR_CONFUSED;
    show_message("wait, what's going on here. Huh? What? Who?");
    return true;
}

bool drink_paralysis() {
    // The count is set, not added to, so a drink replaces whatever helplessness was left; the
    // sleep scroll adds instead.
    game.helpless_turns = spread(2);
    clear_player_flag(CR_AWAKE);
    show_message("you can't move");
    return true;
}

bool drink_poison() {
    if (wears_ring(R_SUSTAIN_STRENGTH)) {
        show_message("you feel momentarily sick");
    } else {
        change_strength(-(rnd(3) + 1));
        show_message("you feel very sick now");
    }
    return true;
}

bool drink_gain_strength() {
    change_strength(1);
    show_message("you feel stronger, now.  What bulging muscles!");
    return true;
}

bool drink_see_invisible() {
    // With the flag already up, from an earlier drink or from a ring, no fuse is lit. The flag
    // itself is set in see_invisible_now, after the view has been redrawn, so the invisible
    // monsters go on top of that picture.
    if (!(player_flags() & CR_SEE_INVISIBLE)) {
        start_fuse(end_see_invisible, 0, spread(SIGHT_TURNS), PHASE_AFTER);
        refresh_view(false);
        see_invisible_now();
    }
    end_blindness(0);
    show_message("this potion tastes like %s juice", game.fruit_name);
    return false;
}

bool drink_healing() {
    combat_stats& stats = game.player.creature.stats;
    stats.hit_points = static_cast<int16_t>(stats.hit_points + roll(stats.level, 4));
    // An overflowing cure is turned into a higher maximum: with 28 of 30 points a roll of 6 gives
    // 34, so the maximum becomes 31 and the points are set to 31. Reaching 30 exactly raises
    // nothing.
    if (stats.hit_points > stats.max_hit_points) {
        raise_max_hit_points(1);
        stats.hit_points = stats.max_hit_points;
    }
    end_blindness(0);
    show_message("you begin to feel better");
    return true;
}

bool drink_monster_detection() {
    player_flags() |= CR_DETECTS_MONSTERS;
    // The 1 is handed to monster_detection_fuse as turning_off when the time is up.
    start_fuse(monster_detection_fuse, 1, spread(DETECTION_TURNS), PHASE_AFTER);
    if (game.level_monsters == nullptr) {
        show_message("you have a strange feeling for a moment");
        return false;
    }
    // Only monsters shown in standout count, so when all of them were in plain sight already the
    // potion stays unknown.
    return detect_monsters(false) > 0;
}

// Marks a square of the overlay window, unless it lies off the playing screen.
bool mark_overlay(map_pos spot, char mark) {
    // On a screen of 24 lines rows 1 to 22 pass. The false return keeps a caller from counting an
    // item that got no mark.
    if (spot.y < 1 || spot.y > screen_lines() - 2 || spot.x < 0 || spot.x >= screen_cols()) return false;
    put_char(spot.y, spot.x, mark, window_id::overlay);
    return true;
}

// What monsters carry counts even when nothing lies on the floor.
bool drink_magic_detection() {
    bool found = false;
    clear_window(window_id::overlay);
    for (entity* item = game.level_items; item != nullptr; item = item->next)
        if (is_magic_item(item) && mark_overlay(item->item.location, '$')) found = true;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
        for (entity* item = monster->creature.carried; item != nullptr; item = item->next)
            if (is_magic_item(item) && mark_overlay(monster->creature.location, '$')) found = true;
    if (found)
        show_window(window_id::overlay, "You sense the presence of magic on this level.--More--");
    else
        show_message("you have a strange feeling for a moment, then it passes");
    return found;
}

bool drink_raise_level() {
    show_message("you suddenly feel much more skillful");
    gain_level();
    return true;
}

bool drink_extra_healing() {
    combat_stats& stats = game.player.creature.stats;
    stats.hit_points = static_cast<int16_t>(stats.hit_points + roll(stats.level, 8));
    if (stats.hit_points > stats.max_hit_points) {
        // The second point is for a cure that overshoots by more than level + 1. At level 5 with a
        // maximum of 40, reaching 46 raises it by 1 and 47 by 2.
        raise_max_hit_points(stats.hit_points > stats.max_hit_points + stats.level + 1 ? 2 : 1);
        stats.hit_points = stats.max_hit_points;
    }
    end_blindness(0);
    show_message("you begin to feel much better");
    return true;
}

bool drink_haste_self() {
    // The answer of hasten_player decides only the message; the potion becomes known either way.
    if (hasten_player(true)) show_message("you feel yourself moving much faster");
    return true;
}

// What the rings of add strength lend is taken away while the strength is
// brought back to its peak, and then lent again on top.
bool drink_restore_strength() {
    // With strength 12, a ring of +2 and a peak of 16, the steps give 10, 16 and 18. Comparing 12
    // with the peak directly would leave 16, with the ring's share swallowed.
    int32_t& strength = game.player.creature.stats.strength;
    const std::array<entity*, 2> hands = {game.left_ring, game.right_ring};
    for (entity* ring : hands)
        if (ring != nullptr && ring->item.kind == R_ADD_STRENGTH) adjust_strength_value(strength, -ring->item.ac_or_charges);
    if (strength < game.peak_stats.strength) strength = game.peak_stats.strength;
    for (entity* ring : hands)
        if (ring != nullptr && ring->item.kind == R_ADD_STRENGTH) adjust_strength_value(strength, ring->item.ac_or_charges);
    show_message("hey, this tastes great.  It make you feel warm all over");
    return false;
}

bool drink_blindness() {
    if (!(player_flags() & CR_BLIND)) {
        player_flags() |= CR_BLIND;
        start_fuse(end_blindness, 0, spread(SIGHT_TURNS), PHASE_AFTER);
        refresh_view(false);
    }
    show_message("a cloak of darkness falls around you");
    return true;
}

bool drink_thirst_quenching() {
    show_message("this potion tastes extremely dull");
    return false;
}

using potion_effect = bool (*)();

// Indexed by potion kind.
constexpr auto potion_effects = std::to_array<potion_effect>({
    drink_confusion, drink_paralysis, drink_poison, drink_gain_strength, drink_see_invisible,
    drink_healing, drink_monster_detection, drink_magic_detection, drink_raise_level,
    drink_extra_healing, drink_haste_self, drink_restore_strength, drink_blindness,
    drink_thirst_quenching,
});
// quaff_command checks a kind against POTION_KIND_COUNT alone, so the table must hold exactly that
// many entries.
static_assert(potion_effects.size() == POTION_KIND_COUNT);

}  // namespace

void quaff_command() {
    entity* potion = get_item("quaff", POTION);
    if (potion == nullptr) return;
    if (potion->item.item_class != POTION) {
        show_message(game.terse ? "that's undrinkable" : "yuk! Why would you want to drink that?");
        return;
    }
    // Dropped before the potion is used up, so that the weapon slot cannot point at something that
    // has left the pack.
    if (potion == game.wielded_weapon) game.wielded_weapon = nullptr;
    int kind = potion->item.kind;
    // This one check covers the effect table and the known and guess arrays, all indexed by k
    // below.
    if (kind < 0 || kind >= POTION_KIND_COUNT) {
        show_message("what an odd tasting potion!");
        return;
    }
    std::size_t k = static_cast<std::size_t>(kind);
    if (potion_effects[k]()) game.potion_known[k] = true;
    // A drink that says nothing would leave the question standing above the map.
    if (msg_column == 0) show_message("");
    update_status_line();

    held_entity emptied = use_up_one(potion);
    offer_name(game.potion_known[k], game.potion_guesses[k]);
}

// Walks the level's monsters once, comparing what the screen shows with where they are. With three
// monsters of which one is in view, turning on returns 2; turning off restores the squares of the
// hidden ones and returns 0.
int detect_monsters(bool turning_off) {
    int count = 0;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
        creature_view& m = monster->creature;
        move_cursor(m.location.y, m.location.x);
        // A letter already in standout is an earlier detection, not a sighting.
        bool seen = can_see_monster(monster) || (char_at(m.location.y, m.location.x) == m.letter &&
                                                 !standout_at(m.location.y, m.location.x));
        if (turning_off) {
            if (!seen) put_char(m.location.y, m.location.x, m.under_char);
        } else if (seen) {
            put_char(m.location.y, m.location.x, m.letter);
        } else {
            put_standout_char(m.location.y, m.location.x, m.letter);
            ++count;
        }
    }
    if (turning_off) {
        game.player.creature.flags &= static_cast<uint16_t>(~CR_DETECTS_MONSTERS);
        return 0;
    }
    game.player.creature.flags |= CR_DETECTS_MONSTERS;
    return count;
}

void monster_detection_fuse(int turning_off) { detect_monsters(turning_off != 0); }

void see_invisible_now() {
    // Set before the loop so that the sight test already runs with the new power.
    game.player.creature.flags |= CR_SEE_INVISIBLE;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
        creature_view& m = monster->creature;
        if ((m.flags & CR_INVISIBLE) && can_see_monster(monster))
            put_char(m.location.y, m.location.x, m.shown_as);
    }
}
