// The stairs: going down and up, the amulet's climb, and a descent through
// freshly built levels.
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "dungeon/hand_map.h"
#include "dungeon/level_builder.h"
#include "support/game_fixture.h"

namespace {

class stairs_test : public game_fixture {
protected:
    // Searches column by column and returns the first stairs found. A level without stairs gives a
    // default position, so callers need a level that has been built.
    map_pos find_stairs() const {
        for (int x = 0; x < MAP_COLS; ++x)
            for (int y = 0; y < MAP_ROWS; ++y)
                if (game.map_chars[x][y] == '%') return map_pos{static_cast<int8_t>(x), static_cast<int8_t>(y)};
        return map_pos{};
    }
    void stand_on_stairs() {
        map_pos stairs = find_stairs();
        place_player_at(stairs.x, stairs.y);
    }
};

// Counts the amulets in the level's item list and checks each one on the way: it must be drawn on
// the map where it lies and have the expected damage and charge values. A caller that expects none
// therefore needs just the count.
int amulets_on_level() {
    int amulets = 0;
    for (entity* item = game.level_items; item != nullptr; item = item->next)
        if (item->item.item_class == AMULET) {
            ++amulets;
            EXPECT_EQ(map_char(item->item.location), AMULET);
            EXPECT_STREQ(item->item.wield_damage, "0d0");
            EXPECT_EQ(item->item.ac_or_charges, 11);
        }
    return amulets;
}

TEST_F(stairs_test, no_way_down_or_up_off_the_stairs) {
    start_new_game(77);
    play(">");
    EXPECT_EQ(message_line(), "I see no way down");
    play("<");
    EXPECT_EQ(message_line(), "I see no way up");
    EXPECT_EQ(game.depth, 1);
}

TEST_F(stairs_test, way_up_is_blocked_without_the_amulet) {
    start_new_game(77);
    // Standing on the stairs rules out the other refusal, so the message can come from the missing
    // amulet alone.
    stand_on_stairs();
    play("<");
    EXPECT_EQ(message_line(), "Your way is magically blocked");
    EXPECT_EQ(game.depth, 1);
}

TEST_F(stairs_test, descent_builds_every_level_and_the_amulet_lies_from_level_26) {
    start_new_game(2024);
    for (int depth = 2; depth <= 30; ++depth) {
        // Each descent replaces the map, so the stairs must be looked up again every time. If one
        // descent fails, the assertion below ends the test, since the later depths would all be
        // off.
        stand_on_stairs();
        play(">");
        ASSERT_EQ(game.depth, depth);
        EXPECT_EQ(game.max_depth, depth);
        map_pos p = game.player.creature.location;
        EXPECT_EQ(row(p.y)[p.x], '@');
        EXPECT_EQ(amulets_on_level(), depth >= 26 ? 1 : 0) << depth;
    }
}

TEST_F(stairs_test, no_amulet_is_made_while_it_is_carried) {
    game.depth = 27;
    game.max_depth = 27;
    game.has_amulet = true;
    build_level();
    EXPECT_EQ(amulets_on_level(), 0);
}

TEST_F(stairs_test, revisited_level_with_the_amulet_has_no_items_or_gold) {
    for (int seed = 1; seed <= 40; ++seed) {
        game.rng_seed = seed;
        game.depth = 10;
        // A depth of 10 below a maximum of 20 means that the player has been deeper, which
        // together with the amulet makes this a level of the climb.
        game.max_depth = 20;
        game.has_amulet = true;
        build_level();
        EXPECT_EQ(game.level_items, nullptr) << seed;
        for (const room& r : game.room_table) EXPECT_EQ(r.gold_value, 0);
        int stairs = 0;
        // Items and gold are left out on the climb, but the stairs must not be, or the player
        // could not go on. Each matching square adds 1, so the sum is their number.
        for (auto& column : game.map_chars)
            for (char ch : column) stairs += ch == '%';
        EXPECT_EQ(stairs, 1);
    }
}

TEST_F(stairs_test, climbing_with_the_amulet_builds_the_level_above) {
    start_new_game(99);
    // The map is still the one built for level 1. Changing the depth is enough, because the climb
    // counts from game.depth and builds a new level.
    game.depth = 5;
    game.max_depth = 5;
    game.has_amulet = true;
    stand_on_stairs();
    play("<");
    EXPECT_EQ(game.depth, 4);
    // The deepest level reached is not lowered by going up.
    EXPECT_EQ(game.max_depth, 5);
    EXPECT_EQ(message_line(), "You feel a wrenching sensation in your gut");
}

TEST_F(stairs_test, climbing_out_of_level_one_with_the_amulet_wins) {
    start_new_game(99);
    game.has_amulet = true;
    stand_on_stairs();
    // The banner waits for a space before the sale.
    std::optional<int> status = play("< ");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    // The climb lowers the depth from 1 to 0, and reaching 0 ends the game with exit status 0,
    // which play hands back.
    EXPECT_EQ(game.depth, 0);
}

}  // namespace
