// Springing each kind of trap, searching for hidden doors and traps, and the
// names the search and the trap command give.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "dungeon/traps.h"
#include "items/item_test_support.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

// The player stands at column 10, row 8 of a lit room; the trap lies just east.
const map_pos player_start = at(10, 8);
const map_pos trap_spot = at(11, 8);

// Each test starts with the player one step west of the trap, at full health, on a bare one-room
// level. Tests that depend on chance know the order in which a trap draws its numbers and either
// look ahead or use seed_where to get a seed whose coming draws fit.
class traps_test : public game_fixture {
protected:
    // The room and the stats are set after the base fixture. The tests count on 12 hit points and
    // a strength of 16.
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        give_player_starting_stats();
        game.max_depth = 1;
    }

    // Overwrites the whole byte, which also drops PLACE_KNOWN. The square keeps its floor
    // character, so the trap is hidden.
    static void hide_trap(map_pos spot, int kind) { map_flag(spot) = static_cast<uint8_t>(kind); }

    // A worn ring stays in the pack: left_ring points to the same entity that the carried list
    // holds, and the pack count includes it.
    static entity* wear_ring(int kind) {
        entity* ring = make_item(RING, kind);
        list_attach(game.player.creature.carried, ring);
        ++game.pack_count;
        game.left_ring = ring;
        return ring;
    }

    // Steps east onto the trap; the exit status if the game ended.
    std::optional<int> step_onto_trap() {
        // With the column at 0 there is no earlier text to wait for, so emptying the line asks for
        // no "--More--". No keys are queued to answer one.
        msg_column = 0;
        show_message("");
        return run_with_keys("", [] { step_player(0, 1); });
    }

    const combat_stats& stats() const { return game.player.creature.stats; }
    map_pos player() const { return game.player.creature.location; }
};

// An unarmoured level-1 player is hit by the arrow when the draw is 9 or more
// and by the dart at 7 or more; the armour worn makes no difference.
TEST_F(traps_test, arrows_and_darts_aim_at_the_bare_armour_stat) {
    entity* plate = make_item(ARMOUR, A_PLATE_MAIL);
    // A good suit is worn on purpose. If it counted, the draw needed for a hit would shift and
    // some seeds would disagree with the table.
    plate->item.ac_or_charges = 3;
    list_attach(game.player.creature.carried, plate);
    game.worn_armour = plate;
    struct case_row {
        int kind;
        int lowest_hitting_draw;
    };
    for (case_row c : {case_row{ARROW_TRAP, 9}, case_row{DART_TRAP, 7}}) {
        for (int32_t seed = 1; seed < 80; ++seed) {
            SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " seed " << seed);
            // Restores the hit points after each round; otherwise earlier damage would make a miss
            // look like a hit.
            game.player.creature.stats = game.peak_stats;
            game.rng_seed = seed;
            // Looks at the next draw without using it up, so the trap then gets the same number.
            // Draws run from 0 to 19: the arrow hits on 11 of the 20 and the dart on 13.
            bool hits = peek_rnd(20) >= c.lowest_hitting_draw;
            // Springing marks the trap as known, so it is hidden again for each seed.
            hide_trap(trap_spot, c.kind);
            msg_column = 0;
            spring_trap(trap_spot);
            EXPECT_EQ(stats().hit_points < 12, hits);
        }
    }
}

TEST_F(traps_test, each_trap_kind_does_its_own_harm) {
    struct case_row {
        int kind;
        bool hits;              // the arrow's or the dart's aim; no matter for the rest
        int damage_sides;       // the die of the hit's damage, 0 when none
        int stuck, helpless;    // turns after the spring
        bool asleep;
        bool stays_on_trap;
        const char* message;
    };
    const case_row cases[] = {
        {ARROW_TRAP, true, 6, 0, 0, false, true, "Oh no! An arrow shot you"},
        {ARROW_TRAP, false, 0, 0, 0, false, true, "An arrow shoots past you"},
        {SLEEPING_GAS_TRAP, false, 0, 0, 5, true, true, "A strange white mist envelops you and you fall asleep"},
        {BEAR_TRAP, false, 0, 3, 0, false, true, "You are caught in a bear trap"},
        {TELEPORT_TRAP, false, 0, 0, 0, false, false, ""},
        {DART_TRAP, true, 4, 0, 0, false, true, "A small dart just hit you in the shoulder"},
        {DART_TRAP, false, 0, 0, 0, false, true, "A small dart whizzes by your ear and vanishes"},
    };
    for (const case_row& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << (c.hits ? " hitting" : ""));
        make_one_room_level();
        give_player_starting_stats();
        game.stuck_turns = 0;
        game.helpless_turns = 0;
        // Set before every case, because only the gas may clear it; a sleeper left by an earlier
        // case would spoil the check.
        game.player.creature.flags |= CR_AWAKE;
        hide_trap(trap_spot, c.kind);
        // The value matters only for the arrow and the dart, the two kinds that take aim.
        int lowest = c.kind == ARROW_TRAP ? 9 : 7;
        if (c.kind == ARROW_TRAP || c.kind == DART_TRAP)
            seed_where([&] { return (rnd(20) >= lowest) == c.hits; });
        // The damage is the die rolled right after the aim.
        int32_t seed = game.rng_seed;
        // Plays through the aim to reach the damage die. An arrow that rolls 4 must leave 8 of the
        // 12 hit points. Even the largest roll, 6, cannot kill, so the game goes on in every case.
        rnd(20);
        int damage = c.damage_sides > 0 ? roll(1, c.damage_sides) : 0;
        // Puts the generator back to the point before the aim, so that the trap makes the draws
        // just read.
        game.rng_seed = seed;

        EXPECT_EQ(step_onto_trap(), std::nullopt);
        EXPECT_EQ(stats().hit_points, 12 - damage);
        EXPECT_EQ(game.stuck_turns, c.stuck);
        EXPECT_EQ(game.helpless_turns, c.helpless);
        EXPECT_EQ((game.player.creature.flags & CR_AWAKE) == 0, c.asleep);
        EXPECT_EQ(player() == trap_spot, c.stays_on_trap);
        EXPECT_EQ(game.depth, 1);
        EXPECT_EQ(map_char(trap_spot), '^');
        EXPECT_TRUE(map_flag(trap_spot) & PLACE_KNOWN);
        EXPECT_EQ(map_flag(trap_spot) & PLACE_TRAP_KIND, c.kind);
        EXPECT_EQ(message_line(), c.message);
    }
}

TEST_F(traps_test, a_missed_arrow_lands_beside_the_player) {
    hide_trap(trap_spot, ARROW_TRAP);
    // A draw under 9 is a miss for the arrow.
    seed_where([] { return rnd(20) < 9; });
    step_onto_trap();
    // The item is read through this pointer next, so an empty list has to stop the test.
    ASSERT_NE(game.level_items, nullptr);
    const item_view& arrow = game.level_items->item;
    EXPECT_EQ(arrow.item_class, WEAPON);
    EXPECT_EQ(arrow.kind, W_ARROW);
    EXPECT_EQ(arrow.quantity, 1);
    EXPECT_EQ(arrow.hit_bonus, 0);
    EXPECT_EQ(arrow.damage_bonus, 0);
    // It flew past where the player stood before stepping on.
    EXPECT_TRUE(next_to(arrow.location, player_start));
    EXPECT_NE(arrow.location, player_start);
    EXPECT_NE(arrow.location, trap_spot);
    EXPECT_EQ(map_char(arrow.location), ')');
    // One arrow and nothing else lies on the level.
    EXPECT_EQ(game.level_items->next, nullptr);
}

TEST_F(traps_test, the_teleport_trap_stays_drawn_where_it_lies) {
    hide_trap(trap_spot, TELEPORT_TRAP);
    // A leftover hold from a bear trap must not follow the player to his new place.
    game.stuck_turns = 2;
    // The trap is sprung directly, without a step, so the player is still on his starting square
    // when it carries him off.
    EXPECT_EQ(spring_trap(trap_spot), TELEPORT_TRAP);
    EXPECT_NE(player(), trap_spot);
    EXPECT_EQ(char_at(trap_spot.y, trap_spot.x), '^');
    EXPECT_EQ(char_at(player().y, player().x), '@');
    EXPECT_EQ(game.stuck_turns, 0);
}

TEST_F(traps_test, a_trapdoor_drops_the_player_to_a_fresh_level_below) {
    game.depth = 4;
    game.max_depth = 4;
    // Running and repeating are switched on so that the fall can be seen to stop both.
    game.player_running = true;
    game.repeat_count = 5;
    hide_trap(trap_spot, TRAPDOOR);
    EXPECT_EQ(step_onto_trap(), std::nullopt);
    EXPECT_EQ(game.depth, 5);
    EXPECT_EQ(game.max_depth, 5);
    EXPECT_FALSE(game.player_running);
    EXPECT_EQ(game.repeat_count, 0);
    // The message comes after the new level is drawn, so it stays on screen.
    EXPECT_EQ(message_line(), "You fell into a trap!");
    EXPECT_EQ(char_at(player().y, player().x), '@');
    EXPECT_EQ(map_char(player()), '.');
}

TEST_F(traps_test, a_known_bear_trap_catches_again) {
    hide_trap(trap_spot, BEAR_TRAP);
    step_onto_trap();
    EXPECT_EQ(game.stuck_turns, 3);
    // While stuck, a step east is refused and takes one turn off the count. Three tries bring it
    // from 3 to 0, and the last one still gives the message and does not move him.
    for (int turn = 0; turn < 3; ++turn) step_onto_trap();
    EXPECT_EQ(game.stuck_turns, 0);
    EXPECT_EQ(message_line(), "You are still stuck in the bear trap");
    // Steps back west, so the trap, now shown as '^', can be entered a second time.
    run_with_keys("", [] { step_player(0, -1); });
    ASSERT_EQ(player(), player_start);
    step_onto_trap();
    EXPECT_EQ(player(), trap_spot);
    EXPECT_EQ(game.stuck_turns, 3);
}

TEST_F(traps_test, deadly_arrows_and_darts_end_the_game) {
    struct case_row {
        int kind;
        int lowest_hitting_draw;
        const char* last_words;
        const char* killer;  // as the tombstone names it
    };
    for (case_row c : {case_row{ARROW_TRAP, 9, "An arrow killed you", "arrow"},
                       case_row{DART_TRAP, 7, "A poisoned dart killed you", "dart"}}) {
        SCOPED_TRACE(c.last_words);
        make_one_room_level();
        // With one hit point left, any hit is deadly.
        game.player.creature.stats.hit_points = 1;
        hide_trap(trap_spot, c.kind);
        seed_where([&] { return rnd(20) >= c.lowest_hitting_draw; });
        msg_column = 0;
        // Runs the step itself instead of calling step_onto_trap, which queues no keys: the end of
        // the game needs a space.
        std::optional<int> ended = run_with_keys(" ", [] { step_player(0, 1); });
        EXPECT_EQ(ended, 0);
        EXPECT_LT(stats().hit_points, 1);
        // Looks for the killer's name alone between two upright bars, with nothing but blanks
        // around it, as on a line of the tombstone.
        EXPECT_TRUE(std::regex_search(terminal.screen(), std::regex(std::string("\\|\\s+") + c.killer + "\\s+\\|")))
            << terminal.screen();
    }
}

TEST_F(traps_test, a_dart_saps_strength_unless_saved_or_sustained) {
    struct case_row {
        bool sustained;
        bool saves;
        int strength_before, strength_after;
    };
    // The columns are sustained, saves, strength before and strength after. The last case shows
    // the lower limit: at 3 a failed save takes nothing more.
    for (case_row c : {case_row{false, false, 16, 15}, case_row{false, true, 16, 16},
                       case_row{true, false, 16, 16}, case_row{false, false, 3, 3}}) {
        SCOPED_TRACE(::testing::Message() << "sustained " << c.sustained << " saves " << c.saves << " strength "
                                          << c.strength_before);
        make_one_room_level();
        give_player_starting_stats();
        game.player.creature.stats.strength = c.strength_before;
        // Takes off the ring an earlier case may have put on, or its protection would carry over.
        game.left_ring = nullptr;
        if (c.sustained) wear_ring(R_SUSTAIN_STRENGTH);
        hide_trap(trap_spot, DART_TRAP);
        // Aim, damage, then the poison save (a d20 against 14 at level 1).
        seed_where([&] {
            // A seed whose aim misses is rejected at once, since no damage or save would follow
            // it.
            if (rnd(20) < 7) return false;
            roll(1, 4);
            return (roll(1, 20) >= 14) == c.saves;
        });
        step_onto_trap();
        // Shows that the dart did hit, so an unchanged strength is due to the save, the ring or
        // the lower limit.
        EXPECT_LT(stats().hit_points, 12);
        EXPECT_EQ(stats().strength, c.strength_after);
        // Only the current strength drops; the peak keeps its value.
        EXPECT_EQ(game.peak_stats.strength, 16);
    }
}

TEST_F(traps_test, a_trap_kind_out_of_range_springs_nothing) {
    // The kinds end below 6, yet the flag bits can hold that number, so the trap code has to cope
    // with it.
    map_flag(trap_spot) = PLACE_KNOWN | 6;
    map_char(trap_spot) = '^';
    int32_t seed = game.rng_seed;
    EXPECT_EQ(spring_trap(trap_spot), 6);
    // An unchanged seed means that not a single random number was drawn.
    EXPECT_EQ(game.rng_seed, seed);
    EXPECT_EQ(stats().hit_points, 12);
    EXPECT_EQ(game.depth, 1);
    EXPECT_EQ(player(), player_start);
    EXPECT_EQ(message_line(), "");
}

TEST_F(traps_test, trap_descriptions_in_both_forms) {
    struct case_row {
        int kind;
        const char* terse_form;
        const char* long_form;
    };
    for (case_row c : {case_row{TRAPDOOR, "a trapdoor", "you found a trapdoor"},
                       case_row{ARROW_TRAP, "an arrow trap", "you found an arrow trap"},
                       case_row{SLEEPING_GAS_TRAP, "a sleeping gas trap", "you found a sleeping gas trap"},
                       case_row{BEAR_TRAP, "a beartrap", "you found a beartrap"},
                       case_row{TELEPORT_TRAP, "a teleport trap", "you found a teleport trap"},
                       case_row{DART_TRAP, "a dart trap", "you found a poison dart trap"}}) {
        game.terse = true;
        // Compares the text and not the pointers.
        EXPECT_STREQ(trap_description(c.kind), c.terse_form);
        game.terse = false;
        EXPECT_STREQ(trap_description(c.kind), c.long_form);
    }
    // Numbers on both sides of the valid range give a null pointer and a message, so a caller must
    // check the result before using it.
    for (int kind : {-1, 6, 7}) {
        msg_column = 0;
        EXPECT_EQ(trap_description(kind), nullptr);
        EXPECT_EQ(message_line(), "Wierd trap: " + std::to_string(kind));
    }
}

TEST_F(traps_test, the_trap_command_names_a_shown_trap_only) {
    game.map_chars[11][8] = '^';
    // The player stands at (10, 8), so this trap is to the east, reached with "l", and the hidden
    // one is to the west, reached with "h".
    game.map_flags[11][8] = PLACE_KNOWN | ARROW_TRAP;
    game.map_flags[9][8] = BEAR_TRAP;  // hidden: it still shows floor
    struct case_row {
        bool terse;
        const char* keys;
        const char* message;
    };
    for (case_row c : {case_row{false, "^l", "You found an arrow trap"}, case_row{true, "^l", "An arrow trap"},
                       case_row{false, "^h", "No trap there"}}) {
        game.terse = c.terse;
        msg_column = 0;
        show_message("");
        msg_column = 0;
        play(c.keys);
        // The message line shows the description with its first letter made a capital.
        EXPECT_EQ(message_line(), c.message) << c.keys;
    }
}

// Where the next draws put hidden things: each door is found when its R(5)
// is 0, each trap when its R(2) is 0, one draw per hidden square, rows first.
TEST_F(traps_test, search_finds_with_one_draw_per_hidden_square_in_order) {
    // Around (6, 6) in the room's corner: doors hide in the top wall at
    // (6, 5) and in the left wall at (5, 6), a trap at (7, 7); the rest is
    // known floor or wall.
    game.player.creature.location = at(6, 6);
    // The order follows the rows: door_a on row 5, door_b on row 6, then the trap on row 7. The
    // draws taken in advance below must keep it.
    const map_pos door_a = at(6, 5), door_b = at(5, 6), trap = at(7, 7);
    for (int32_t seed = 1; seed < 60; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // A find changes both the flag and the character, so all three squares are hidden again
        // for each seed.
        map_flag(door_a) = 0;
        map_char(door_a) = '-';
        map_flag(door_b) = 0;
        map_char(door_b) = '|';
        hide_trap(trap, SLEEPING_GAS_TRAP);
        map_char(trap) = '.';
        game.rng_seed = seed;
        // Makes the draws the search is going to make. The seed reached afterwards is kept, and
        // the generator is then rewound.
        bool finds_a = rnd(5) == 0;
        bool finds_b = rnd(5) == 0;
        bool finds_trap = rnd(2) == 0;
        int32_t after = game.rng_seed;
        game.rng_seed = seed;
        game.player_running = true;
        game.repeat_count = 4;
        msg_column = 0;
        show_message("");
        msg_column = 0;
        search_around();
        // Ending on the same seed shows that the search made exactly these three draws and none
        // for the known squares around.
        EXPECT_EQ(game.rng_seed, after);
        EXPECT_EQ(map_char(door_a), finds_a ? '+' : '-');
        EXPECT_EQ(map_char(door_b), finds_b ? '+' : '|');
        EXPECT_EQ(map_char(trap), finds_trap ? '^' : '.');
        EXPECT_EQ((map_flag(door_a) & PLACE_KNOWN) != 0, finds_a);
        EXPECT_EQ((map_flag(trap) & PLACE_KNOWN) != 0, finds_trap);
        EXPECT_EQ(map_flag(trap) & PLACE_TRAP_KIND, SLEEPING_GAS_TRAP);
        bool found_any = finds_a || finds_b || finds_trap;
        // Any find stops a run and a repeated command; a search that finds nothing leaves both
        // going.
        EXPECT_EQ(game.player_running, !found_any);
        EXPECT_EQ(game.repeat_count, found_any ? 0 : 4);
        // Only a trap is announced. A door appears on the map without a word.
        EXPECT_EQ(message_line(), finds_trap ? "You found a sleeping gas trap" : "");
    }
}

TEST_F(traps_test, a_blind_search_finds_nothing_and_draws_nothing) {
    game.player.creature.flags |= CR_BLIND;
    // Both traps lie next to the player at (10, 8), within reach of a search if he could see.
    map_flag(at(10, 7)) = SLEEPING_GAS_TRAP;
    map_flag(at(11, 9)) = BEAR_TRAP;
    for (int32_t seed = 1; seed < 20; ++seed) {
        game.rng_seed = seed;
        search_around();
        // The blind search has to give up before its first draw, not just ignore what it finds.
        EXPECT_EQ(game.rng_seed, seed);
    }
    EXPECT_EQ(map_char(at(10, 7)), '.');
    EXPECT_FALSE(map_flag(at(11, 9)) & PLACE_KNOWN);
}

}  // namespace
