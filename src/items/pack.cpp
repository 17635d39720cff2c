/*
 * Keeps the player's pack: picking up, dropping, choosing by letter, listing, identifying and
 * using up items. The pack is a linked list ordered by class, and an item's letter is simply its
 * position, so letters shift as the list changes. game.pack_count has to be kept in step with the
 * list by hand, with a missile group counting once however many it holds. Worn and wielded items
 * stay in the list, and separate pointers in the game state mark them, so these must be cleared
 * through release_check before an item leaves.
 */
#include "items/pack.h"

#include "combat/experience.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/scheduler.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "effects/timed_effects.h"
#include "items/item_names.h"
#include "monsters/pursuit.h"

namespace {

// Returns a reference to the list head, so that attaching or detaching the first item updates the
// player's record itself.
entity*& pack() { return game.player.creature.carried; }

map_pos player_spot() { return game.player.creature.location; }

char floor_char() { return bare_floor(game.player.creature.room_ref); }

void clear_square(map_pos spot, char floor) {
    map_char(spot) = floor;
    put_char(spot.y, spot.x, floor);
}

// Reads the item's location, so it has to run before the item is discarded.
void take_from_floor(entity* item, char floor) {
    list_detach(game.level_items, item);
    clear_square(item->item.location, floor);
}

entity* last_item(entity* list) {
    while (list != nullptr && list->next != nullptr) list = list->next;
    return list;
}

// Group 0 means no group; without the early return all ungrouped items would match each other.
entity* group_member(int8_t group) {
    if (group == 0) return nullptr;
    for (entity* held = pack(); held != nullptr; held = held->next)
        if (held->item.missile_group == group) return held;
    return nullptr;
}

// Classes whose equal kinds share one record with a quantity. Other classes keep a record for each
// item, apart from missile groups.
bool stacks(char item_class) {
    return item_class == POTION || item_class == SCROLL || item_class == FOOD || item_class == GOLD;
}

// A null place means the front of the pack. The old next link must be read before place->next is
// overwritten.
void insert_after(entity* place, entity* item) {
    if (place == nullptr) {
        list_attach(pack(), item);
        return;
    }
    item->prev = place;
    item->next = place->next;
    if (place->next != nullptr) place->next->prev = item;
    place->next = item;
}

void insert_before(entity* place, entity* item) {
    if (place->prev == nullptr) {
        list_attach(pack(), item);
        return;
    }
    insert_after(place->prev, item);
}

// Puts the item in its place in the pack, or onto a stack of its kind.
// Returns the record that now stands for it.
entity* place_in_pack(entity* item) {
    char item_class = item->item.item_class;
    entity* first_of_class = pack();
    while (first_of_class != nullptr && first_of_class->item.item_class != item_class)
        first_of_class = first_of_class->next;
    // A new class goes in behind any food at the front. With two foods and a potion in the pack, a
    // first scroll becomes item c and the potion moves to d.
    if (first_of_class == nullptr) {
        entity* last_food = nullptr;
        for (entity* held = pack(); held != nullptr && held->item.item_class == FOOD; held = held->next)
            last_food = held;
        insert_after(last_food, item);
        return item;
    }
    entity* last_of_class = first_of_class;
    for (entity* held = first_of_class; held != nullptr && held->item.item_class == item_class; held = held->next) {
        last_of_class = held;
        if (held->item.kind != item->item.kind) continue;
        if (stacks(item_class)) {
            ++held->item.quantity;
            // Monsters may be heading for this address, so they are retargeted while the record
            // still exists.
            retarget_monsters(&item->item.location);
            discard_entity(item);
            return held;
        }
        // Equal kinds that don't stack sit side by side: with a mace and a dagger held, another
        // dagger goes in between them.
        insert_before(held, item);
        return item;
    }
    // No equal kind was found, so the item closes the run of its class and keeps that class
    // together.
    insert_after(last_of_class, item);
    return item;
}

// The name is made first: a wizard's diagnostic about an odd item is then a
// message of its own instead of landing inside this one.
void announce(entity* item) {
    // The name starts in lower case only when "you now have " comes before it.
    const char* name = item_name(item, !game.terse);
    if (!game.terse) add_message("you now have ");
    show_message("%s (%c)", name, pack_letter(item));
}

// With "drop" as the purpose this reads "which object do you want to drop? (* for list): ", or
// "drop what? (* for list): " when terse.
void prompt_for_item(const char* purpose) {
    if (!game.terse) add_message("which object do you want to ");
    add_message("%s", purpose);
    if (game.terse) add_message(" what");
    show_message("? (* for list): ");
}

// Counts along the list, so 'c' is the third item. A key beyond the last item, or one that is no
// letter, gives null.
entity* item_with_letter(int key) {
    char letter = 'a';
    for (entity* held = pack(); held != nullptr; held = held->next, ++letter)
        if (key == letter) return held;
    return nullptr;
}

bool matches_filter(const entity* item, int filter) {
    char item_class = item->item.item_class;
    if (filter == ANY_CLASS) return true;
    if (filter == MAGIC_CLASSES)
        return item_class == SCROLL || item_class == POTION || item_class == RING || item_class == STICK;
    return item_class == filter;
}

// Compares addresses, not kinds. Null would match an empty slot, so callers rule it out first.
bool is_in_use(const entity* item) {
    return item == game.worn_armour || item == game.wielded_weapon || item == game.left_ring ||
           item == game.right_ring;
}

// Takes the hand by reference and empties it, keeping the ring in a local to undo its effect.
void take_off_ring(entity*& hand) {
    entity* ring = hand;
    hand = nullptr;
    if (ring->item.kind == R_ADD_STRENGTH) {
        // Reverses the ring's bonus: a +2 ring takes 2 off, and a -1 ring gives 1 back.
        change_strength(-ring->item.ac_or_charges);
    } else if (ring->item.kind == R_SEE_INVISIBLE) {
        end_see_invisible(0);
        // The effect has just been ended directly, so its timer must not be left to end it again.
        stop_timer(end_see_invisible);
    }
}

}  // namespace

// A null item means the one lying on the player's square. Otherwise the item is a gift and this
// takes ownership: it is placed, merged into another record or discarded, so the caller must not
// rely on its pointer afterwards.
void add_to_pack(entity* item, bool silent) {
    bool from_floor = item == nullptr;
    if (from_floor) {
        map_pos spot = player_spot();
        item = item_at(spot.y, spot.x);
        if (item == nullptr) return;
    }
    char floor = floor_char();

    // Joining a group leaves pack_count alone, so even a full pack can take the item.
    if (entity* group = group_member(item->item.missile_group)) {
        ++group->item.quantity;
        if (from_floor) take_from_floor(item, floor);
        retarget_monsters(&item->item.location);
        discard_entity(item);
        item = group;
    } else {
        if (game.pack_count >= MAX_PACK) {
            // A gift that finds no room has nowhere else to be; it is gone
            // before the message, which may wait at "--More--" where the
            // game can stop.
            if (!from_floor) discard_entity(item);
            show_message("you can't carry anything else");
            return;
        }
        // The first pick-up only marks the scroll; a second, after it has been dropped, destroys
        // it. The test follows the one for a full pack, so a scroll that didn't fit is not marked.
        if (is_scare_monster_scroll(item)) {
            if (item->item.flags & IT_PICKED_UP) {
                if (from_floor) take_from_floor(item, floor);
                retarget_monsters(&item->item.location);
                discard_entity(item);
                show_message("the scroll turns to dust as you pick it up");
                return;
            }
            item->item.flags |= IT_PICKED_UP;
        }
        ++game.pack_count;
        // Must come before the placing, which rewrites the item's list links or discards it.
        if (from_floor) take_from_floor(item, floor);
        entity* placed = place_in_pack(item);
        // If the item was merged, place_in_pack has already retargeted the monsters and discarded
        // it, so it must not be touched here.
        if (placed == item) retarget_monsters(&item->item.location);
        item = placed;
    }

    if (item->item.item_class == AMULET) game.has_amulet = true;
    if (!silent) announce(item);
}

void pick_up(char item_class) {
    switch (item_class) {
        case POTION: case WEAPON: case AMULET: case STICK: case FOOD: case RING: case SCROLL: case ARMOUR:
            add_to_pack(nullptr, false);
            return;
        case GOLD: {
            map_pos spot = player_spot();
            entity* gold = item_at(spot.y, spot.x);
            if (gold == nullptr) return;
            collect_gold(gold->item.ac_or_charges);
            // The gold is unlinked and its pursuers retargeted before the record goes. Its amount
            // was read from ac_or_charges above.
            list_detach(game.level_items, gold);
            retarget_monsters(&gold->item.location);
            discard_entity(gold);
            // In a spot without a room there is no gold value to clear.
            if (game.player.creature.room_ref != nullptr) game.player.creature.room_ref->gold_value = 0;
            return;
        }
        default:
            if (game.wizard_mode) show_message("Where did you pick a '%s' up???", printable_form(item_class));
            add_to_pack(nullptr, false);
            return;
    }
}

// The square is cleared and the total changed for any amount; only a positive one is announced.
void collect_gold(int amount) {
    game.gold_carried += amount;
    clear_square(player_spot(), floor_char());
    if (amount > 0) {
        if (!game.terse) add_message("you found ");
        show_message("%d gold pieces", amount);
    }
}

void drop_command() {
    map_pos spot = player_spot();
    char here = map_char(spot);
    // A square holds one item, so only bare floor or passage will do. A refusal costs no time.
    if (here != '.' && here != '#') {
        game.command_took_time = false;
        show_message("there is something there already");
        return;
    }
    entity* item = get_item("drop", ANY_CLASS);
    // The release has to succeed before the item is unlinked, or a worn or wielded pointer would
    // still refer to something outside the pack.
    if (item == nullptr || !release_check(item)) return;

    entity* dropped = item;
    // Weapons go down as a whole pile, other stacks one at a time: from three potions, two stay
    // and a new record with quantity 1 is dropped.
    if (item->item.quantity < 2 || item->item.item_class == WEAPON) {
        list_detach(pack(), item);
    } else {
        --item->item.quantity;
        dropped = new_entity();
        *dropped = *item;
        // The copy took over the original's links into the pack, which would corrupt both lists if
        // kept.
        dropped->next = dropped->prev = nullptr;
        dropped->item.quantity = 1;
        // Cancels the decrement below: a group counts once, and the rest of it is still in the
        // pack.
        if (dropped->item.missile_group != 0) ++game.pack_count;
    }
    --game.pack_count;
    list_attach(game.level_items, dropped);
    map_flag(spot) |= PLACE_DROPPED;
    map_char(spot) = dropped->item.item_class;
    dropped->item.location = spot;
    if (dropped->item.item_class == AMULET) game.has_amulet = false;
    show_message("dropped %s", item_name(dropped, true));
}

// True means the item is free to leave, including null or an item not in use. A cursed one stays
// on and gives false; otherwise its slot is emptied and a ring's effect undone.
bool release_check(entity* item) {
    if (item == nullptr || !is_in_use(item)) return true;
    if (item->item.flags & IT_CURSED) {
        show_message("you can't.  It appears to be cursed");
        return false;
    }
    if (item == game.wielded_weapon) game.wielded_weapon = nullptr;
    if (item == game.worn_armour) {
        // The turn passes while the armour is still worn, so the slot is cleared only afterwards.
        pass_turn();
        game.worn_armour = nullptr;
    }
    if (item == game.left_ring) take_off_ring(game.left_ring);
    if (item == game.right_ring) take_off_ring(game.right_ring);
    return true;
}

// True means the item is taken and the message has been given, so the caller should stop there.
bool in_use_check(entity* item) {
    if (item == nullptr || !is_in_use(item)) return false;
    if (!game.terse) add_message("That's already ");
    show_message("in use");
    return true;
}

// Asks until a valid letter is given or the player cancels. The filter narrows only the '*' list:
// the letter of any item in the pack is accepted, so callers that need a certain class have to
// check the result.
entity* get_item(const char* purpose, int filter) {
    if (pack() == nullptr) {
        show_message("you aren't carrying anything");
        return nullptr;
    }
    for (;;) {
        prompt_for_item(purpose);
        int key = read_char();
        msg_column = 0;
        if (key == ESCAPE || key == CTRL('G')) {
            game.command_took_time = false;
            show_message("");
            return nullptr;
        }
        if (key == '*') {
            // With nothing to list there is nothing suitable to choose, so the question ends at no
            // cost in time. After a list it is asked again.
            if (!show_inventory(pack(), filter)) {
                game.command_took_time = false;
                return nullptr;
            }
            continue;
        }
        if (entity* chosen = item_with_letter(key)) return chosen;
        show_message("please specify a letter between 'a' and '%c'", pack_letter(last_item(pack())));
    }
}

bool show_inventory(entity* list, int filter) {
    bool any = false;
    char letter = 'a';
    // The letter advances for skipped items too, so it matches item_with_letter. For a food, a
    // potion and a scroll, a list of scrolls shows only "c) ".
    for (entity* item = list; item != nullptr; item = item->next, ++letter) {
        if (!matches_filter(item, filter)) continue;
        // The letter becomes part of the format itself, such as "a) %s", because add_line takes
        // just one argument.
        char format[8] = {letter, ')', ' ', '%', 's', '\0'};
        add_line(format, item_name(item, false));
        any = true;
    }
    if (any) {
        end_line();
        return true;
    }
    if (filter == ANY_CLASS)
        show_message(game.terse ? "empty handed" : "you are empty handed");
    else
        show_message(game.terse ? "nothing appropriate" : "you don't have anything appropriate");
    return false;
}

void inventory_command() {
    game.command_took_time = false;
    show_inventory(pack(), ANY_CLASS);
}

void item_inventory_command() {
    entity* first = pack();
    if (first == nullptr) {
        show_message("you aren't carrying anything");
        return;
    }
    // A single item needs no question.
    if (first->next == nullptr) {
        show_message("a) %s", item_name(first, false));
        return;
    }
    show_message(game.terse ? "item: " : "which item do you wish to inventory: ");
    msg_column = 0;
    int key = read_char();
    if (key == ESCAPE) {
        show_message("");
        return;
    }
    if (entity* item = item_with_letter(key)) {
        show_message("%c) %s", key, item_name(item, false));
        return;
    }
    // The full form names the bad key and then the range; the terse form gives the range alone.
    if (!game.terse) show_message("'%s' not in pack", printable_form(key));
    show_message("range is 'a' to '%c'", pack_letter(last_item(first)));
}

// The reverse of item_with_letter; an item outside the pack gives '?'.
char pack_letter(entity* item) {
    char letter = 'a';
    for (entity* held = pack(); held != nullptr; held = held->next, ++letter)
        if (held == item) return letter;
    return '?';
}

namespace {

void forget_guess(char* guess) { guess[0] = '\0'; }

void make_known(entity* item) {
    item_view& it = item->item;
    // The kind indexes the tables below, so an invalid one must be turned away first.
    if (!kind_is_valid(item)) return;
    switch (it.item_class) {
        case SCROLL:
            game.scroll_known[it.kind] = true;
            forget_guess(game.scroll_guesses[it.kind]);
            break;
        case POTION:
            game.potion_known[it.kind] = true;
            forget_guess(game.potion_guesses[it.kind]);
            break;
        case STICK:
            game.stick_known[it.kind] = true;
            forget_guess(game.stick_guesses[it.kind]);
            // Sticks and rings need both marks: the table covers the kind, the flag just this
            // item. Scrolls and potions need only the first, weapons and armour only the second.
            it.flags |= IT_KNOWN;
            break;
        case RING:
            game.ring_known[it.kind] = true;
            forget_guess(game.ring_guesses[it.kind]);
            it.flags |= IT_KNOWN;
            break;
        case WEAPON:
        case ARMOUR:
            it.flags |= IT_KNOWN;
            break;
        default:
            break;
    }
}

}  // namespace

void identify_item(bool insist) {
    // Needed for more than the message: get_item returns null at once for an empty pack, so with
    // insist set the loop below would never end.
    if (game.player.creature.carried == nullptr) {
        show_message("You don't have anything in your pack to identify");
        return;
    }
    entity* item;
    while ((item = get_item("identify", ANY_CLASS)) == nullptr) {
        if (!insist) return;
        show_message("You must identify something");
    }
    make_known(item);
    show_plain_message(item_name(item, false));
}

// Takes one off a stack, or unlinks the last one. The result holds the unlinked record, so the
// caller can still read it, and is empty while some of the stack remain.
held_entity use_up_one(entity* item) {
    --game.pack_count;
    held_entity emptied;
    if (item->item.quantity > 1) {
        --item->item.quantity;
    } else {
        list_detach(game.player.creature.carried, item);
        emptied.reset(item);
    }
    return emptied;
}
