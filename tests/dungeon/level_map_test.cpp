/*
 * Checks room lookup, walkability, item lookup and random room choice against one small hand-drawn
 * level. SetUp draws it before each test, so the tests share its coordinates: floor from (4, 3) to
 * (6, 5), a door at (7, 4) and a passage from (8, 4) to (19, 4). They read and change the global
 * game state directly. Positions go column first in at and map_flags, but row first in item_at and
 * in the messages.
 */
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "core/random.h"
#include "display/screen.h"
#include "dungeon/hand_map.h"
#include "dungeon/level_map.h"
#include "support/game_fixture.h"

namespace {

// A lit room with a door on its right wall, a passage out of it that meets
// the point of a missing room at (19, 4).
const std::vector<std::string> small_level = {
    "",
    "                       ",
    "   -----               ",
    "   |...|               ",
    "   |...+############   ",
    "   |...|               ",
    "   -----               ",
};

class level_map_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        lay_out_map(small_level, {{3, 2, 5, 5}});
    }
};

TEST_F(level_map_test, door_belongs_to_its_room_and_passage_square_to_its_passage) {
    EXPECT_EQ(room_at(at(7, 4)), &game.room_table[0]);
    EXPECT_EQ(room_at(at(5, 4)), &game.room_table[0]);
    int number = game.map_flags[7][4] & PLACE_PASSAGE_NO;
    // Zero would mean that the square carries no passage number, and the table lookup below would
    // then compare against the wrong entry.
    ASSERT_NE(number, 0);
    EXPECT_EQ(room_at(at(19, 4)), &game.passage_table[number]);
    EXPECT_EQ(message_line(), "");
}

TEST_F(level_map_test, missing_room_point_is_found_as_the_passage_through_it) {
    room& point = game.room_table[1];
    point.location = at(19, 4);
    // With this size the far edge is at (-61, -20), left of and above the point itself, so no
    // square can lie between the two corners.
    point.size = at(-80, -24);
    point.flags = RM_ABSENT;
    int number = game.map_flags[19][4] & PLACE_PASSAGE_NO;
    ASSERT_NE(number, 0);
    EXPECT_EQ(room_at(at(19, 4)), &game.passage_table[number]);
}

TEST_F(level_map_test, rock_is_a_bizarre_place_named_row_first) {
    EXPECT_EQ(room_at(at(15, 2)), nullptr);
    EXPECT_EQ(message_line(), "In some bizarre place (2, 15)");
}

TEST_F(level_map_test, walls_rock_and_letters_are_not_walkable) {
    for (char ch : std::string(" -|AzK")) EXPECT_FALSE(is_walkable(ch)) << ch;
    for (char ch : std::string(".#+%^*!?:)]=/,")) EXPECT_TRUE(is_walkable(ch)) << ch;
}

TEST_F(level_map_test, shown_at_gives_a_monster_look_over_the_map) {
    entity* mimic = put_monster(4, 3, 'M');
    mimic->creature.shown_as = '!';
    EXPECT_EQ(shown_at(4, 3), '!');
    EXPECT_EQ(shown_at(5, 3), '.');
}

TEST_F(level_map_test, diagonal_step_past_a_wall_corner_is_refused) {
    // From the door out to the passage diagonally would cut the wall.
    EXPECT_FALSE(corner_clear(at(7, 4), at(8, 5)));
    // The step from (6, 5) to (7, 4) passes (6, 4), which is floor, and (7, 5), which is wall; one
    // blocked corner is enough to refuse it.
    EXPECT_FALSE(corner_clear(at(6, 5), at(7, 4)));
    EXPECT_TRUE(corner_clear(at(4, 3), at(5, 4)));
    EXPECT_TRUE(corner_clear(at(7, 4), at(8, 4)));
}

TEST_F(level_map_test, random_room_spot_draws_the_column_first) {
    game.rng_seed = 99;
    // Draws the two numbers first, then rewinds the seed so that random_room_spot gets the same
    // ones. The offsets 0 to 2 are added to (4, 3), the first floor square inside the walls.
    int x = rnd(3);
    int y = rnd(3);
    game.rng_seed = 99;
    map_pos spot = random_room_spot(game.room_table[0]);
    EXPECT_EQ(spot, at(4 + x, 3 + y));
}

TEST_F(level_map_test, random_room_never_chooses_a_missing_room) {
    for (int seed = 1; seed < 200; ++seed) {
        game.rng_seed = seed;
        EXPECT_EQ(random_room(), 0);
    }
}

TEST_F(level_map_test, item_at_takes_the_row_first) {
    entity* potion = put_item(5, 3, '!');
    EXPECT_EQ(item_at(3, 5), potion);
    EXPECT_EQ(item_at(5, 3), nullptr);
    EXPECT_EQ(message_line(), "");
}

TEST_F(level_map_test, item_at_an_empty_square_speaks_only_to_a_wizard) {
    EXPECT_EQ(item_at(3, 4), nullptr);
    // The text is composed in scratch_text even for an ordinary player; wizard mode decides
    // whether it is also shown.
    EXPECT_STREQ(game.scratch_text, "Non-object 3,4");
    EXPECT_EQ(message_line(), "");
    game.wizard_mode = true;
    item_at(5, 6);
    EXPECT_EQ(message_line(), "Non-object 5,6");
}

TEST_F(level_map_test, show_all_passages_draws_only_doors_and_passages) {
    show_all_passages();
    EXPECT_EQ(row(4).substr(0, 23), "       +############   ");
    EXPECT_EQ(row(3).substr(0, 10), "          ");
}

}  // namespace
