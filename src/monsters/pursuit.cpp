/*
 * Moves the awake monsters of the level and decides what each one heads for. A target is a pointer
 * to a live position, such as the player's, an item's or a room's gold spot, so it follows
 * whatever moves, and it must be redirected when the record it points into is freed. For each
 * monster move_monster turns the target into a nearer aim, such as an exit, pick_chase_step leaves
 * the chosen square in game.chase_step, and the step is then carried out and drawn. That square is
 * shared by all monsters and holds only until the next pick.
 */
#include "monsters/pursuit.h"

#include <cstdlib>
#include <vector>

#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "dungeon/view.h"
#include "effects/timed_effects.h"
#include "items/sticks.h"

namespace {

// Farther than any two squares of the map.
constexpr int FAR_AWAY = 32767;
// Compared with a squared distance, so flame reaches 6 squares in a straight line but only 4 on a
// diagonal: 4 * 4 + 4 * 4 = 32 fits and 5 * 5 + 5 * 5 = 50 does not.
constexpr int BREATH_REACH = 36;

map_pos* player_spot() { return &game.player.creature.location; }

bool player_has(uint16_t flag) { return (game.player.creature.flags & flag) != 0; }

bool place_lit(const room* place) { return place != nullptr && !(place->flags & RM_DARK); }

bool item_in_list(entity* list, const map_pos* spot) {
    for (entity* item = list; item != nullptr; item = item->next)
        if (&item->item.location == spot) return true;
    return false;
}

// A destination must still be a position that lives: the player's, a
// monster's, an item's (on the floor or carried) or a room's gold spot. One
// that is not was freed under the monster, which then goes for the player.
bool destination_lives(const map_pos* spot) {
    if (spot == player_spot()) return true;
    for (const room& place : game.room_table)
        if (&place.gold_pos == spot) return true;
    for (const room& place : game.passage_table)
        if (&place.gold_pos == spot) return true;
    if (item_in_list(game.level_items, spot) || item_in_list(game.player.creature.carried, spot)) return true;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
        if (&monster->creature.location == spot || item_in_list(monster->creature.carried, spot)) return true;
    return false;
}

bool scare_scroll_at(int x, int y) {
    if (shown_at(x, y) != SCROLL) return false;
    entity* item = item_at(y, x);
    return item != nullptr && is_scare_monster_scroll(item);
}

// The caller's best and aim carry over between calls, so a passage's exits compete with those of
// the room already weighed. The distance runs from exit to goal, not from the monster.
void weigh_exits(room* place, map_pos goal, int& best, map_pos*& aim) {
    if (place == nullptr) return;
    for (int i = 0; i < place->exit_count && i < MAX_EXITS; ++i) {
        map_pos& exit = place->exits[i];
        int d = distance_squared(exit, goal);
        if (d < best) {
            aim = &exit;
            best = d;
        }
    }
}

// A dragon in line with the player and close enough may breathe flame.
bool dragon_breathes(entity* dragon) {
    const creature_view& mc = dragon->creature;
    map_pos player = *player_spot();
    int dx = player.x - mc.location.x;
    int dy = player.y - mc.location.y;
    bool in_line = dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy);
    // The die is thrown last, so the one chance in five applies once the other conditions hold.
    if (!in_line || distance_squared(mc.location, player) > BREATH_REACH || (mc.flags & CR_CANCELLED) || rnd(5) != 0)
        return false;
    game.dir_delta = map_pos{static_cast<int8_t>(sign_of(dx)), static_cast<int8_t>(sign_of(dy))};
    fire_bolt(mc.location, game.dir_delta, "flame");
    game.player_running = false;
    game.rest_turns = 0;
    game.repeat_count = 0;
    return true;
}

entity* item_with_location(const map_pos* spot) {
    for (entity* item = game.level_items; item != nullptr; item = item->next)
        if (&item->item.location == spot) return item;
    return nullptr;
}

void pick_up_target(entity* monster, entity* item) {
    creature_view& mc = monster->creature;
    list_detach(game.level_items, item);
    list_attach(mc.carried, item);
    map_char(item->item.location) = bare_floor(mc.room_ref);
    // With the item off the floor list, choose_target can't pick it again.
    mc.target = choose_target(monster);
}

void step_to_chase_square(entity* monster) {
    creature_view& mc = monster->creature;
    map_pos step = game.chase_step;
    put_char(mc.location.y, mc.location.x, mc.under_char);
    if (step == mc.location) return;
    // A stumble can land beside a disguised mimic's square; two never share one.
    entity* occupant = monster_on(step);
    if (occupant != nullptr && occupant != monster) return;
    char seen = char_at(step.y, step.x);
    bool dark = mc.room_ref != nullptr && (mc.room_ref->flags & RM_DARK);
    // Floor in a dark room is remembered as blank, so no dot is left behind when the monster moves
    // on. The room tested is the one being left, as room_ref changes only below.
    mc.under_char = seen == '.' && dark && !player_has(CR_BLIND) ? ' ' : seen;
    room* place = room_at(step);
    if (place != nullptr && place != mc.room_ref) {
        mc.room_ref = place;
        mc.target = choose_target(monster);
    }
    monster_on(mc.location) = nullptr;
    monster_on(step) = monster;
    mc.location = step;
}

void show_moved_monster(entity* monster) {
    const creature_view& mc = monster->creature;
    const creature_view& player = game.player.creature;
    bool visible_kind = !player_has(CR_BLIND) && (!(mc.flags & CR_INVISIBLE) || player_has(CR_SEE_INVISIBLE));
    bool in_view = next_to(mc.location, player.location) ||
                   (mc.room_ref == player.room_ref && place_lit(player.room_ref));
    // In plain view a mimic keeps its disguise; detection shows the true letter.
    if (visible_kind && in_view) put_char(mc.location.y, mc.location.x, mc.shown_as);
    else if (player_has(CR_DETECTS_MONSTERS)) put_standout_char(mc.location.y, mc.location.x, mc.letter);
}

bool still_on_level(const entity* monster) {
    for (entity* other = game.level_monsters; other != nullptr; other = other->next)
        if (other == monster) return true;
    return false;
}

}  // namespace

void move_monsters(int) {
    // A monster's move may take others off the level (a breath, a theft), so
    // each is looked for again before it is handled.
    std::vector<entity*> order;
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next) order.push_back(monster);
    for (entity* monster : order) {
        if (!still_on_level(monster)) continue;
        creature_view& mc = monster->creature;
        if ((mc.flags & CR_HELD) || !(mc.flags & CR_AWAKE)) continue;
        // A slowed monster moves only on turns when the toggle is set, every other one; a hasted
        // one gets a second move.
        if (!(mc.flags & CR_SLOWED) || mc.turn_toggle) {
            // After -1 the record is gone, so mc must not be touched again, not even for the
            // toggle.
            if (move_monster(monster) == -1) continue;
        }
        if (mc.flags & CR_HASTED) {
            if (move_monster(monster) == -1) continue;
        }
        mc.turn_toggle = !mc.turn_toggle;
    }
}

int move_monster(entity* monster) {
    creature_view& mc = monster->creature;
    // Must come before the target is read through below.
    if (mc.target == nullptr || !destination_lives(mc.target)) mc.target = player_spot();
    room* place = mc.room_ref;
    int best = FAR_AWAY;
    bool arrived = false;

    // A gold seeker in a room without gold goes for the player.
    if ((mc.flags & CR_GOLD_SEEKER) && place != nullptr && place->gold_value == 0) mc.target = player_spot();
    room* target_place = mc.target == player_spot() ? game.player.creature.room_ref : room_at(*mc.target);
    bool at_door = map_char(mc.location) == '+';

    map_pos* aim = nullptr;
    bool same_place = place == target_place;
    if (!same_place) {
        weigh_exits(place, *mc.target, best, aim);
        // A door belongs to a room and to a passage, so the monster may leave by the exits of
        // either.
        if (at_door) {
            place = &game.passage_table[map_flag(mc.location) & PLACE_PASSAGE_NO];
            if (place == target_place) same_place = true;
            else weigh_exits(place, *mc.target, best, aim);
        }
        // A place without exits leaves nothing to head for but the goal itself.
        if (aim == nullptr) aim = mc.target;
    }
    if (same_place) {
        aim = mc.target;
        if (mc.letter == 'D' && dragon_breathes(monster)) return 0;
    }

    if (!pick_chase_step(monster, aim)) {
        // False means that the goal or the player's square is reached. Running into the player on
        // the way to something else is an attack as well.
        if (aim == player_spot() || game.chase_step == *player_spot()) return monster_attacks(monster);
        if (aim == mc.target) {
            if (entity* item = item_with_location(mc.target)) pick_up_target(monster, item);
            if (mc.letter != 'F') arrived = true;
        }
    } else if (mc.letter == 'F') {
        // An 'F' keeps its square while there is still ground to cover.
        return 0;
    }

    step_to_chase_square(monster);
    show_moved_monster(monster);
    // A monster that has reached its goal drops out of move_monsters until something wakes it. If
    // picking up an item gave it a new target elsewhere, it stays awake.
    if (arrived && *mc.target == mc.location) mc.flags &= static_cast<uint16_t>(~CR_AWAKE);
    return 0;
}

// Returns true while the monster still has ground to cover, and leaves its next square in
// game.chase_step either way.
bool pick_chase_step(entity* monster, map_pos* target) {
    creature_view& mc = monster->creature;
    int d;
    // A confused monster stumbles 4 times in 5, an 'I' 1 time in 5 and a 'B' half the time.
    bool stumbles = ((mc.flags & CR_CONFUSED) && rnd(5) != 0) || (mc.letter == 'I' && rnd(5) == 0) ||
                    (mc.letter == 'B' && rnd(2) == 0);
    if (stumbles) {
        game.chase_step = *random_step(monster);
        d = distance_squared(game.chase_step, *target);
        if (rnd(20) == 0) mc.flags &= static_cast<uint16_t>(~CR_CONFUSED);
    } else {
        // The monster's own square is the first candidate, so it stays put when no neighbour is
        // nearer or as near.
        d = distance_squared(mc.location, *target);
        game.chase_step = mc.location;
        int ties = 1;
        for (int x = mc.location.x - 1; x <= mc.location.x + 1; ++x) {
            for (int y = mc.location.y - 1; y <= mc.location.y + 1; ++y) {
                // Checked before the coordinates are narrowed to int8_t and before the map is
                // read.
                if (x < 0 || x >= MAP_COLS || y < 0 || y >= MAP_ROWS) continue;
                map_pos square{static_cast<int8_t>(x), static_cast<int8_t>(y)};
                if (!corner_clear(mc.location, square)) continue;
                if (!is_walkable(shown_at(x, y))) continue;
                if (scare_scroll_at(x, y)) continue;
                entity* there = monster_on(square);
                if (there != nullptr && there->creature.letter == 'M') continue;
                int e = distance_squared(square, *target);
                // A nearer square restarts the count of ties. An equal one replaces the choice
                // with chance 1/2 for the second and 1/3 for the third, which leaves all tied
                // squares equally likely.
                if (e < d) {
                    game.chase_step = square;
                    d = e;
                    ties = 1;
                } else if (e == d && rnd(++ties) == 0) {
                    game.chase_step = square;
                }
            }
        }
    }
    return !(d == 0 || game.chase_step == *player_spot());
}

map_pos* choose_target(entity* monster) {
    const creature_view& mc = monster->creature;
    int chance = monster_row(mc.letter).carry_chance;
    if (chance <= 0) return player_spot();
    if (mc.room_ref == game.player.creature.room_ref || can_see_monster(monster)) return player_spot();
    for (entity* item = game.level_items; item != nullptr; item = item->next) {
        // pick_chase_step steers round these scrolls, so they make no useful goal.
        if (is_scare_monster_scroll(item)) continue;
        // Each item in the room gets its own roll, in list order, and the first to pass that no
        // monster is heading for wins.
        if (room_at(item->item.location) != mc.room_ref || rnd(100) >= chance) continue;
        bool claimed = false;
        for (entity* other = game.level_monsters; other != nullptr && !claimed; other = other->next)
            claimed = other->creature.target == &item->item.location;
        if (!claimed) return &item->item.location;
    }
    return player_spot();
}

void runto(map_pos spot) {
    entity* monster = monster_on(spot);
    if (monster == nullptr) {
        show_message("couldn't find monster in runto at (%d,%d)", spot.y, spot.x);
        return;
    }
    creature_view& mc = monster->creature;
    mc.flags = static_cast<uint16_t>((mc.flags & ~CR_HELD) | CR_AWAKE);
    mc.target = choose_target(monster);
}

entity* wake_monster(int row, int col) {
    entity* monster = game.monster_at[col][row];
    if (monster == nullptr) {
        show_message("can't find monster in wake_monster");
        return nullptr;
    }
    creature_view& mc = monster->creature;
    creature_view& player = game.player.creature;
    // A sleeping hostile monster wakes two times in three, unless it is held or the player wears
    // the stealth ring.
    if (!(mc.flags & CR_AWAKE) && rnd(3) != 0 && (mc.flags & CR_HOSTILE) && !(mc.flags & CR_HELD) &&
        !wears_ring(R_STEALTH)) {
        mc.target = player_spot();
        mc.flags |= CR_AWAKE;
    }
    if (mc.letter == 'U' && !player_has(CR_BLIND) && !(mc.flags & (CR_GAZE_SPENT | CR_CANCELLED)) &&
        (mc.flags & CR_AWAKE)) {
        map_pos spot{static_cast<int8_t>(col), static_cast<int8_t>(row)};
        if (place_lit(player.room_ref) || next_to(spot, player.location)) {
            // Spent before the saving throw, so a gaze the player resists is used up too.
            mc.flags |= CR_GAZE_SPENT;
            if (!player_save(SAVE_MAGIC)) {
                int turns = rnd(20);
                turns += spread(20);
                // Confusion already running is prolonged on its own fuse instead of starting a
                // second one.
                if (player_has(CR_CONFUSED)) lengthen_fuse(end_confusion, turns);
                else start_fuse(end_confusion, 0, turns, PHASE_AFTER);
                player.flags |= CR_CONFUSED;
                show_message("the umber hulk's gaze has confused you");
            }
        }
    }
    // Reached when the roll above left it asleep: it wakes anyway, but heads for the gold of the
    // player's room if there is any.
    if ((mc.flags & CR_GOLD_SEEKER) && !(mc.flags & CR_AWAKE)) {
        mc.flags |= CR_AWAKE;
        room* place = player.room_ref;
        mc.target = place != nullptr && place->gold_value != 0 ? &place->gold_pos : player_spot();
    }
    return monster;
}

void rouse_all_monsters() {
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
        runto(monster->creature.location);
}

void retarget_monsters(const map_pos* old_target) {
    for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
        if (monster->creature.target == old_target) monster->creature.target = player_spot();
}

// For -7 this is 0 - 1 = -1.
int sign_of(int n) { return (n > 0) - (n < 0); }
