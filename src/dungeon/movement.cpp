/*
 * Turns a direction into what happens on the target square, and holds the player's other changes
 * of place and pace: runs, random steps, haste and teleporting. step_player picks the target,
 * try_square decides between stepping, fighting, springing a trap or being blocked, and
 * move_player_to carries out a step. A blocked run may be turned by turn_with_passage and tried
 * again within the same call. The run state, the target and whether the command took time live in
 * the shared game record.
 */
#include "dungeon/movement.h"

#include <array>
#include <cctype>

#include "combat/melee.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "dungeon/traps.h"
#include "dungeon/view.h"
#include "effects/timed_effects.h"

namespace {

struct direction_entry {
    char letter;
    int8_t dx;
    int8_t dy;
};

constexpr auto directions = std::to_array<direction_entry>({
    {'h', -1, 0}, {'j', 0, 1}, {'k', 0, -1}, {'l', 1, 0},
    {'y', -1, -1}, {'u', 1, -1}, {'b', -1, 1}, {'n', 1, 1},
});
static_assert(directions.size() == 8);

map_pos& player_pos() { return game.player.creature.location; }

void stop_without_time() {
    game.player_running = false;
    game.command_took_time = false;
}

// A passage continues on a square of its own or through a door.
bool passage_goes_on(int x, int y) {
    return (game.map_flags[x][y] & PLACE_CORRIDOR) || game.map_chars[x][y] == '+';
}

// With passgo, a run that meets the end of a straight stretch follows the
// passage round the bend, unless it could go either way.
bool turn_with_passage(int& dx, int& dy) {
    if (!game.passgo || !game.player_running) return false;
    const room* place = game.player.creature.room_ref;
    if (place == nullptr || !(place->flags & RM_ABSENT)) return false;
    if (game.player.creature.flags & CR_BLIND) return false;
    map_pos p = player_pos();
    switch (game.run_direction) {
        case 'h':
        case 'l': {
            bool up = p.y != 1 && passage_goes_on(p.x, p.y - 1);
            bool down = p.y != screen_lines() - 2 && passage_goes_on(p.x, p.y + 1);
            // Equal means a dead end or a fork, and the run stops. With just the lower square
            // open, a run along 'l' becomes 'j' with dx 0 and dy 1, from which step_player works
            // out its next target.
            if (up == down) return false;
            game.run_direction = up ? 'k' : 'j';
            dx = 0;
            dy = up ? -1 : 1;
            return true;
        }
        case 'j':
        case 'k': {
            bool left = p.x != 0 && passage_goes_on(p.x - 1, p.y);
            bool right = p.x != screen_cols() - 1 && passage_goes_on(p.x + 1, p.y);
            if (left == right) return false;
            game.run_direction = left ? 'h' : 'l';
            dx = left ? -1 : 1;
            dy = 0;
            return true;
        }
        default:
            return false;
    }
}

bool off_the_level(map_pos p) {
    // The top and bottom rows are no part of the level: on a screen of 24 lines, rows 1 to 22 are
    // valid.
    return p.x < 0 || p.x >= screen_cols() || p.y < 1 || p.y > screen_lines() - 2;
}

void move_player_to(map_pos target, uint8_t target_flags) {
    map_pos& p = player_pos();
    put_char(p.y, p.x, map_char(p));
    // Stepping out of a doorway into the passage.
    if ((target_flags & PLACE_CORRIDOR) && map_char(game.previous_pos) == '+') leave_room(target);
    p = target;
    // Drawn where he stands at once: until the next view update, a message's
    // refresh (or a save taken while it waits for a stopped terminal) would
    // show the player nowhere.
    put_char(p.y, p.x, '@');
}

// Of these results, blocked alone lets step_player look for a bend in the passage.
enum class step_result { moved, blocked, done };

// One attempt at the target square; `done` when the move is over without the
// player stepping there.
step_result try_square(map_pos target) {
    entity& player = game.player;
    if (!corner_clear(player_pos(), target)) {
        stop_without_time();
        return step_result::done;
    }
    uint8_t flags = map_flag(target);
    char ch = shown_at(target.x, target.y);
    // A hidden trap is floor without PLACE_KNOWN. Changing ch along with the map makes it spring
    // in this same step, through the '^' case below.
    if (!(flags & PLACE_KNOWN) && ch == '.') {
        map_char(target) = '^';
        map_flag(target) |= PLACE_KNOWN;
        ch = '^';
    } else if ((player.creature.flags & CR_HELD) && ch != 'F') {
        show_message("you are being held");
        return step_result::done;
    }
    switch (ch) {
        case ' ':
        case '-':
        case '|':
            return step_result::blocked;
        case '#':
        case '.':
            break;
        case '+':
            game.player_running = false;
            // A door reached from a passage square leads into a room; one reached from inside the
            // room changes nothing about where the player is.
            if (map_flag(player_pos()) & PLACE_CORRIDOR) enter_room(target);
            break;
        case '^': {
            int kind = spring_trap(target);
            // The trapdoor and the teleport trap have already put the player elsewhere.
            if (kind == TRAPDOOR || kind == TELEPORT_TRAP) return step_result::done;
            break;
        }
        default:
            game.player_running = false;
            // The second test catches a monster whose look is no capital letter, which would
            // otherwise be stepped onto like an item.
            if (std::isupper(static_cast<unsigned char>(ch)) || monster_on(target) != nullptr) {
                player_attacks(target, ch, game.wielded_weapon, false);
                return step_result::done;
            }
            if (ch != '%') game.pending_pickup = ch;
            break;
    }
    move_player_to(target, flags);
    return step_result::moved;
}

}  // namespace

bool direction_step(int key, map_pos& step) {
    int letter = std::tolower(key);
    for (const direction_entry& d : directions)
        if (d.letter == letter) {
            step = map_pos{d.dx, d.dy};
            return true;
        }
    return false;
}

void step_player(int dy, int dx) {
    game.run_first_step = false;
    if (game.stuck_turns > 0) {
        --game.stuck_turns;
        show_message("you are still stuck in the bear trap");
        return;
    }
    entity& player = game.player;
    // About four confused steps in five go astray. random_step gives back the player's own square
    // when its draw is unusable, and such a step costs no time.
    if ((player.creature.flags & CR_CONFUSED) && rnd(5) != 0) {
        game.move_target = *random_step(&player);
        if (game.move_target == player_pos()) {
            stop_without_time();
            return;
        }
    } else {
        game.move_target = offset(player_pos(), dx, dy);
    }
    for (;;) {
        // try_square indexes the maps, so a target off the level must not reach it. It counts as a
        // wall, and a run may still turn there.
        if (!off_the_level(game.move_target)) {
            step_result result = try_square(game.move_target);
            if (result != step_result::blocked) return;
        }
        if (!turn_with_passage(dx, dy)) {
            // Bumping into a wall takes no time.
            stop_without_time();
            return;
        }
        mark_run_turn();
        game.move_target = offset(player_pos(), dx, dy);
    }
}

void start_run(char direction) {
    game.player_running = true;
    game.command_took_time = false;
    game.run_direction = direction;
}

void mark_run_turn() {
    uint8_t& flags = map_flag(player_pos());
    // The mark stays on the square, so a later run round the same bend does not refresh again.
    if (flags & PLACE_MAPPED) return;
    if (game.jump) refresh_window();
    flags |= PLACE_MAPPED;
}

map_pos* random_step(entity* creature) {
    // The next call overwrites this, so a caller that keeps the result must copy it, as
    // step_player does.
    static map_pos chosen;
    map_pos own = creature->creature.location;
    // Each axis moves by -1, 0 or 1, so one draw in nine is the creature's own square. Every
    // unusable draw also ends as staying put, without a second try.
    int y = rnd(3) + own.y - 1;
    int x = rnd(3) + own.x - 1;
    chosen = own;
    if (x == own.x && y == own.y) return &chosen;
    if (y < 0 || y >= screen_lines() - 1 || x < 0 || x >= screen_cols()) return &chosen;
    map_pos spot{static_cast<int8_t>(x), static_cast<int8_t>(y)};
    if (!corner_clear(own, spot)) return &chosen;
    char ch = shown_at(x, y);
    if (!is_walkable(ch)) return &chosen;
    // The item list is searched just where a scroll shows; a scare monster scroll keeps the
    // creature where it is.
    if (ch == SCROLL) {
        for (entity* item = game.level_items; item != nullptr; item = item->next)
            if (item->item.location == spot) {
                if (is_scare_monster_scroll(item)) return &chosen;
                break;
            }
    }
    chosen = spot;
    return &chosen;
}

bool hasten_player(bool from_potion) {
    uint16_t& flags = game.player.creature.flags;
    if (flags & CR_HASTED) {
        // Haste on top of haste adds 0 to 7 helpless turns. The pending end_haste timer is stopped
        // because the haste ends here at once.
        game.helpless_turns += rnd(8);
        flags &= static_cast<uint16_t>(~CR_AWAKE);
        stop_timer(end_haste);
        flags &= static_cast<uint16_t>(~CR_HASTED);
        show_message("you faint from exhaustion");
        return false;
    }
    flags |= CR_HASTED;
    // A potion's haste gets a fuse of 4 to 7. Otherwise no timer is started here, and ending the
    // haste is left to others.
    if (from_potion) start_fuse(end_haste, 0, rnd(4) + 4, PHASE_AFTER);
    return true;
}

int teleport() {
    creature_view& player = game.player.creature;
    put_char(player.location.y, player.location.x, map_char(player.location));
    int index;
    map_pos spot;
    do {
        index = random_room();
        spot = random_room_spot(game.room_table[index]);
    } while (!is_walkable(shown_at(spot.x, spot.y)));
    // In a new room, leave_room must run while the location still holds the old square, and
    // enter_room after it has changed. Within the same room a view update is enough.
    if (&game.room_table[index] != player.room_ref) {
        leave_room(spot);
        player.location = spot;
        enter_room(spot);
    } else {
        player.location = spot;
        refresh_view(true);
    }
    put_char(spot.y, spot.x, '@');
    if (player.flags & CR_HELD) release_fungus_grip();
    // The bear trap, the repeat count, the run and the typed-ahead keys belong to the old square
    // and must not act on the new one.
    game.stuck_turns = 0;
    game.repeat_count = 0;
    game.player_running = false;
    flush_typeahead();
    return index;
}
