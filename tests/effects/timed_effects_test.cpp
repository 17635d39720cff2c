/*
 * Calls the timed routines directly, one call per turn, and checks what they change: hit points,
 * stomach, flags, timer slots, message line and screen. The fixture builds one room and starting
 * stats afresh for each test. Where an exact random result is expected, a test picks or sets
 * game.rng_seed, works out the draws from it and rewinds it if they used it up, so that routine
 * and test see the same numbers; this ties such tests to the order of the draws.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "effects/timed_effects.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

class timed_effects_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        give_player_starting_stats();
    }

    // Puts a new ring both in the pack and on the chosen hand, since a worn item is still carried.
    // The returned pointer is the worn ring itself, so a test can change its kind in place.
    entity* wear_ring(int kind, bool left) {
        entity* ring = new_entity();
        ring->item.item_class = RING;
        ring->item.kind = static_cast<int8_t>(kind);
        list_attach(game.player.creature.carried, ring);
        (left ? game.left_ring : game.right_ring) = ring;
        return ring;
    }

    combat_stats& stats() { return game.player.creature.stats; }

    // Quiet turns until the healing daemon gives back a point.
    int turns_to_heal() {
        stats().hit_points = 1;
        game.rest_turns = 0;
        for (int turn = 1; turn < 100; ++turn) {
            healing_daemon(0);
            if (stats().hit_points > 1) return turn;
        }
        // No healing in 99 calls; -1 matches no expected turn count.
        return -1;
    }
};

TEST_F(timed_effects_test, low_levels_heal_sooner_the_higher_they_are) {
    struct case_row {
        int level, turns;
    };
    // The rows fit 21 - 2 * level: level 1 waits 19 turns, level 3 waits 15 and level 7 waits 7.
    for (case_row c : {case_row{1, 19}, case_row{3, 15}, case_row{7, 7}}) {
        stats().level = static_cast<int8_t>(c.level);
        EXPECT_EQ(turns_to_heal(), c.turns) << c.level;
    }
}

TEST_F(timed_effects_test, from_level_eight_a_few_points_return_every_third_turn) {
    stats().level = 10;
    stats().max_hit_points = 100;
    stats().hit_points = 10;
    game.rest_turns = 0;
    healing_daemon(0);
    healing_daemon(0);
    EXPECT_EQ(stats().hit_points, 10);
    // Takes the expected gain from seed 42, then rewinds so the daemon's own draw yields the same
    // number.
    game.rng_seed = 42;
    int gain = rnd(3) + 1;
    game.rng_seed = 42;
    healing_daemon(0);
    EXPECT_EQ(stats().hit_points, 10 + gain);
    EXPECT_EQ(game.rest_turns, 0);
}

TEST_F(timed_effects_test, healing_stops_at_the_maximum_but_still_resets_the_count) {
    stats().level = 7;
    // At level 7 healing is due on the seventh quiet turn, so a count of 10 makes this call a
    // healing one; with hit points already at 12, just the count changes.
    game.rest_turns = 10;
    healing_daemon(0);
    EXPECT_EQ(stats().hit_points, 12);
    EXPECT_EQ(game.rest_turns, 0);
}

TEST_F(timed_effects_test, a_ring_of_regeneration_heals_every_turn) {
    wear_ring(R_REGENERATION, true);
    wear_ring(R_REGENERATION, false);
    stats().hit_points = 3;
    healing_daemon(0);
    EXPECT_EQ(stats().hit_points, 5);
    healing_daemon(0);
    EXPECT_EQ(stats().hit_points, 7);
}

TEST_F(timed_effects_test, hunger_thresholds_are_crossed_once) {
    struct case_row {
        int stomach;
        bool terse;
        int level;
        const char* message;
    };
    // A message comes when the count passes from 300 to 299 or from 150 to 149. Starting at 301
    // leaves 300, not yet below; starting at 299 is already past.
    for (case_row c : {case_row{300, false, 1, "You are starting to get hungry"},
                       case_row{300, true, 1, "Getting hungry"}, case_row{150, false, 2, "You are starting to feel weak"},
                       case_row{301, false, 0, ""}, case_row{299, false, 0, ""}}) {
        game.stomach_turns = c.stomach;
        game.terse = c.terse;
        game.hunger_level = 0;
        msg_column = 0;
        show_message("");
        hunger_daemon(0);
        EXPECT_EQ(game.stomach_turns, c.stomach - 1);
        EXPECT_EQ(game.hunger_level, c.level) << c.stomach;
        EXPECT_EQ(message_line(), c.message);
    }
}

TEST_F(timed_effects_test, rings_eat_and_the_thresholds_are_straddled) {
    wear_ring(R_REGENERATION, true);
    wear_ring(R_PROTECTION, false);
    game.stomach_turns = 302;
    hunger_daemon(0);
    // One for the turn, two for regeneration and one for protection: 302 - 4 = 298. The count
    // skips 300 and 299, so the threshold must be tested as a range crossed, not as an exact
    // value.
    EXPECT_EQ(game.stomach_turns, 298);
    EXPECT_EQ(game.hunger_level, 1);
}

TEST_F(timed_effects_test, the_amulet_keeps_the_stomach_full) {
    game.has_amulet = true;
    game.stomach_turns = 500;
    for (int i = 0; i < 10; ++i) hunger_daemon(0);
    EXPECT_EQ(game.stomach_turns, 500);
}

TEST_F(timed_effects_test, ring_food_costs_by_kind) {
    EXPECT_EQ(ring_food_cost(0), 0);
    entity* ring = wear_ring(R_STEALTH, true);
    EXPECT_EQ(ring_food_cost(0), 1);
    ring->item.kind = R_REGENERATION;
    EXPECT_EQ(ring_food_cost(0), 2);
    ring->item.kind = R_ADORNMENT;
    EXPECT_EQ(ring_food_cost(0), 0);
    ring->item.kind = R_SLOW_DIGESTION;
    for (int32_t seed = 1; seed < 30; ++seed) {
        game.rng_seed = seed;
        // The peek shows the draw without using it up, so the call that follows gets the same 0 or
        // 1 and returns it negated.
        int given_back = peek_rnd(2);
        EXPECT_EQ(ring_food_cost(0), -given_back);
    }
    ring->item.kind = R_SEE_INVISIBLE;
    int paid = 0;
    for (int i = 0; i < 1000; ++i) paid += ring_food_cost(0);
    // The bounds lie 80 either side of 200, a cost in one of five calls on average; they are wide
    // enough for chance to stay inside.
    EXPECT_GT(paid, 120);
    EXPECT_LT(paid, 280);
}

TEST_F(timed_effects_test, an_empty_stomach_faints_one_turn_in_five) {
    game.stomach_turns = 0;
    seed_where([] { return peek_rnd(5) == 0; });
    int32_t seed = game.rng_seed;
    // Replays the two draws in the daemon's order: the one-in-five chance, then the length of the
    // faint, 4 to 11 turns. Swapping them would give another length.
    rnd(5);
    int helpless = rnd(8) + 4;
    game.rng_seed = seed;
    game.player_running = true;
    game.repeat_count = 4;
    hunger_daemon(0);
    EXPECT_EQ(game.stomach_turns, -1);
    EXPECT_EQ(game.helpless_turns, helpless);
    EXPECT_EQ(game.hunger_level, 3);
    EXPECT_FALSE(game.player.creature.flags & CR_AWAKE);
    EXPECT_FALSE(game.player_running);
    EXPECT_EQ(game.repeat_count, 0);
    EXPECT_EQ(message_line(), "You feel too weak from lack of food.  You faint");

    // Already helpless: no new faint, and no draw.
    int32_t before = game.rng_seed;
    hunger_daemon(0);
    EXPECT_EQ(game.rng_seed, before);
    EXPECT_EQ(game.helpless_turns, helpless);
}

TEST_F(timed_effects_test, terse_faint) {
    game.terse = true;
    game.stomach_turns = -10;
    seed_where([] { return peek_rnd(5) == 0; });
    hunger_daemon(0);
    EXPECT_EQ(message_line(), "You faint");
}

TEST_F(timed_effects_test, starvation_comes_after_minus_850) {
    game.helpless_turns = 1;  // no fainting draws in the way
    game.stomach_turns = -850;
    // The limit is compared with the value before the turn's deduction: -850 survives and becomes
    // -851, and the next call ends the game with status 0.
    EXPECT_EQ(run_with_keys("", [] { hunger_daemon(0); }), std::nullopt);
    EXPECT_EQ(game.stomach_turns, -851);
    EXPECT_EQ(run_with_keys("", [] { hunger_daemon(0); }), 0);
}

TEST_F(timed_effects_test, wanderers_come_after_the_wait_on_a_roll_of_four) {
    start_fuse(wanderer_wait, 0, 3, PHASE_AFTER);
    for (int i = 0; i < 3; ++i) run_fuses(PHASE_AFTER);
    ASSERT_EQ(game.timer_slots[0].routine, wanderer_roll);
    EXPECT_EQ(game.timer_slots[0].phase, PHASE_BEFORE);
    EXPECT_EQ(game.timer_slots[0].turns_left, -1);

    // Three calls merely count; the fourth rolls a die. Anything but 4 sets the counter back and
    // keeps the daemon, while 4 swaps it for a new wait.
    for (int i = 0; i < 3; ++i) wanderer_roll(0);
    EXPECT_EQ(game.wander_counter, 3);
    seed_where([] { return roll(1, 6) != 4; });
    wanderer_roll(0);
    EXPECT_EQ(game.wander_counter, 0);
    EXPECT_EQ(game.timer_slots[0].routine, wanderer_roll);

    game.wander_counter = 3;
    seed_where([] { return roll(1, 6) == 4; });
    wanderer_roll(0);
    EXPECT_EQ(game.timer_slots[0].routine, wanderer_wait);
    EXPECT_EQ(game.timer_slots[0].phase, PHASE_BEFORE);
    EXPECT_GE(game.timer_slots[0].turns_left, 63);
    EXPECT_LE(game.timer_slots[0].turns_left, 76);
    EXPECT_EQ(game.wander_counter, 0);
}

TEST_F(timed_effects_test, timed_states_end_with_their_messages) {
    struct case_row {
        void (*routine)(int);
        uint16_t flag;
        const char* message;
    };
    for (case_row c : {case_row{end_confusion, CR_CONFUSED, "You feel less confused now"},
                       case_row{end_haste, CR_HASTED, "You feel yourself slowing down"},
                       case_row{end_blindness, CR_BLIND, "The veil of darkness lifts"},
                       case_row{end_see_invisible, CR_SEE_INVISIBLE, ""}}) {
        game.player.creature.flags |= c.flag;
        msg_column = 0;
        show_message("");
        c.routine(0);
        EXPECT_FALSE(game.player.creature.flags & c.flag);
        EXPECT_EQ(message_line(), c.message);
    }
}

TEST_F(timed_effects_test, curing_blindness_stops_its_fuse_and_sight_cannot_be_cured_twice) {
    game.player.creature.flags |= CR_BLIND;
    start_fuse(end_blindness, 0, 800, PHASE_AFTER);
    end_blindness(0);
    // Phase 0 marks the slot as free, so the 800-turn fuse can't fire later.
    EXPECT_EQ(game.timer_slots[0].phase, 0);
    msg_column = 0;
    show_message("");
    end_blindness(0);
    EXPECT_EQ(message_line(), "");
}

TEST_F(timed_effects_test, sight_coming_back_redraws_a_room_but_not_a_passage) {
    // In the lit room the room is drawn again.
    clear_window();
    game.player.creature.flags |= CR_BLIND;
    run_with_keys("", [] { end_blindness(0); });
    EXPECT_EQ(message_line(), "The veil of darkness lifts");
    // The window was blank, so these walls prove the redraw: 16 columns from column 5, with 14 of
    // floor between.
    EXPECT_EQ(row(5).substr(5, 16), "----------------");
    EXPECT_EQ(row(7).substr(5, 16), "|..............|");

    // In a passage there is no room to enter.
    clear_window();
    reset_message_line();
    game.player.creature.room_ref = &game.passage_table[1];
    game.player.creature.flags |= CR_BLIND;
    run_with_keys("", [] { end_blindness(0); });
    EXPECT_FALSE(game.player.creature.flags & CR_BLIND);
    EXPECT_EQ(message_line(), "The veil of darkness lifts");
}

TEST_F(timed_effects_test, an_invisible_monster_in_view_is_erased_when_sight_fades) {
    game.player.creature.flags |= CR_SEE_INVISIBLE;
    entity* stalker = place_monster('I', 11, 8);
    stalker->creature.under_char = '.';
    // put_char and char_at take the row first, place_monster the column first, so 8, 11 and 11, 8
    // are the same square.
    put_char(8, 11, 'I');
    end_see_invisible(0);
    EXPECT_EQ(char_at(8, 11), '.');
}

}  // namespace
