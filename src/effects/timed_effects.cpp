/*
 * Holds the jobs the scheduler runs as time passes: healing, hunger, wandering monsters and the
 * end of passing states. The healing and hunger daemons each keep a counter in the shared game
 * state and act when it crosses a limit. The two wanderer functions take turns, the fuse starting
 * the daemon and the daemon setting the fuse again. The remaining functions clear a player flag
 * and tell or show what changed.
 */
#include "effects/timed_effects.h"

#include "core/game_end.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/view.h"
#include "monsters/monster_creation.h"

namespace {

constexpr int HUNGRY_BELOW = 300;
constexpr int WEAK_BELOW = 150;
// Past this much hunger the body gives up.
constexpr int STARVATION_POINT = -850;

int regeneration_rings() {
    int count = 0;
    for (entity* ring : {game.left_ring, game.right_ring})
        if (ring != nullptr && ring->item.kind == R_REGENERATION) ++count;
    return count;
}

void faint_from_hunger() {
    game.helpless_turns += rnd(8) + 4;
    game.player.creature.flags &= static_cast<uint16_t>(~CR_AWAKE);
    game.player_running = false;
    game.repeat_count = 0;
    game.hunger_level = 3;
    if (!game.terse) add_message("you feel too weak from lack of food.  ");
    show_message("You faint");
}

}  // namespace

// Below level 8 a point returns once rest_turns plus twice the level passes 20: after 19 turns at
// level 1, after 7 at level 7. From level 8 on, every third turn gives 1 to level minus 7 points.
// Regeneration rings add a point each on every call, which also restarts the count.
void healing_daemon(int) {
    combat_stats& stats = game.player.creature.stats;
    int16_t before = stats.hit_points;
    ++game.rest_turns;
    int level = stats.level;
    int gained = 0;
    if (level < 8) {
        if (game.rest_turns + 2 * level > 20) gained = 1;
    } else if (game.rest_turns >= 3) {
        gained = rnd(level - 7) + 1;
    }
    gained += regeneration_rings();
    stats.hit_points = static_cast<int16_t>(stats.hit_points + gained);
    // The comparison comes before the cap, so a gain at full health still restarts the count.
    if (stats.hit_points != before) {
        if (stats.hit_points > stats.max_hit_points) stats.hit_points = stats.max_hit_points;
        game.rest_turns = 0;
    }
}

int ring_food_cost(int hand) {
    entity* ring = hand == 0 ? game.left_ring : game.right_ring;
    if (ring == nullptr) return 0;
    switch (ring->item.kind) {
        case R_PROTECTION: case R_ADD_STRENGTH: case R_SUSTAIN_STRENGTH: case R_STEALTH: case R_MAINTAIN_ARMOUR:
            return 1;
        case R_SEARCHING: case R_DEXTERITY: case R_INCREASE_DAMAGE: return rnd(3) == 0 ? 1 : 0;
        case R_SEE_INVISIBLE: return rnd(5) == 0 ? 1 : 0;
        case R_REGENERATION: return 2;
        // Gives back nothing or one, which can cancel the unit each turn costs.
        case R_SLOW_DIGESTION: return -rnd(2);
        default: return 0;
    }
}

void hunger_daemon(int) {
    if (game.stomach_turns > 0) {
        int before = game.stomach_turns;
        int after = before + (game.has_amulet ? 1 : 0);
        // Two regeneration rings cost 2 each, so with the turn's own unit the stomach loses 5, or
        // 4 with the amulet.
        after -= ring_food_cost(0);
        after -= ring_food_cost(1);
        after -= 1;
        game.stomach_turns = after;
        // Testing both sides of the limit gives each warning once per crossing: 151 to 149 warns,
        // 149 to 147 does not. Weakness is tested first, so a drop past both limits reports only
        // the worse one.
        if (after < WEAK_BELOW && before >= WEAK_BELOW) {
            game.hunger_level = 2;
            show_message("you are starting to feel weak");
        } else if (after < HUNGRY_BELOW && before >= HUNGRY_BELOW) {
            game.hunger_level = 1;
            show_message(game.terse ? "getting hungry" : "you are starting to get hungry");
        }
        return;
    }
    // With the stomach empty the count goes on below zero by one a turn, whatever rings are worn.
    int before = game.stomach_turns--;
    if (before < STARVATION_POINT) end_game('s');
    if (game.helpless_turns == 0 && rnd(5) == 0) faint_from_hunger();
}

void wanderer_wait(int) { start_daemon(wanderer_roll, 0, PHASE_BEFORE); }

// Only every fourth call rolls, with one chance in six. After a monster comes, the daemon stops
// itself until the fuse runs out.
void wanderer_roll(int) {
    if (++game.wander_counter < 4) return;
    if (roll(1, 6) == 4) {
        spawn_wanderer();
        stop_timer(wanderer_roll);
        start_fuse(wanderer_wait, 0, spread(70), PHASE_BEFORE);
    }
    game.wander_counter = 0;
}

void end_confusion(int) {
    game.player.creature.flags &= static_cast<uint16_t>(~CR_CONFUSED);
    show_message("you feel less confused now");
}

void end_see_invisible(int) {
    // can_see_monster is asked while the player still has the flag; clearing it first could leave
    // monsters drawn that should vanish.
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) {
        creature_view& mc = monster->creature;
        if ((mc.flags & CR_INVISIBLE) && can_see_monster(monster))
            put_char(mc.location.y, mc.location.x, mc.under_char);
    }
    game.player.creature.flags &= static_cast<uint16_t>(~CR_SEE_INVISIBLE);
}

void end_blindness(int) {
    creature_view& player = game.player.creature;
    if (!(player.flags & CR_BLIND)) return;
    // A call ahead of time must also remove the pending timer, or it could cut a later blindness
    // short.
    stop_timer(end_blindness);
    player.flags &= static_cast<uint16_t>(~CR_BLIND);
    if (player.room_ref != nullptr && !(player.room_ref->flags & RM_ABSENT)) enter_room(player.location);
    show_message("the veil of darkness lifts");
}

void end_haste(int) {
    game.player.creature.flags &= static_cast<uint16_t>(~CR_HASTED);
    show_message("you feel yourself slowing down");
}
