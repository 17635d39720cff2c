/*
 * Carries out a zap. zap_command takes a stick from the pack, turns away one without charges or
 * one the player is too weak for, hands it to apply_stick to branch on the kind, and then takes
 * one charge. Aimed effects read their direction from game.dir_delta, which must be set before
 * they run. Some of them then store the target's map position in that same variable, so it no
 * longer holds a direction afterwards. Single monsters are looked for along that direction, while
 * drain_life picks its victims by room and passage.
 */
#include "items/sticks.h"

#include <array>
#include <cctype>

#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/text.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "dungeon/view.h"
#include "items/missiles.h"
#include "items/pack.h"
#include "monsters/monster_creation.h"
#include "monsters/pursuit.h"

namespace {

// A random room square that shows bare floor is looked for this many times
// before the monster is left where it is.
constexpr int TELEPORT_TRIES = 500;

creature_view& player() { return game.player.creature; }

void clear_flag(uint16_t& flags, uint16_t flag) { flags = static_cast<uint16_t>(flags & ~flag); }

// The first square along the zap's direction that a creature could not walk
// onto (doors let the search through), and the monster standing there.
entity* monster_in_line() {
    // Without a direction the loop below would stay on one square for ever.
    if (game.dir_delta == map_pos{}) return nullptr;
    map_pos spot = player().location;
    while (on_map(spot) && is_walkable(shown_at(spot.x, spot.y))) spot = offset(spot, game.dir_delta);
    return on_map(spot) ? monster_on(spot) : nullptr;
}

void light_room() {
    game.stick_known[WS_LIGHT] = true;
    room* place = player().room_ref;
    if (place == nullptr || (place->flags & RM_ABSENT)) {
        show_message("the corridor glows and then fades");
        return;
    }
    clear_flag(place->flags, RM_DARK);
    enter_room(player().location);
    add_message("the room is lit");
    if (!game.terse) add_message(" by a shimmering blue light");
    end_message();
}

// Hits only the square next to the player. The stick serves as the weapon, so its own damage
// fields are rewritten for the blow: one time in twenty 3d8 + 9, or 12 to 33, and otherwise 1d8 +
// 3, or 4 to 11.
void strike(entity* stick) {
    map_pos target = offset(player().location, game.dir_delta);
    game.dir_delta = target;
    if (!on_map(target)) return;
    entity* monster = monster_on(target);
    if (monster == nullptr) return;
    if (rnd(20) == 0) {
        copy_text(stick->item.wield_damage, "3d8", sizeof stick->item.wield_damage);
        stick->item.damage_bonus = 9;
    } else {
        copy_text(stick->item.wield_damage, "1d8", sizeof stick->item.wield_damage);
        stick->item.damage_bonus = 3;
    }
    player_attacks(target, monster->creature.letter, stick, false);
}

// Makes a new monster out of the same entity, so the entity is taken off the level list first, and
// what it carries and stands on is saved and put back afterwards. The old letter can come up again
// among the 26; then the zap does not make the stick known.
void polymorph(entity* monster) {
    creature_view& mc = monster->creature;
    map_pos spot = mc.location;
    entity* carried = mc.carried;
    char under = mc.under_char;
    char old_letter = mc.letter;
    bool was_seen = can_see_monster(monster);
    list_detach(game.level_monsters, monster);
    if (was_seen) put_char(spot.y, spot.x, map_char(spot));
    game.dir_delta = spot;
    char letter = static_cast<char>(rnd(26) + 'A');
    make_monster(monster, letter, spot);
    if (can_see_monster(monster)) put_char(spot.y, spot.x, letter);
    mc.carried = carried;
    mc.under_char = under;
    if (letter != old_letter) game.stick_known[WS_POLYMORPH] = true;
}

void cancel(entity* monster) {
    creature_view& mc = monster->creature;
    clear_flag(mc.flags, CR_INVISIBLE | CR_CONFUSE_ON_HIT);
    mc.flags |= CR_CANCELLED;
    mc.shown_as = mc.letter;
}

bool shows_bare_floor(map_pos spot) {
    return shown_at(spot.x, spot.y) == '.' && !(spot == player().location);
}

// Somewhere in a random room that shows bare floor (never the player's own
// square); the monster's own square when none turns up.
map_pos far_floor_spot(map_pos old) {
    // The tries are limited because a level may show no bare floor at all.
    for (int tries = 0; tries < TELEPORT_TRIES; ++tries) {
        map_pos spot = random_floor_spot();
        if (shows_bare_floor(spot)) return spot;
    }
    return old;
}

void move_in_monster_map(entity* monster, map_pos from, map_pos to) {
    // Clearing must come first: when from and to are the same square, the other order would wipe
    // the monster off the map.
    monster_on(from) = nullptr;
    monster_on(to) = monster;
    monster->creature.location = to;
}

void teleport_monster(entity* monster, bool away) {
    creature_view& mc = monster->creature;
    map_pos old = mc.location;
    // Gives the square back before under_char is overwritten below. Only a capital letter on the
    // screen is replaced.
    if (std::isupper(static_cast<unsigned char>(char_at(old.y, old.x)))) put_char(old.y, old.x, mc.under_char);
    map_pos spot;
    if (away) {
        spot = far_floor_spot(old);
        mc.location = spot;
        mc.room_ref = room_at(spot);
        // Read before the monster is drawn there, or it would remember its own letter as the
        // floor.
        mc.under_char = char_at(spot.y, spot.x);
        if (can_see_monster(monster)) put_char(spot.y, spot.x, mc.shown_as);
        else if (player().flags & CR_DETECTS_MONSTERS) put_standout_char(spot.y, spot.x, mc.letter);
    } else {
        spot = offset(player().location, game.dir_delta);
        // Another monster (a mimic the search saw through) keeps its square.
        entity* there = on_map(spot) ? monster_on(spot) : nullptr;
        if (!on_map(spot) || (there != nullptr && there != monster)) spot = old;
        if (!(spot == old)) mc.under_char = char_at(spot.y, spot.x);
    }
    move_in_monster_map(monster, old, spot);
    if (mc.letter == 'F') clear_flag(player().flags, CR_HELD);
}

void change_monster(int kind) {
    entity* monster = monster_in_line();
    if (monster == nullptr) return;
    creature_view& mc = monster->creature;
    // Done before the switch, since polymorph can change the letter that is tested.
    if (mc.letter == 'F') clear_flag(player().flags, CR_HELD);
    switch (kind) {
        case WS_POLYMORPH: polymorph(monster); break;
        case WS_CANCELLATION: cancel(monster); break;
        case WS_TELEPORT_AWAY: teleport_monster(monster, true); break;
        default: teleport_monster(monster, false); break;
    }
    mc.flags |= CR_AWAKE;
    // Points at the player's live position, not a copy, so the target moves along with the player.
    mc.target = &player().location;
}

// Haste and slowness cancel out before they add: a slowed monster needs one zap to become normal
// and a second to be hasted, and further haste changes nothing.
void change_speed(bool haste) {
    entity* monster = monster_in_line();
    if (monster == nullptr) return;
    creature_view& mc = monster->creature;
    if (haste) {
        if (mc.flags & CR_SLOWED) clear_flag(mc.flags, CR_SLOWED);
        else mc.flags |= CR_HASTED;
    } else {
        if (mc.flags & CR_HASTED) clear_flag(mc.flags, CR_HASTED);
        else mc.flags |= CR_SLOWED;
        mc.turn_toggle = true;
    }
    game.dir_delta = mc.location;
    runto(mc.location);
}

// The missile is a local entity that lives only for this call, and the square it ended on is read
// back from it after the flight. A monster there that fails its save is struck; with a save made,
// or nobody there, the missile just vanishes.
void magic_missile() {
    game.stick_known[WS_MAGIC_MISSILE] = true;
    entity missile;
    missile.item.item_class = GOLD;
    copy_text(missile.item.thrown_damage, "1d4", sizeof missile.item.thrown_damage);
    copy_text(missile.item.wield_damage, "0d0", sizeof missile.item.wield_damage);
    missile.item.hit_bonus = 100;
    missile.item.damage_bonus = 1;
    missile.item.flags = IT_MISSILE;
    missile.item.quantity = 1;
    if (game.wielded_weapon != nullptr) missile.item.fired_by = game.wielded_weapon->item.kind;
    fly_missile(&missile, game.dir_delta.y, game.dir_delta.x);
    map_pos end = missile.item.location;
    entity* monster = monster_on(end);
    if (monster != nullptr && !monster_save(SAVE_MAGIC, monster)) {
        missile_hits_monster(end.y, end.x, &missile);
        return;
    }
    show_message(game.terse ? "missle vanishes" : "the missle vanishes with a puff of smoke");
}

bool on_door(map_pos spot) { return map_char(spot) == '+'; }

room* door_passage(map_pos door) { return &game.passage_table[map_flag(door) & PLACE_PASSAGE_NO]; }

// A door belongs to a room and to a passage. So besides sharing the player's room, a monster
// counts when it is in the passage whose door the player stands on, or on a door of the passage
// the player stands in.
bool drained_with_player(const entity* monster) {
    const creature_view& mc = monster->creature;
    room* place = player().room_ref;
    if (mc.room_ref == place) return true;
    if (on_door(player().location) && mc.room_ref == door_passage(player().location)) return true;
    return place != nullptr && (place->flags & RM_ABSENT) && on_door(mc.location) &&
           door_passage(mc.location) == place;
}

void apply_stick(entity* stick) {
    int kind = stick->item.kind;
    switch (kind) {
        case WS_LIGHT: light_room(); break;
        case WS_STRIKING: strike(stick); break;
        case WS_LIGHTNING: case WS_FIRE: case WS_COLD: {
            const char* name = kind == WS_LIGHTNING ? "bolt" : kind == WS_FIRE ? "flame" : "ice";
            fire_bolt(player().location, game.dir_delta, name);
            game.stick_known[static_cast<std::size_t>(kind)] = true;
            break;
        }
        case WS_POLYMORPH: case WS_TELEPORT_AWAY: case WS_TELEPORT_TO: case WS_CANCELLATION:
            change_monster(kind);
            break;
        case WS_MAGIC_MISSILE: magic_missile(); break;
        case WS_HASTE_MONSTER: change_speed(true); break;
        case WS_SLOW_MONSTER: change_speed(false); break;
        case WS_DRAIN_LIFE: drain_life(); break;
        case WS_NOTHING: break;
        // An unknown kind still costs a charge, since zap_command takes it whatever happened here.
        default: show_message("what a bizarre schtick!"); break;
    }
}

}  // namespace

void zap_command() {
    entity* stick = get_item("zap with", STICK);
    if (stick == nullptr) return;
    if (stick->item.item_class != STICK) {
        game.command_took_time = false;
        show_message("you can't zap with that!");
        return;
    }
    if (stick->item.ac_or_charges <= 0) {
        show_message("nothing happens");
        return;
    }
    // The halving in drain_life would take 1 point down to 0; 2 points leave 1.
    if (stick->item.kind == WS_DRAIN_LIFE && player().stats.hit_points < 2) {
        show_message("you are too weak to use it");
        return;
    }
    // The question is answered; a zap that says nothing leaves the line clear.
    show_message("");
    apply_stick(stick);
    --stick->item.ac_or_charges;
}

void drain_life() {
    // Victims are gathered before any is hurt, because a kill may change the level list during the
    // walk. Once the array is full, further monsters are spared.
    std::array<entity*, MAX_DRAIN_TARGETS> drain_targets{};
    int count = 0;
    for (entity* monster = game.level_monsters; monster != nullptr && count < MAX_DRAIN_TARGETS;
         monster = monster->next)
        if (drained_with_player(monster)) drain_targets[static_cast<std::size_t>(count++)] = monster;
    // Leaves before the halving, so an empty catch costs no hit points, and before the division by
    // count.
    if (count == 0) {
        show_message("you have a tingling feeling");
        return;
    }
    int16_t& hit_points = player().stats.hit_points;
    hit_points = static_cast<int16_t>(hit_points / 2);
    // With 21 points and 3 victims the player drops to 10 and each victim loses 3; the rest of the
    // division is lost. More victims than points left gives a loss of 0.
    int loss = hit_points / count;
    for (int i = 0; i < count; ++i) {
        entity* monster = drain_targets[static_cast<std::size_t>(i)];
        creature_view& mc = monster->creature;
        mc.stats.hit_points = static_cast<int16_t>(mc.stats.hit_points - loss);
        if (mc.stats.hit_points < 1) monster_killed(monster, can_see_monster(monster));
        else runto(mc.location);
    }
}
