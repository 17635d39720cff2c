/*
 * Puts rings on and takes them off, with one pointer in the game state for the left hand and one
 * for the right. put_on_command chooses a hand, stores the ring there and starts its effect;
 * remove_command chooses the ring and leaves the taking off to release_check, which can refuse.
 * The player is asked for a hand only when both would do.
 */
#include "items/rings.h"

#include "combat/experience.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "items/item_names.h"
#include "items/pack.h"
#include "items/potions.h"
#include "monsters/pursuit.h"

namespace {

constexpr int LEFT_HAND = 0;
constexpr int RIGHT_HAND = 1;

// Returns the slot itself, so it can be assigned through. Any number but LEFT_HAND picks the right
// hand, so callers must turn away -1 first.
entity*& ring_on(int hand) { return hand == LEFT_HAND ? game.left_ring : game.right_ring; }

// The hand a new ring goes on, or -1 when none will take it.
int choose_free_hand() {
    bool left_free = game.left_ring == nullptr;
    bool right_free = game.right_ring == nullptr;
    if (left_free && right_free) return ask_hand();
    if (left_free) return LEFT_HAND;
    if (right_free) return RIGHT_HAND;
    show_message(game.terse ? "wearing two" : "you already have a ring on each hand");
    return -1;
}

// Only these kinds act at the moment they go on. Others need no start here; sustain strength, for
// one, is looked for by drink_poison when it matters.
void start_ring_effect(entity* ring) {
    switch (ring->item.kind) {
        case R_ADD_STRENGTH: change_strength(ring->item.ac_or_charges); break;
        case R_SEE_INVISIBLE: see_invisible_now(); break;
        case R_AGGRAVATE_MONSTER: rouse_all_monsters(); break;
        default: break;
    }
}

}  // namespace

int ask_hand() {
    for (;;) {
        show_message(game.terse ? "left or right ring? " : "left hand or right hand? ");
        int key = read_char();
        if (key == ESCAPE) {
            // The question goes with the answer, as after any cancelled choice.
            show_message("");
            return -1;
        }
        msg_column = 0;
        if (key == 'L' || key == 'l') return LEFT_HAND;
        if (key == 'R' || key == 'r') return RIGHT_HAND;
        show_message(game.terse ? "L or R" : "please type L or R");
    }
}

void put_on_command() {
    entity* ring = get_item("put on", RING);
    if (ring == nullptr) return;
    if (ring->item.item_class != RING) {
        show_message(game.terse ? "not a ring" : "it would be difficult to wrap that around a finger");
        return;
    }
    if (!kind_is_valid(ring)) {
        show_message("what a bizarre ring!");
        return;
    }
    if (in_use_check(ring)) return;
    int hand = choose_free_hand();
    if (hand < 0) return;
    ring_on(hand) = ring;
    start_ring_effect(ring);
    if (!game.terse) add_message("you are now wearing ");
    show_message("%s (%c)", item_name(ring, true), pack_letter(ring));
}

void remove_command() {
    int hand;
    if (game.left_ring != nullptr && game.right_ring != nullptr) {
        hand = ask_hand();
        if (hand < 0) return;
    } else if (game.left_ring != nullptr) {
        hand = LEFT_HAND;
    } else if (game.right_ring != nullptr) {
        hand = RIGHT_HAND;
    } else {
        show_message(game.terse ? "no rings" : "you aren't wearing any rings");
        return;
    }
    msg_column = 0;
    entity* ring = ring_on(hand);
    // Read while the ring is still on the hand, as the message comes after it is off.
    char letter = pack_letter(ring);
    if (release_check(ring)) show_message("was wearing %s(%c)", item_name(ring, true), letter);
}
