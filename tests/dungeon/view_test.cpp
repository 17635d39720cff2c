// What the player can see, rooms lit and forgotten, and the direction prompt.
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "core/random.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/hand_map.h"
#include "dungeon/view.h"
#include "support/game_fixture.h"

namespace {

// Room 0 at the left is lit, room 1 at the right is dark.
const std::vector<std::string> two_rooms = {
    "",
    "  --------          --------  ",
    "  |......|          |......|  ",
    "  |......+##########+......|  ",
    "  |......|          |......|  ",
    "  --------          --------  ",
};

// Holds the map and starting point that the tests share. Room 0 covers columns 2 to 9 and room 1
// columns 20 to 27, walls and doors included, both on rows 1 to 5. The player starts at column 3,
// row 2, just inside the lit room, so a test that places nobody begins there.
class view_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        lay_out_map(two_rooms, {{2, 1, 8, 5}, {20, 1, 8, 5, true}});
        place_player_at(3, 2);
    }
};

// The K at (4,3) touches the player diagonally and the J at (8,4) is seen only because room 0 is
// lit.
TEST_F(view_test, monsters_are_seen_next_to_the_player_or_in_the_same_lit_room) {
    entity* near = put_monster(4, 3, 'K');
    entity* across = put_monster(8, 4, 'J');
    entity* dark_room = put_monster(25, 3, 'B');
    EXPECT_TRUE(can_see_monster(near));
    EXPECT_TRUE(can_see_monster(across));
    EXPECT_FALSE(can_see_monster(dark_room));
    // Sharing the dark room is not enough: from column 21 the B at column 25 stays hidden, and
    // from column 24 it is adjacent and seen. Blindness then hides even that neighbour.
    place_player_at(21, 3);
    EXPECT_FALSE(can_see_monster(dark_room));
    place_player_at(24, 3);
    EXPECT_TRUE(can_see_monster(dark_room));
    game.player.creature.flags |= CR_BLIND;
    EXPECT_FALSE(can_see_monster(dark_room));
}

// The monster is both adjacent and in the lit room, so either reason would show it if it were not
// invisible. That leaves the two flags to decide the result.
TEST_F(view_test, invisible_monster_is_seen_only_with_see_invisible_even_when_adjacent) {
    entity* stalker = put_monster(4, 3, 'I');
    stalker->creature.flags |= CR_INVISIBLE;
    EXPECT_FALSE(can_see_monster(stalker));
    game.player.creature.flags |= CR_SEE_INVISIBLE;
    EXPECT_TRUE(can_see_monster(stalker));
}

// can_see_spot takes the row first, while place_player_at takes the column first: (4, 8) is row 4,
// column 8, at the far side of room 0. In the dark room only the neighbour at column 23 is seen
// from column 22, and blindness takes that away too.
TEST_F(view_test, spots_are_seen_nearby_or_across_a_lit_room) {
    EXPECT_TRUE(can_see_spot(4, 8));
    EXPECT_FALSE(can_see_spot(3, 25));
    EXPECT_TRUE(can_see_spot(3, 4));
    place_player_at(22, 3);
    EXPECT_FALSE(can_see_spot(4, 26));
    EXPECT_TRUE(can_see_spot(4, 23));
    game.player.creature.flags |= CR_BLIND;
    EXPECT_FALSE(can_see_spot(4, 23));
}

TEST_F(view_test, entering_a_lit_room_draws_it_with_the_monsters_seen) {
    entity* kobold = put_monster(5, 3, 'K');
    entity* stalker = put_monster(6, 4, 'I');
    stalker->creature.flags |= CR_INVISIBLE;
    put_item(4, 2, '!');
    place_player_at(10, 3);
    enter_room(at(9, 3));
    EXPECT_EQ(game.player.creature.room_ref, &game.room_table[0]);
    EXPECT_EQ(row(1).substr(2, 8), "--------");
    EXPECT_EQ(row(2).substr(2, 8), "|.!....|");
    EXPECT_EQ(row(3).substr(2, 8), "|..K...+");
    EXPECT_EQ(row(4).substr(2, 8), "|......|");
    EXPECT_EQ(kobold->creature.under_char, '.');
}

// The room reference changes as it does for a lit room; only the drawing is left out, so row 2
// stays blank.
TEST_F(view_test, entering_a_dark_room_draws_nothing) {
    place_player_at(19, 3);
    enter_room(at(20, 3));
    EXPECT_EQ(game.player.creature.room_ref, &game.room_table[1]);
    EXPECT_EQ(row(2).substr(20, 8), "        ");
}

TEST_F(view_test, entering_a_passage_says_it_is_a_gone_room) {
    enter_room(at(12, 3));
    EXPECT_EQ(message_line(), "In a gone room");
    EXPECT_TRUE(game.player.creature.room_ref->flags & RM_ABSENT);
}

// The put_char calls change the screen picture alone and take row before column. No monster stands
// where the Z is drawn, so leaving turns it back into floor and reports the place as (4,6), again
// row first.
TEST_F(view_test, leaving_keeps_stairs_and_traps_and_marks_a_letter_without_monster) {
    enter_room(at(3, 2));
    put_char(2, 4, '%');
    put_char(2, 5, '^');
    put_char(4, 6, 'Z');
    place_player_at(9, 3);
    leave_room(at(10, 3));
    EXPECT_EQ(row(2).substr(3, 3), ".%^");
    EXPECT_EQ(row(4)[6], '.');
    EXPECT_EQ(message_line(), "Couldn't find monster in leave_room at (4,6)");
}

// With CR_DETECTS_MONSTERS set, the letter of a real monster outlasts leave_room, and under_char
// must still hold the floor, not the letter.
TEST_F(view_test, sensed_monsters_stay_on_the_picture_of_a_room_left) {
    game.player.creature.flags |= CR_DETECTS_MONSTERS;
    entity* kobold = put_monster(5, 3, 'K');
    kobold->creature.under_char = '.';
    enter_room(at(3, 2));
    place_player_at(9, 3);
    leave_room(at(10, 3));
    EXPECT_EQ(row(3)[5], 'K');
    EXPECT_EQ(kobold->creature.under_char, '.');
}

// A sleeping hostile monster wakes two times in three when the player comes
// into its room or leaves it, lit or dark; a blind player rouses nobody.
TEST_F(view_test, coming_and_going_wakes_the_hostile_monsters_of_the_room) {
    // Plays one visit 300 times, each with a new snake whose flags are overwritten so that it
    // starts without CR_AWAKE. The snake is taken off its square and out of the level's list
    // before it is discarded, so neither still points to it when the next one is put on the same
    // square.
    auto wakes_in_300 = [](int x, int y, const auto& visit) {
        int woken = 0;
        for (int i = 0; i < 300; ++i) {
            entity* snake = put_monster(x, y, 'S');
            snake->creature.flags = CR_HOSTILE;
            visit();
            woken += (snake->creature.flags & CR_AWAKE) != 0;
            monster_on(at(x, y)) = nullptr;
            list_detach(game.level_monsters, snake);
            discard_entity(snake);
        }
        return woken;
    };
    auto enter_lit = [] { place_player_at(9, 3); enter_room(at(9, 3)); };
    auto enter_dark = [] { place_player_at(20, 3); enter_room(at(20, 3)); };
    // The room is assigned directly, not through enter_room, which could wake the snake itself and
    // spoil the count for leaving.
    auto leave_lit = [] { place_player_at(9, 3); game.player.creature.room_ref = &game.room_table[0]; leave_room(at(10, 3)); };
    // Two in three of 300 is 200, with a standard deviation of about 8. The limits lie 40 away on
    // either side, wide enough for chance but narrow enough to reject one in two (150) or always
    // (300).
    for (int woken : {wakes_in_300(6, 3, enter_lit), wakes_in_300(25, 3, enter_dark), wakes_in_300(6, 3, leave_lit)}) {
        EXPECT_GT(woken, 160);
        EXPECT_LT(woken, 240);
    }
    game.player.creature.flags |= CR_BLIND;
    EXPECT_EQ(wakes_in_300(6, 3, enter_lit), 0);
    EXPECT_EQ(wakes_in_300(6, 3, leave_lit), 0);
}

TEST_F(view_test, blind_player_sees_only_the_own_square) {
    game.player.creature.flags |= CR_BLIND;
    // The neighbour is blanked first, so a floor mark found there afterwards could only come from
    // refresh_view.
    put_char(2, 4, ' ');
    refresh_view(false);
    EXPECT_EQ(row(2)[3], '@');
    EXPECT_EQ(row(2)[4], ' ');
    EXPECT_EQ(row(3)[4], ' ');
}

TEST_F(view_test, first_refresh_outside_any_level_draws_no_player) {
    game.player.creature.location = at(0, 0);
    refresh_view(false);
    EXPECT_EQ(row(0)[0], ' ');
}

// One row of the prompt test: the keys fed in, and the state expected afterwards. The step is
// compared only when an answer is expected; x grows to the right and y downwards, so B gives {-1,
// 1}.
struct direction_case {
    const char* keys;
    bool terse;
    bool answered;
    map_pos step;
    const char* message;
};

// In terse mode a valid first key shows no prompt at all, as the u row states, and the short
// prompt appears only after a wrong key. In the xk row the x is refused and the k is then taken.
TEST_F(view_test, ask_direction_takes_either_case_and_reprompts) {
    const direction_case cases[] = {
        {"l", false, true, {1, 0}, "Which direction?"},
        {"B", false, true, {-1, 1}, "Which direction?"},
        {"xk", false, true, {0, -1}, "Which direction?"},
        {"x", true, false, {0, 0}, "Direction:"},
        {"\x1b", false, false, {0, 0}, ""},
        {"u", true, true, {1, -1}, ""},
    };
    for (const direction_case& c : cases) {
        // All rows run in one fixture, so the text, column and direction left by the row before
        // are cleared; otherwise an old prompt could pass for a new one.
        show_message("");
        msg_column = 0;
        game.terse = c.terse;
        game.dir_delta = map_pos{};
        bool answered = false;
        run_with_keys(c.keys, [&] { answered = ask_direction(); });
        EXPECT_EQ(answered, c.answered) << c.keys;
        if (c.answered) {
            EXPECT_EQ(game.dir_delta, c.step) << c.keys;
            EXPECT_EQ(msg_column, 0);
        }
        EXPECT_EQ(message_line(), c.message) << c.keys;
    }
}

TEST_F(view_test, confused_direction_is_random_one_time_in_five) {
    game.player.creature.flags |= CR_CONFUSED;
    // One time in five the direction is drawn, again while it comes out still.
    int seed = 1;
    // Looks for a seed whose first rnd(5) is 0, the draw that makes a confused player stray.
    for (;; ++seed) {
        game.rng_seed = seed;
        if (rnd(5) == 0) break;
    }
    game.rng_seed = seed;
    // Replays the draws that ask_direction is expected to make: the one in five, then y before x,
    // both repeated while they are zero. A changed order or an extra draw in the game shifts the
    // sequence and breaks this test.
    rnd(5);
    map_pos expected;
    do {
        expected.y = static_cast<int8_t>(rnd(3) - 1);
        expected.x = static_cast<int8_t>(rnd(3) - 1);
    } while (expected.x == 0 && expected.y == 0);
    game.rng_seed = seed;
    run_with_keys("l", [] { ask_direction(); });
    EXPECT_EQ(game.dir_delta, expected);

    // The other four times the typed direction holds.
    for (seed = 1;; ++seed) {
        game.rng_seed = seed;
        if (rnd(5) != 0) break;
    }
    game.rng_seed = seed;
    run_with_keys("j", [] { ask_direction(); });
    EXPECT_EQ(game.dir_delta, at(0, 1));
}

}  // namespace
