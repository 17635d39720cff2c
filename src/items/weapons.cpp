#include "items/weapons.h"

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/scheduler.h"
#include "display/message_line.h"
#include "dungeon/level_map.h"
#include "items/item_names.h"
#include "items/pack.h"

namespace {

entity*& pack() { return game.player.creature.carried; }

// One item taken off the pack for a throw: the whole record when it is the
// last, else a copy of one. A copy keeps its group, so it stacks again when
// it is picked up, and a group counts once in the load whatever its size.
entity* take_one_to_throw(entity* item) {
    if (item->item.quantity < 2) {
        list_detach(pack(), item);
        --game.pack_count;
        // Thrown away, the amulet no longer counts as carried.
        if (item->item.item_class == AMULET) game.has_amulet = false;
        return item;
    }
    --item->item.quantity;
    if (item->item.missile_group == 0) --game.pack_count;
    entity* thrown = new_entity();
    *thrown = *item;
    thrown->next = thrown->prev = nullptr;
    thrown->item.quantity = 1;
    return thrown;
}

}  // namespace

void wield_command() {
    entity* wielded = game.wielded_weapon;
    if (wielded != nullptr && (wielded->item.flags & IT_CURSED)) {
        release_check(wielded);
        return;
    }
    entity* item = get_item("wield", WEAPON);
    if (item == nullptr) {
        game.command_took_time = false;
        return;
    }
    if (item->item.item_class == ARMOUR) {
        show_message("you can't wield armor");
        game.command_took_time = false;
        return;
    }
    if (in_use_check(item)) {
        game.command_took_time = false;
        return;
    }
    const char* name = item_name(item, true);
    game.wielded_weapon = item;
    if (!game.terse) add_message("you are now ");
    show_message("wielding %s (%c)", name, pack_letter(item));
}

void wear_command() {
    if (game.worn_armour != nullptr) {
        add_message("you are already wearing some");
        if (!game.terse) add_message(".  You'll have to take it off first");
        end_message();
        game.command_took_time = false;
        return;
    }
    entity* item = get_item("wear", ARMOUR);
    if (item == nullptr) return;
    if (item->item.item_class != ARMOUR) {
        show_message("you can't wear that");
        return;
    }
    // Putting armour on takes a turn of its own before the command's.
    pass_turn();
    item->item.flags |= IT_KNOWN;
    const char* name = item_name(item, true);
    game.worn_armour = item;
    if (!game.terse) add_message("you are now ");
    show_message("wearing %s", name);
}

void take_off_command() {
    entity* armour = game.worn_armour;
    if (armour == nullptr) {
        game.command_took_time = false;
        show_message(game.terse ? "not wearing armor" : "you aren't wearing any armor");
        return;
    }
    if (!release_check(armour)) return;
    add_message(game.terse ? "was" : "you used to be ");
    show_message(" wearing %c) %s", pack_letter(armour), item_name(armour, true));
}

void throw_command(int dy, int dx) {
    entity* item = get_item("throw", WEAPON);
    if (item == nullptr) return;
    // The question is answered; a throw that says nothing leaves the line
    // clear. It is cleared before armour comes off, so that a blow struck in
    // that idle turn stays to be read.
    show_message("");
    if (!release_check(item) || in_use_check(item)) return;
    // Held while in flight: the flight's messages may wait behind --More--,
    // where the game can end.
    held_entity thrown(take_one_to_throw(item));
    fly_missile(thrown.get(), dy, dx);
    map_pos end = thrown->item.location;
    if (monster_on(end) != nullptr && missile_hits_monster(end.y, end.x, thrown.get())) return;
    land_item(thrown.release(), true);
}
