/*
 * Flies one bolt a square at a time, draws its trail, strikes what stands in the way and then puts
 * the map's characters back. At any moment the bolt threatens either the player or the monsters,
 * as hurts_player says. Meeting a possible victim or bouncing hands the threat to the other side,
 * while just_turned stops one encounter and the bounce after it from switching it twice. The
 * flight ends at a hit or after BOLT_REACH squares.
 */
#include "items/bolts.h"

#include <array>
#include <cstring>

#include "combat/melee.h"
#include "core/game_end.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/text.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "items/missiles.h"
#include "monsters/pursuit.h"

namespace {

// The death cause of the player's own bolt.
constexpr char OWN_BOLT = 'b';

// Rows grow downward, so a diagonal with equal signs such as (1, 1) is a backslash, and one with
// opposite signs such as (1, -1) sums to 0 and is a slash.
char bolt_char(map_pos direction) {
    int sum = direction.x + direction.y;
    if (sum == -2 || sum == 2) return '\\';
    if (sum == 0) return '/';
    return direction.y != 0 ? '|' : '-';
}

// Rock, a wall, a door (but not the one the player stands in) or the map's
// own edge turn the bolt back.
bool bounces_off(map_pos p) {
    if (!on_map(p)) return true;
    char ch = shown_at(p.x, p.y);
    return ch == ' ' || ch == '-' || ch == '|' || (ch == '+' && !(p == game.player.creature.location));
}

// The thrown 6d6 matches roll(6, 6) in strike_player, so both sides face the same dice.
entity make_bolt_weapon() {
    entity bolt;
    bolt.item.item_class = WEAPON;
    bolt.item.kind = W_BOLT;
    copy_text(bolt.item.thrown_damage, "6d6", sizeof bolt.item.thrown_damage);
    copy_text(bolt.item.wield_damage, "0d0", sizeof bolt.item.wield_damage);
    bolt.item.hit_bonus = 100;
    bolt.item.quantity = 1;
    return bolt;
}

void strike_player(const char* name, char cause) {
    int16_t& hit_points = game.player.creature.stats.hit_points;
    hit_points = static_cast<int16_t>(hit_points - roll(6, 6));
    if (hit_points <= 0) end_game(cause);
    if (game.terse) show_message("the %s hits", name);
    else show_message("you are hit by the %s", name);
}

}  // namespace

void fire_bolt(map_pos start, map_pos& direction, const char* name) {
    copy_text(game.bolt_name, name, sizeof game.bolt_name);
    entity bolt = make_bolt_weapon();
    // Worked out once for the flight: a bounce negates both components, and the opposite direction
    // is drawn with the same character.
    const char shown = bolt_char(direction);
    const bool own = start == game.player.creature.location;
    // A start off the map, or a square with no monster on it, leaves shooter null, and the cause
    // falls back to OWN_BOLT.
    entity* shooter = own || !on_map(start) ? nullptr : monster_on(start);
    const char cause = shooter != nullptr ? shooter->creature.letter : OWN_BOLT;

    std::array<map_pos, BOLT_REACH> path{};
    map_pos position = start;
    bool hurts_player = !own;
    bool just_turned = false;
    bool finished = false;
    int steps = 0;
    int bounces = 0;
    while (steps < BOLT_REACH && !finished) {
        position = offset(position, direction);
        if (bounces_off(position)) {
            // Between two bounces the bolt always crosses a square, so a
            // sound map never needs more; a broken one cannot hold it forever.
            if (++bounces > BOLT_REACH) break;
            if (!just_turned) hurts_player = !hurts_player;
            just_turned = false;
            // The position is still the wall's square, so the next step goes back over the last
            // one crossed. Going right from x 10 with a wall at 13, the six squares are 11, 12,
            // 12, 11, 10 and 9.
            direction = map_pos{static_cast<int8_t>(-direction.x), static_cast<int8_t>(-direction.y)};
            show_message("the %s bounces", name);
            continue;
        }
        entity* monster = monster_on(position);
        if (hurts_player) {
            if (position == game.player.creature.location) {
                hurts_player = false;
                just_turned = !just_turned;
                if (player_save(SAVE_MAGIC)) {
                    show_message("the %s whizzes by you", name);
                } else {
                    finished = true;
                    strike_player(name, cause);
                }
            }
        } else if (monster != nullptr) {
            creature_view& mc = monster->creature;
            hurts_player = true;
            just_turned = !just_turned;
            mc.under_char = map_char(position);
            if (!monster_save(SAVE_MAGIC, monster)) {
                bolt.item.location = position;
                finished = true;
                // A dragon takes no harm from flame. Finished is already set, so the bolt ends
                // here in spite of the message.
                if (mc.letter == 'D' && std::strcmp(name, "flame") == 0) {
                    add_message("the flame bounces");
                    if (!game.terse) add_message(" off the dragon");
                    end_message();
                } else {
                    missile_hits_monster(position.y, position.x, &bolt);
                }
            } else if (!(mc.letter == 'M' && mc.shown_as != 'M')) {
                // Reached when the monster made its save, except for an M shown as something else,
                // which a message would give away.
                if (own) runto(position);
                if (game.terse) show_message("%s misses", name);
                else show_message("the %s whizzes past the %s", name, monster_row(mc.letter).name);
            }
        }
        path[static_cast<std::size_t>(steps)] = position;
        put_char(position.y, position.x, shown);
        refresh_window();
        ++steps;
    }
    // After a bounce a square can be listed twice; restoring it again does no harm.
    for (int i = 0; i < steps; ++i) {
        map_pos spot = path[static_cast<std::size_t>(i)];
        put_char(spot.y, spot.x, map_char(spot));
    }
}
