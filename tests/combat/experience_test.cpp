/*
 * Checks how experience points turn into levels and hit points, and how strength changes within
 * its limits. The tests write the player's stats straight into the shared game state, call one
 * function and read the stats and the message line back. Where dice are involved, the same seed is
 * used twice: first to learn the roll, then for the call under test.
 */
#include <gtest/gtest.h>

#include "combat/experience.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "display/message_line.h"
#include "core/random.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

// The tests rely on the starting stats: level 1, 12 maximum hit points and strength 16.
class experience_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        give_player_starting_stats();
    }
    combat_stats& stats() { return game.player.creature.stats; }
};

TEST_F(experience_test, level_counts_the_thresholds_reached) {
    struct case_row {
        int32_t experience;
        int level;
    };
    // Rows sit on both sides of a threshold. They mostly double from 10, but level 14 begins at
    // 40920, not 40960; level 20 is the last, however large the total.
    for (case_row c : {case_row{0, 1}, case_row{9, 1}, case_row{10, 2}, case_row{39, 3}, case_row{40, 4},
                       case_row{40919, 13}, case_row{40920, 14}, case_row{40960, 14}, case_row{2621439, 19},
                       case_row{2621440, 20}, case_row{100000000, 20}}) {
        stats().experience = c.experience;
        stats().level = 1;
        msg_column = 0;
        update_player_level();
        EXPECT_EQ(stats().level, c.level) << c.experience;
    }
}

// Going from level 1 to 4 is three levels, hence roll(3, 10), added to both the maximum and the
// current hit points.
TEST_F(experience_test, rising_several_levels_rolls_a_d10_for_each) {
    stats().experience = 45;  // level 4 at once
    stats().hit_points = 5;
    game.rng_seed = 99;
    int gain = roll(3, 10);
    game.rng_seed = 99;
    update_player_level();
    EXPECT_EQ(stats().level, 4);
    EXPECT_EQ(stats().max_hit_points, 12 + gain);
    EXPECT_EQ(stats().hit_points, 5 + gain);
    EXPECT_EQ(message_line(), "Welcome to level 4");
}

// The gain alone would leave 30 well above a maximum that started at 12, so the current value has
// to be cut down.
TEST_F(experience_test, hit_points_never_rise_above_the_new_maximum) {
    stats().max_hit_points = 12;
    stats().hit_points = 30;
    stats().experience = 10;
    update_player_level();
    EXPECT_EQ(stats().hit_points, stats().max_hit_points);
}

// The maximum lives in a signed byte; a strong player reaching the top levels
// must not see it wrap to a negative value, which would kill at the next blow.
TEST_F(experience_test, the_maximum_stops_at_the_largest_value_its_field_holds) {
    stats().level = 19;
    stats().max_hit_points = 125;
    stats().hit_points = 100;
    stats().experience = 2621440;
    game.rng_seed = 99;
    int gain = roll(1, 10);
    // Makes sure the seed really overflows the field: the roll must be at least 3, since 125 + 2
    // is still 127.
    ASSERT_GT(125 + gain, 127);
    game.rng_seed = 99;
    update_player_level();
    EXPECT_EQ(stats().level, 20);
    EXPECT_EQ(stats().max_hit_points, 127);
    EXPECT_EQ(stats().hit_points, 100 + gain);
    EXPECT_EQ(message_line(), "Welcome to level 20");
}

// 20 points are worth level 3. The maximum keeps its 12 because a lost level takes no hit points
// back.
TEST_F(experience_test, falling_below_a_threshold_lowers_the_level_silently) {
    stats().level = 5;
    stats().experience = 20;
    update_player_level();
    EXPECT_EQ(stats().level, 3);
    EXPECT_EQ(stats().max_hit_points, 12);
    EXPECT_EQ(message_line(), "");
}

TEST_F(experience_test, gain_level_gives_just_enough_for_the_next) {
    stats().level = 3;
    stats().experience = 25;
    gain_level();
    // Level 4 starts at 40, and the total is set to one point above it.
    EXPECT_EQ(stats().experience, 41);
    EXPECT_EQ(stats().level, 4);
}

TEST_F(experience_test, gain_level_at_the_top_changes_nothing) {
    stats().experience = 3000000;
    update_player_level();
    ASSERT_EQ(stats().level, 20);
    gain_level();
    EXPECT_EQ(stats().level, 20);
    EXPECT_EQ(stats().experience, 3000000);
}

TEST_F(experience_test, strength_is_kept_between_3_and_31) {
    struct case_row {
        int32_t strength;
        int amount;
        int32_t after;
    };
    // The sums are clamped at both ends: 30 + 5 stops at 31, and 5 - 10 stops at 3.
    for (case_row c : {case_row{3, -1, 3}, case_row{16, 2, 18}, case_row{30, 5, 31}, case_row{5, -10, 3}}) {
        stats().strength = c.strength;
        change_strength(c.amount);
        EXPECT_EQ(stats().strength, c.after);
    }
    int32_t value = 30;
    adjust_strength_value(value, 4);
    EXPECT_EQ(value, 31);
    adjust_strength_value(value, -40);
    EXPECT_EQ(value, 3);
}

TEST_F(experience_test, peak_strength_never_drops_and_ignores_rings) {
    change_strength(-1);
    EXPECT_EQ(stats().strength, 15);
    EXPECT_EQ(game.peak_stats.strength, 16);

    entity* ring = new_entity();
    ring->item.item_class = RING;
    ring->item.kind = R_ADD_STRENGTH;
    ring->item.ac_or_charges = 2;
    list_attach(game.player.creature.carried, ring);
    game.left_ring = ring;
    // The strength becomes 17, but without the ring's 2 it is 15, below the peak of 16. The ring
    // must already be in game.left_ring for this.
    change_strength(2);  // the ring put on
    EXPECT_EQ(stats().strength, 17);
    EXPECT_EQ(game.peak_stats.strength, 16);
    // Now 20 less the ring's 2 is 18, a new peak.
    change_strength(3);
    EXPECT_EQ(stats().strength, 20);
    EXPECT_EQ(game.peak_stats.strength, 18);
}

}  // namespace
