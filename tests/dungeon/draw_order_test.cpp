// The order of the random draws decides the whole level: these cases replay
// the draws by hand and compare with what the generators made.
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "core/random.h"
#include "dungeon/hand_map.h"
#include "dungeon/passages.h"
#include "dungeon/rooms.h"
#include "support/game_fixture.h"

namespace {

// Replays by hand the random draws of single generator steps and compares the outcome with what
// the generator leaves in `game`. A case puts a seed in `game.rng_seed`, draws with `rnd`, puts
// the same seed back and then calls `place_door`, `join_rooms` or `make_rooms`. Where a case needs
// a certain outcome, it searches upwards for a seed that gives it. SetUp blanks the map after the
// base fixture has run, and each case then adds just the rooms it needs.
class draw_order_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        lay_out_map({}, {});
    }
    void set_room(int index, int x, int y, int width, int height) {
        room& r = game.room_table[index];
        r = room{};
        r.location = at(x, y);
        r.size = at(width, height);
        carve_room(r);
    }
    void set_missing_room(int index, int x, int y) {
        room& r = game.room_table[index];
        r = room{};
        r.flags = RM_ABSENT;
        r.location = at(x, y);
        // The same negative size as `lay_out_map` gives a missing room. Nothing is carved; the
        // location is the junction square itself.
        r.size = at(-80, -24);
    }
};

TEST_F(draw_order_test, door_on_level_one_takes_one_draw_and_is_open) {
    set_room(0, 2, 2, 6, 5);
    game.rng_seed = 4242;
    rnd(10);
    // At depth 1 the test `rnd(10) + 1 < depth` cannot pass, since its left side is at least 1, so
    // the draw for hiding the door is not made.
    int after_one_draw = game.rng_seed;
    game.rng_seed = 4242;
    place_door(game.room_table[0], at(7, 4));
    EXPECT_EQ(game.rng_seed, after_one_draw);
    EXPECT_EQ(game.map_chars[7][4], '+');
    EXPECT_EQ(game.room_table[0].exit_count, 1);
    EXPECT_EQ(game.room_table[0].exits[0], at(7, 4));
}

TEST_F(draw_order_test, deep_door_is_hidden_when_the_second_draw_is_zero) {
    game.depth = 11;
    set_room(0, 2, 2, 6, 5);
    int hidden_seed = 0, open_seed = 0;
    // At depth 11 `rnd(10) + 1` is at most 10, so the first test passes for any seed and the
    // second draw alone decides. Seeds start at 1, which leaves 0 free to mean not found yet.
    for (int seed = 1; hidden_seed == 0 || open_seed == 0; ++seed) {
        game.rng_seed = seed;
        rnd(10);
        (rnd(5) == 0 ? hidden_seed : open_seed) = seed;
    }
    game.rng_seed = hidden_seed;
    place_door(game.room_table[0], at(7, 4));
    EXPECT_EQ(game.map_chars[7][4], '|');
    EXPECT_FALSE(game.map_flags[7][4] & PLACE_KNOWN);
    game.rng_seed = hidden_seed;
    place_door(game.room_table[0], at(4, 6));
    EXPECT_EQ(game.map_chars[4][6], '-');
    game.rng_seed = open_seed;
    place_door(game.room_table[0], at(3, 2));
    EXPECT_EQ(game.map_chars[3][2], '+');
    EXPECT_TRUE(game.map_flags[3][2] & PLACE_KNOWN);
}

TEST_F(draw_order_test, mid_depth_door_draws_twice_only_when_the_first_test_passes) {
    game.depth = 5;
    set_room(0, 2, 2, 6, 5);
    for (int seed = 1; seed < 60; ++seed) {
        game.rng_seed = seed;
        // At depth 5 the first draw passes for 0 to 3 and fails for 4 to 9. A draw too many or too
        // few would leave another seed and shift whatever is drawn next.
        bool second = rnd(10) + 1 < 5;
        if (second) rnd(5);
        int expected = game.rng_seed;
        game.rng_seed = seed;
        place_door(game.room_table[0], at(7, 4));
        EXPECT_EQ(game.rng_seed, expected) << seed;
    }
}

TEST_F(draw_order_test, right_join_draws_from_door_then_to_door_then_turn) {
    set_room(0, 2, 2, 8, 5);
    set_room(1, 30, 3, 6, 6);
    game.rng_seed = 777;
    // Doors keep off the corners: room 0 spans rows 2 to 6, so its door falls on rows 3 to 5, and
    // room 1 spans rows 3 to 8, giving 4 to 7.
    int from_row = 2 + rnd(5 - 2) + 1;
    int to_row = 3 + rnd(6 - 2) + 1;
    // Columns 10 to 29 lie between the two walls, 20 squares, so `turn_at` runs from 1 to 19 and
    // the sideways leg stands between columns 29 and 11.
    int length = 30 - 9 - 1;
    int turn_at = rnd(length - 1) + 1;
    game.rng_seed = 777;
    join_rooms(1, 0);

    EXPECT_EQ(game.map_chars[9][from_row], '+');
    EXPECT_EQ(game.map_chars[30][to_row], '+');
    EXPECT_EQ(game.room_table[0].exit_count, 1);
    EXPECT_EQ(game.room_table[1].exit_count, 1);
    // The sideways leg stands at the column turn_at squares before the end.
    int leg_column = 9 + (length - turn_at + 1);
    int low = std::min(from_row, to_row), high = std::max(from_row, to_row);
    for (int y = low; y <= high; ++y) EXPECT_EQ(game.map_chars[leg_column][y], '#') << y;
    for (int x = 10; x < leg_column; ++x) EXPECT_EQ(game.map_chars[x][from_row], '#') << x;
    for (int x = leg_column; x < 30; ++x) EXPECT_EQ(game.map_chars[x][to_row], '#') << x;
    EXPECT_TRUE(game.map_flags[leg_column][low] & PLACE_CORRIDOR);
    EXPECT_EQ(message_line(), "");
}

TEST_F(draw_order_test, down_join_with_doors_in_one_column_is_straight) {
    set_room(1, 30, 1, 8, 5);
    set_room(4, 30, 9, 8, 5);
    int seed = 1;
    for (;; ++seed) {
        game.rng_seed = seed;
        // Equal draws put both doors in the same column, so the passage needs no sideways leg.
        if (rnd(6) == rnd(6)) break;
    }
    game.rng_seed = seed;
    int column = 30 + rnd(6) + 1;
    game.rng_seed = seed;
    join_rooms(4, 1);
    EXPECT_EQ(game.map_chars[column][5], '+');
    EXPECT_EQ(game.map_chars[column][9], '+');
    for (int y = 6; y <= 8; ++y) EXPECT_EQ(game.map_chars[column][y], '#');
    for (int y = 6; y <= 8; ++y) {
        EXPECT_EQ(game.map_chars[column - 1][y], ' ');
        EXPECT_EQ(game.map_chars[column + 1][y], ' ');
    }
}

TEST_F(draw_order_test, join_to_a_missing_room_makes_one_door_and_a_junction) {
    set_room(3, 3, 9, 8, 5);
    set_missing_room(4, 40, 11);
    join_rooms(3, 4);
    EXPECT_EQ(game.room_table[3].exit_count, 1);
    EXPECT_EQ(game.map_chars[40][11], '#');
    EXPECT_TRUE(game.map_flags[40][11] & PLACE_CORRIDOR);
    EXPECT_EQ(message_line(), "");
}

TEST_F(draw_order_test, first_room_of_a_level_follows_its_draws) {
    int seed = 1;
    for (;; ++seed) {
        game.rng_seed = seed;
        if (rnd(4) == 0) break;  // no room missing
    }
    game.rng_seed = seed;
    rnd(4);
    rnd(10);  // darkness
    int width, height, x, y;
    do {
        width = rnd(26 - 4) + 4;
        height = rnd(8 - 4) + 4;
        x = 1 + rnd(26 - width);
        y = rnd(8 - height);
    } while (y == 0);
    bool gold = rnd(2) == 0;
    int amount = gold ? rnd(60) + 2 : 0;
    int gold_x = gold ? x + 1 + rnd(width - 2) : 0;
    int gold_y = gold ? y + 1 + rnd(height - 2) : 0;

    game.rng_seed = seed;
    make_rooms();
    const room& r = game.room_table[0];
    EXPECT_EQ(r.location, at(x, y));
    EXPECT_EQ(r.size, at(width, height));
    EXPECT_EQ(r.gold_value, amount);
    if (gold) {
        EXPECT_EQ(r.gold_pos, at(gold_x, gold_y));
        EXPECT_EQ(game.map_chars[gold_x][gold_y], '*');
        ASSERT_NE(game.level_items, nullptr);
        EXPECT_EQ(game.level_items->item.ac_or_charges, amount);
        EXPECT_EQ(game.level_items->item.flags, IT_GROUPED);
    }
}

TEST_F(draw_order_test, numbering_follows_rooms_and_exits_in_order) {
    // Two separate passages out of room 0; the lower door was made first.
    lay_out_map({"",
                 "  ------      ",
                 "  |....+####  ",
                 "  |....|      ",
                 "  |....+###   ",
                 "  ------      "},
                {{2, 1, 6, 5}});
    // `lay_out_map` found the doors row by row, so (7, 2) came first and got number 1. After the
    // swap (7, 4) leads, which shows that the order in `exits` decides the numbers, not the place
    // on the map.
    std::swap(game.room_table[0].exits[0], game.room_table[0].exits[1]);
    number_passages();
    // lay_out_map numbered once already; numbering again changes nothing.
    EXPECT_EQ(game.map_flags[7][2] & PLACE_PASSAGE_NO, 1);
    for (auto& column : game.map_flags)
        for (auto& flags : column) flags &= static_cast<uint8_t>(~PLACE_PASSAGE_NO);
    number_passages();
    EXPECT_EQ(game.map_flags[7][4] & PLACE_PASSAGE_NO, 1);
    EXPECT_EQ(game.map_flags[10][4] & PLACE_PASSAGE_NO, 1);
    EXPECT_EQ(game.map_flags[7][2] & PLACE_PASSAGE_NO, 2);
    EXPECT_EQ(game.map_flags[11][2] & PLACE_PASSAGE_NO, 2);
    EXPECT_EQ(game.passage_table[1].exit_count, 1);
    EXPECT_EQ(game.passage_table[1].exits[0], at(7, 4));
    EXPECT_EQ(game.passage_table[2].exits[0], at(7, 2));
    EXPECT_EQ(game.map_flags[5][3] & PLACE_PASSAGE_NO, 0);
}

}  // namespace
