/*
 * Springs the trap at a square and lets the player search the neighbouring squares for hidden
 * doors and traps. spring_trap reveals the square, reads the trap's kind from its flags and hands
 * over to one function for that kind. Those functions change the shared game state directly:
 * depth, hit points, helpless or stuck turns, or strength. Searching uses the same kind bits to
 * name what it finds.
 */
#include "dungeon/traps.h"

#include <array>

#include "combat/experience.h"
#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_end.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_builder.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "items/item_generation.h"
#include "items/weapons.h"

namespace {

struct trap_text {
    const char* terse_form;
    const char* long_form;
};

// The entries must stand in the order of trap_kind, because trap_description uses the kind as the
// index.
constexpr std::array<trap_text, TRAP_KIND_COUNT> trap_texts = {{
    {"a trapdoor", "you found a trapdoor"},
    {"an arrow trap", "you found an arrow trap"},
    {"a sleeping gas trap", "you found a sleeping gas trap"},
    {"a beartrap", "you found a beartrap"},
    {"a teleport trap", "you found a teleport trap"},
    {"a dart trap", "you found a poison dart trap"},
}};
static_assert(trap_texts.size() == TRAP_KIND_COUNT);

// Something found stops a run and a counted command, as anything worth a look does.
void stop_what_the_player_repeats() {
    game.player_running = false;
    game.repeat_count = 0;
}

// The trap's aim is against the player's bare armour stat: worn armour is no help.
bool trap_hits(int level_change) {
    const combat_stats& stats = game.player.creature.stats;
    return to_hit_roll(stats.level + level_change, stats.armour_class, 1);
}

// Only subtracts; the arrow and the dart each test for fewer than 1 hit point themselves, since
// each death has its own message and ending letter.
void lose_hit_points(int amount) {
    int16_t& hit_points = game.player.creature.stats.hit_points;
    hit_points = static_cast<int16_t>(hit_points - amount);
}

void fall_through_trapdoor() {
    // The depth goes up before the level is built, because room darkness and gold amounts are
    // drawn from it.
    ++game.depth;
    build_level();
    show_message("you fell into a trap!");
}

void shoot_arrow() {
    if (trap_hits(-1)) {
        lose_hit_points(roll(1, 6));
        if (game.player.creature.stats.hit_points < 1) {
            game_lost();
            show_message("an arrow killed you");
            end_game('a');
        }
        show_message("oh no! An arrow shot you");
        return;
    }
    entity* arrow = new_entity();
    item_view& it = arrow->item;
    it.item_class = WEAPON;
    it.kind = W_ARROW;
    init_weapon(arrow, W_ARROW);
    // These come after init_weapon, so that one plain arrow lands whatever quantity and bonuses it
    // set.
    it.quantity = 1;
    it.hit_bonus = 0;
    it.damage_bonus = 0;
    it.location = game.player.creature.location;
    land_item(arrow, false);
    show_message("an arrow shoots past you");
}

void release_sleeping_gas() {
    // The turns are added to those already owed. take_action counts them down and sets CR_AWAKE
    // again when they reach zero, so the flag and the count must change together.
    game.helpless_turns += spread(5);
    game.player.creature.flags &= static_cast<uint16_t>(~CR_AWAKE);
    show_message("a strange white mist envelops you and you fall asleep");
}

void close_bear_trap() {
    game.stuck_turns += spread(3);
    show_message("you are caught in a bear trap");
}

// The trap's square is passed in because, after teleport, the player's location no longer tells
// where it was.
void teleport_away(map_pos trap) {
    teleport();
    // The trap stays on the screen where the player last saw it.
    put_char(trap.y, trap.x, '^');
}

void shoot_dart() {
    if (!trap_hits(1)) {
        show_message("a small dart whizzes by your ear and vanishes");
        return;
    }
    lose_hit_points(roll(1, 4));
    if (game.player.creature.stats.hit_points < 1) {
        game_lost();
        show_message("a poisoned dart killed you");
        end_game('d');
    }
    // A sustaining ring settles the matter before any saving throw is made; without one, a failed
    // save costs one point of strength.
    if (!wears_ring(R_SUSTAIN_STRENGTH) && !player_save(SAVE_POISON)) change_strength(-1);
    show_message("a small dart just hit you in the shoulder");
}

}  // namespace

const char* trap_description(int kind) {
    if (kind < 0 || kind >= TRAP_KIND_COUNT) {
        show_message("wierd trap: %d", kind);
        return nullptr;
    }
    const trap_text& text = trap_texts[static_cast<std::size_t>(kind)];
    return game.terse ? text.terse_form : text.long_form;
}

int spring_trap(map_pos spot) {
    stop_what_the_player_repeats();
    map_char(spot) = '^';
    // The kind is read before any effect runs: a trapdoor replaces the level, and the same square
    // would then hold the new level's flags.
    int kind = map_flag(spot) & PLACE_TRAP_KIND;
    switch (kind) {
        case TRAPDOOR: fall_through_trapdoor(); break;
        case ARROW_TRAP: shoot_arrow(); break;
        case SLEEPING_GAS_TRAP: release_sleeping_gas(); break;
        case BEAR_TRAP: close_bear_trap(); break;
        case TELEPORT_TRAP: teleport_away(spot); break;
        case DART_TRAP: shoot_dart(); break;
        default: break;  // a damaged kind springs nothing
    }
    flush_typeahead();
    return kind;
}

// A wall or floor square without PLACE_KNOWN hides something: a wall character a door, a floor
// character a trap. A door turns up on one draw in five, a trap on one in two. Setting the bit
// keeps later searches from finding the same thing again.
void search_around() {
    if (game.player.creature.flags & CR_BLIND) return;
    map_pos centre = game.player.creature.location;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            map_pos p = offset(centre, dx, dy);
            // on_map must be tested before map_flag, since the player may stand at the map's edge.
            if ((dx == 0 && dy == 0) || !on_map(p) || (map_flag(p) & PLACE_KNOWN)) continue;
            char& ch = map_char(p);
            if (ch == '-' || ch == '|') {
                if (rnd(5) != 0) continue;
                map_flag(p) |= PLACE_KNOWN;
                ch = '+';
                stop_what_the_player_repeats();
            } else if (ch == '.') {
                if (rnd(2) != 0) continue;
                ch = '^';
                map_flag(p) |= PLACE_KNOWN;
                stop_what_the_player_repeats();
                if (const char* text = trap_description(map_flag(p) & PLACE_TRAP_KIND)) show_plain_message(text);
            }
        }
    }
}
