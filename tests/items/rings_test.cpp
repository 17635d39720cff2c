/*
 * Plays the put-on and remove commands from key strings and checks the message, the hand a ring
 * ends up on and whether a turn was spent. Several tests are tables: each row rebuilds the
 * fixture, fills the pack, feeds in keys and compares the global game state with the row. Keys
 * given to play pass through the command loop, so daemons run and turns count, while run_with_keys
 * calls one command directly and no turn passes. Rings are told apart by pointer, because a worn
 * ring also stays in the pack.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/scheduler.h"
#include "display/key_input.h"
#include "display/screen.h"
#include "dungeon/hand_map.h"
#include "effects/timed_effects.h"
#include "items/item_test_support.h"
#include "items/pack.h"
#include "items/rings.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

// Global because the daemon is a plain function with no fixture to reach. SetUp zeroes it, so each
// table row counts its own turns.
int turns_run = 0;
void count_turn(int) { ++turns_run; }

class rings_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        give_player_starting_stats();
        // Gives out stones in table order, which fixes the names the tests expect: R_PROTECTION
        // shows as agate and R_ADD_STRENGTH as alexandrite.
        for (int kind = 0; kind < RING_KIND_COUNT; ++kind) game.ring_stones[kind] = stone_table[kind].name;
        turns_run = 0;
        // Runs once a command has used its turn, so the count stays 0 after a cancelled item
        // choice and reaches 1 after a refusal.
        start_daemon(count_turn, 0, PHASE_AFTER);
    }
    // Google Test calls SetUp once per test, not once per table row, so the loops call this first
    // to drop the worn rings, pack and turn count of the row before. Items needed by a row must be
    // made after the call.
    void start_again() {
        TearDown();
        SetUp();
    }
    // Rings go into the pack in order: the first is a), the second b), ...
    static entity* ring_of(int kind, int bonus = 11, uint16_t flags = 0) {
        entity* ring = make_item(RING, kind, 1, flags);
        // The bonus goes into the field that holds the armour value for armour. The default 11 is
        // left in place where no expectation depends on the bonus.
        ring->item.ac_or_charges = static_cast<int16_t>(bonus);
        add_to_pack(ring, true);
        return ring;
    }
};

TEST_F(rings_test, putting_a_ring_on_chooses_the_hand) {
    struct case_row {
        const char* what;
        std::string keys;
        bool left_taken, right_taken;
        bool terse;
        std::string message;
        char on;  // 'l', 'r' or 0: where the new ring ends up
        // Cancelling the choice of item costs nothing, but once an item is chosen the turn is
        // spent, even if the hand question is escaped.
        int turns;
    };
    for (const case_row& c : {
             // The keys are the command P, the pack letter a and then the hand. In "PaX R" the X
             // is refused, the space clears the --More-- of that refusal, and R answers the
             // repeated question, so capitals count too. With one hand taken no question is asked
             // and "Pa" is enough.
             case_row{"both free, left", "Pal", false, false, false,
                      "You are now wearing an agate ring (on left hand) (a)", 'l', 1},
             case_row{"both free, a wrong key first", "PaX R", false, false, false,
                      "You are now wearing an agate ring (on right hand) (a)", 'r', 1},
             case_row{"both free, terse", "Par", false, false, true, "An agate ring (on right hand) (a)", 'r', 1},
             case_row{"both free, escape", std::string("Pa") + char(ESCAPE), false, false, false, "", 0, 1},
             case_row{"left taken", "Pa", true, false, false,
                      "You are now wearing an agate ring (on right hand) (a)", 'r', 1},
             case_row{"right taken", "Pa", false, true, false,
                      "You are now wearing an agate ring (on left hand) (a)", 'l', 1},
             case_row{"both taken", "Pa", true, true, false, "You already have a ring on each hand", 0, 1},
             case_row{"both taken, terse", "Pa", true, true, true, "Wearing two", 0, 1},
             case_row{"item choice cancelled", std::string("P") + char(ESCAPE), false, false, false, "", 0, 0},
         }) {
        start_again();
        game.terse = c.terse;
        entity* ring = ring_of(R_PROTECTION, 1);
        // These occupy a hand without being in the pack, so the ring under test keeps the letter
        // a).
        entity other_left{}, other_right{};
        if (c.left_taken) game.left_ring = &other_left;
        if (c.right_taken) game.right_ring = &other_right;
        play(c.keys);
        EXPECT_EQ(message_line(), c.message) << c.what;
        EXPECT_EQ(game.left_ring == ring, c.on == 'l') << c.what;
        EXPECT_EQ(game.right_ring == ring, c.on == 'r') << c.what;
        EXPECT_EQ(turns_run, c.turns) << c.what;
        // The other hand may still point at a local of this iteration. It is cleared before that
        // local goes out of scope, or the next start_again would meet a dangling pointer.
        if (game.left_ring != ring) game.left_ring = nullptr;
        if (game.right_ring != ring) game.right_ring = nullptr;
    }
}

TEST_F(rings_test, the_hand_question_repeats_until_l_or_r) {
    ring_of(R_ADORNMENT);
    // The keys stop short of an answer on purpose, to catch the message line while the command is
    // still waiting. The second half adds a space, which clears the --More-- and brings the
    // question back.
    play("Paq");
    EXPECT_EQ(message_line(), "Please type L or R--More--");
    start_again();
    ring_of(R_ADORNMENT);
    play("Paq ");
    EXPECT_EQ(message_line(), "Left hand or right hand?");
    EXPECT_EQ(game.left_ring, nullptr);
}

TEST_F(rings_test, refusals_to_put_a_ring_on) {
    struct case_row {
        const char* what;
        bool terse;
        bool worn_already;
        char item_class;
        int kind;
        std::string message;
    };
    for (const case_row& c : {
             case_row{"not a ring", false, false, POTION, P_HEALING, "It would be difficult to wrap that around a finger"},
             case_row{"not a ring, terse", true, false, POTION, P_HEALING, "Not a ring"},
             case_row{"already worn", false, true, RING, R_STEALTH, "That's already in use"},
             case_row{"a kind no table has", false, false, RING, RING_KIND_COUNT, "What a bizarre ring!"},
         }) {
        start_again();
        game.terse = c.terse;
        entity* item = make_item(c.item_class, c.kind);
        add_to_pack(item, true);
        // Worn on the right, so the left hand is free and would take the ring if the refusal
        // failed.
        if (c.worn_already) game.right_ring = item;
        play("Pa");
        EXPECT_EQ(message_line(), c.message) << c.what;
        EXPECT_EQ(game.left_ring, nullptr) << c.what;
        EXPECT_EQ(turns_run, 1) << c.what;
    }
}

TEST_F(rings_test, removing_a_ring) {
    struct case_row {
        const char* what;
        std::string keys;
        bool on_left, on_right;
        bool cursed;
        bool terse;
        std::string message;
        bool left_after, right_after;
    };
    for (const case_row& c : {
             // With one ring on, R needs no further key. With two it asks for the hand, so r or an
             // escape follows.
             case_row{"the only ring", "R", true, false, false, false, "Was wearing an agate ring(a)", false, false},
             case_row{"one of two, right", "Rr", true, true, false, false, "Was wearing an alexandrite ring(b)", true,
                      false},
             case_row{"one of two, escape", std::string("R") + char(ESCAPE), true, true, false, false, "", true, true},
             case_row{"none", "R", false, false, false, false, "You aren't wearing any rings", false, false},
             case_row{"none, terse", "R", false, false, false, true, "No rings", false, false},
             case_row{"cursed", "R", false, true, true, false, "You can't.  It appears to be cursed", false, true},
         }) {
        start_again();
        game.terse = c.terse;
        entity* first = ring_of(R_PROTECTION, 1, c.cursed ? IT_CURSED : 0);
        entity* second = ring_of(R_ADD_STRENGTH, 1, c.cursed ? IT_CURSED : 0);
        if (c.on_left) game.left_ring = pack_item(0);
        // A lone right-hand ring is the first in the pack, so the cursed row wears a) on the
        // right. With both hands full the right one wears b), as the message of the second row
        // shows.
        if (c.on_right) game.right_ring = c.on_left ? pack_item(1) : pack_item(0);
        play(c.keys);
        EXPECT_EQ(message_line(), c.message) << c.what;
        EXPECT_EQ(game.left_ring != nullptr, c.left_after) << c.what;
        EXPECT_EQ(game.right_ring != nullptr, c.right_after) << c.what;
        // No item is chosen here, so even a refusal or an escape spends the turn.
        EXPECT_EQ(turns_run, 1) << c.what;
        // Taking a ring off empties the hand and leaves the ring in the pack.
        EXPECT_EQ(pack_size(), 2) << c.what;
        EXPECT_TRUE(game.left_ring == nullptr || game.left_ring == first) << c.what;
        EXPECT_TRUE(game.right_ring == nullptr || game.right_ring == second || game.right_ring == first) << c.what;
    }
}

TEST_F(rings_test, a_cursed_ring_comes_off_once_the_curse_is_lifted) {
    entity* ring = ring_of(R_SEARCHING, 11, IT_CURSED);
    game.left_ring = ring;
    play("R");
    EXPECT_EQ(game.left_ring, ring);
    // The complement is computed as an int, so it is cast back to the width of flags. Just the
    // curse bit goes, and the same key then succeeds where it was refused before.
    ring->item.flags &= static_cast<uint16_t>(~IT_CURSED);
    play("R");
    EXPECT_EQ(game.left_ring, nullptr);
    EXPECT_EQ(message_line(), "Was wearing a carnelian ring(a)");
}

TEST_F(rings_test, known_rings_name_their_kind_and_bonus_on_and_off) {
    game.ring_known[R_ADD_STRENGTH] = true;
    // Replaces the alexandrite given by SetUp, so the stone in brackets must come from
    // ring_stones.
    game.ring_stones[R_ADD_STRENGTH] = stone_table[0].name;
    ring_of(R_ADD_STRENGTH, 2, IT_KNOWN);
    play("Pal");
    EXPECT_EQ(message_line(), "You are now wearing a +2 ring of add strength(agate) (on left hand) (a)");
    play("R");
    EXPECT_EQ(message_line(), "Was wearing a +2 ring of add strength(agate)(a)");
}

TEST_F(rings_test, each_kind_does_what_it_should_while_worn) {
    struct case_row {
        const char* what;
        int kind;
        int bonus;
        std::function<void()> before;
        std::function<bool()> effect_on;   // holds while the ring is on
        std::function<bool()> effect_off;  // holds once it is off again
    };
    // The lambdas keep this reference across start_again, which works because game stays the same
    // object.
    auto& player = game.player.creature;
    // Captured by reference: before fills it in, and the checks of the same row read it
    // afterwards.
    entity* sleeper = nullptr;
    entity* ghost = nullptr;
    // Strength stops at 31, yet removal takes off the full bonus: 30 + 2 is held at 31, and 31 - 2
    // leaves 29. A bonus of -1 works the same way, 16 to 15 and back. The adornment row compares
    // the flags for equality, so an extra flag would fail it too.
    const std::vector<case_row> cases = {
        {"add strength", R_ADD_STRENGTH, 2, [&] { player.stats.strength = 16; },
         [&] { return player.stats.strength == 18 && game.peak_stats.strength == 16; },
         [&] { return player.stats.strength == 16; }},
        {"add strength at the cap", R_ADD_STRENGTH, 2, [&] { player.stats.strength = 30; },
         [&] { return player.stats.strength == 31; }, [&] { return player.stats.strength == 29; }},
        {"a cursed add strength", R_ADD_STRENGTH, -1, [&] { player.stats.strength = 16; },
         [&] { return player.stats.strength == 15; }, [&] { return player.stats.strength == 16; }},
        {"see invisible", R_SEE_INVISIBLE, 11,
         [&] {
             ghost = place_monster('K', 14, 8);
             ghost->creature.flags |= CR_INVISIBLE;
             // This is what the screen must show again once the sight ends. Note that
             // place_monster takes x before y, while put_char and char_at take y before x.
             ghost->creature.under_char = '.';
             put_char(8, 14, '.');
         },
         [&] { return (player.flags & CR_SEE_INVISIBLE) && char_at(8, 14) == 'K'; },
         [&] { return !(player.flags & CR_SEE_INVISIBLE) && char_at(8, 14) == '.'; }},
        {"aggravate monster", R_AGGRAVATE_MONSTER, 11,
         [&] {
             // Waking is not undone when the ring comes off, so both checks of this row are the
             // same.
             sleeper = place_monster('K', 17, 10);
             sleeper->creature.flags &= static_cast<uint16_t>(~CR_AWAKE);
         },
         [&] { return (sleeper->creature.flags & CR_AWAKE) != 0; },
         [&] { return (sleeper->creature.flags & CR_AWAKE) != 0; }},
        {"adornment", R_ADORNMENT, 11, [] {}, [&] { return player.flags == CR_AWAKE && player.stats.strength == 16; },
         [&] { return player.flags == CR_AWAKE && player.stats.strength == 16; }},
    };
    for (const case_row& c : cases) {
        start_again();
        c.before();
        ring_of(c.kind, c.bonus);
        // Taken straight to the commands: no turn passes for monsters to move.
        run_with_keys("al", put_on_command);
        EXPECT_EQ(game.left_ring, pack_item(0)) << c.what;
        EXPECT_TRUE(c.effect_on()) << c.what;
        // One ring is worn, so no hand is asked for and the key string can be empty.
        run_with_keys("", remove_command);
        EXPECT_EQ(game.left_ring, nullptr) << c.what;
        EXPECT_TRUE(c.effect_off()) << c.what;
    }
}

TEST_F(rings_test, taking_off_see_invisible_also_ends_a_potions_sight) {
    entity* ring = ring_of(R_SEE_INVISIBLE);
    // Sets up the flag and the fuse as a running potion would have them. Removing the ring must
    // clear both, not leave the fuse to go off later.
    start_fuse(end_see_invisible, 0, 500, PHASE_AFTER);
    game.player.creature.flags |= CR_SEE_INVISIBLE;
    game.right_ring = ring;
    run_with_keys("", remove_command);
    EXPECT_FALSE(game.player.creature.flags & CR_SEE_INVISIBLE);
    bool fuse_left = false;
    for (const timer_slot& slot : game.timer_slots) fuse_left |= slot.routine == end_see_invisible;
    EXPECT_FALSE(fuse_left);
}

TEST_F(rings_test, a_ring_of_teleportation_moves_the_player_now_and_then) {
    // The run without the ring is the control: same start and same keys, and the player must stay
    // put for all 300 turns.
    for (bool wearing : {false, true}) {
        start_again();
        start_new_game(31);
        if (wearing) game.left_ring = ring_of(R_TELEPORTATION, 11, IT_CURSED);
        map_pos start = game.player.creature.location;
        bool moved = false;
        for (int turn = 0; turn < 300 && !moved; ++turn) {
            // Refilled before every turn, so that wounds do not add up and end the game before the
            // ring has acted.
            game.player.creature.stats.hit_points = 100;
            game.player.creature.stats.max_hit_points = 100;
            play(".");
            moved = !(game.player.creature.location == start);
        }
        EXPECT_EQ(moved, wearing);
    }
}

}  // namespace
