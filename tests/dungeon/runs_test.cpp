// Scripted walks and runs on small hand-built levels.
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "dungeon/hand_map.h"
#include "dungeon/view.h"
#include "support/game_fixture.h"

namespace {

// A lit room with one door; its passage runs right and has a side branch up
// at column 14.
const std::vector<std::string> branching_passage = {
    "",
    "                              ",
    "  ------                      ",
    "  |....|      #               ",
    "  |....+##############        ",
    "  |....|                      ",
    "  ------                      ",
};

// The passage bends down at column 17, and in the T form also goes up there.
std::vector<std::string> bending_passage(bool also_up) {
    // The corner is at (17, 4): the passage leaves the door at column 7, fills columns 8 to 17 of
    // row 4, then goes down to row 8.
    std::vector<std::string> picture = {
        "",
        "                              ",
        "  ------                      ",
        "  |....|                      ",
        "  |....+##########            ",
        "  |....|         #            ",
        "  ------         #            ",
        "                 #            ",
        "                 #            ",
    };
    // Rows 2 and 3 are drawn full width, so column 17 exists in both. The two squares join the
    // corner from above and turn the bend into a T with ways up and down.
    if (also_up) picture[2][17] = picture[3][17] = '#';
    return picture;
}

class runs_test : public game_fixture {};

TEST_F(runs_test, careful_run_along_a_passage_stops_at_the_branch) {
    lay_out_map(branching_passage, {{2, 2, 6, 5}});
    place_player_at(21, 4);
    // The f prefix makes the run a careful one and h sends it left. From column 21 it takes seven
    // steps and halts at column 14, directly below the branch at (14, 3).
    play("fh");
    EXPECT_EQ(game.player.creature.location, at(14, 4));
    EXPECT_FALSE(game.player_running);
    EXPECT_EQ(row(4)[14], '@');
    EXPECT_EQ(row(3)[14], '#');
}

TEST_F(runs_test, plain_run_passes_the_branch_and_stops_on_the_door) {
    lay_out_map(branching_passage, {{2, 2, 6, 5}});
    place_player_at(21, 4);
    // A capital letter is the plain run: the branch at column 14 does not hold it, and it goes on
    // from column 21 to the door at column 7.
    play("H");
    EXPECT_EQ(game.player.creature.location, at(7, 4));
    // A door square counts as part of its room, so the room reference has already changed from the
    // passage to the room while the player stands in the doorway.
    EXPECT_EQ(game.player.creature.room_ref, &game.room_table[0]);
    // Coming in through the door lights the room.
    EXPECT_EQ(row(3).substr(2, 6), "|....|");
    EXPECT_EQ(row(2).substr(2, 6), "------");
}

TEST_F(runs_test, careful_run_stops_before_a_door_ahead_but_not_at_one_behind) {
    lay_out_map({"",
                 "  ------      ",
                 "  |....|      ",
                 "  |....+######",
                 "  |....|      ",
                 "  ------      "},
                {{2, 1, 6, 5}});
    place_player_at(7, 3);
    play("fl");
    // The door is behind the run; it goes on to the passage's end.
    EXPECT_EQ(game.player.creature.location, at(13, 3));
    place_player_at(13, 3);
    play("fh");
    // The same door now lies ahead, so the run ends at column 8, one square short of it, and the
    // player is not carried into the doorway.
    EXPECT_EQ(game.player.creature.location, at(8, 3));
}

TEST_F(runs_test, careful_run_in_a_room_stops_before_an_item_ahead_not_behind) {
    lay_out_map({"",
                 "  ----------  ",
                 "  |........|  ",
                 "  |........|  ",
                 "  ----------  "},
                {{2, 1, 10, 4}});
    put_item(4, 3, '!');
    // Beside the start, so behind the run after its first step.
    put_item(10, 3, '?');
    place_player_at(10, 2);
    play("fh");
    // From (5, 2) the potion at (4, 3) is diagonally ahead, which is close enough to stop. The
    // scroll at (10, 3) touches the first square of the run too, but from behind, and must not end
    // it at (9, 2).
    EXPECT_EQ(game.player.creature.location, at(5, 2));
}

TEST_F(runs_test, passgo_follows_an_l_bend) {
    lay_out_map(bending_passage(false), {{2, 2, 6, 5}});
    game.passgo = true;
    place_player_at(9, 4);
    play("L");
    // The run turns by itself at (17, 4) and follows the passage down to its end in row 8. The
    // direction changes from l to j on the way.
    EXPECT_EQ(game.player.creature.location, at(17, 8));
    EXPECT_EQ(game.run_direction, 'j');
    // Turning at the corner marks that square as mapped; the run without passgo further down
    // leaves the mark unset.
    EXPECT_TRUE(game.map_flags[17][4] & PLACE_MAPPED);
}

TEST_F(runs_test, passgo_stops_at_a_t_junction) {
    lay_out_map(bending_passage(true), {{2, 2, 6, 5}});
    game.passgo = true;
    place_player_at(9, 4);
    play("L");
    // Up and down are both open at (17, 4), so there is no single way to follow and the run ends
    // there, even with passgo on.
    EXPECT_EQ(game.player.creature.location, at(17, 4));
    EXPECT_FALSE(game.player_running);
}

TEST_F(runs_test, without_passgo_a_run_stops_at_the_bend) {
    lay_out_map(bending_passage(false), {{2, 2, 6, 5}});
    place_player_at(9, 4);
    play("L");
    EXPECT_EQ(game.player.creature.location, at(17, 4));
    EXPECT_FALSE(game.map_flags[17][4] & PLACE_MAPPED);
}

TEST_F(runs_test, leaving_a_lit_room_clears_its_items_and_monsters) {
    lay_out_map(branching_passage, {{2, 2, 6, 5}});
    entity* potion = put_item(4, 3, '!');
    entity* kobold = put_monster(3, 5, 'K');
    place_player_at(6, 4);
    // Placing the player does not draw the room, so it is entered explicitly; the empty play then
    // brings the screen up to date before the first checks.
    enter_room(at(6, 4));
    play("");
    EXPECT_EQ(row(3)[4], '!');
    EXPECT_EQ(row(5)[3], 'K');
    // The first step reaches the door at (7, 4), which still belongs to the room. The second
    // reaches (8, 4) and leaves it, so both are needed to trigger the clearing.
    play("ll");
    EXPECT_EQ(game.player.creature.location, at(8, 4));
    // A passage square has a room reference as well: it points to a passage entry, and these carry
    // the RM_ABSENT flag.
    EXPECT_TRUE(game.player.creature.room_ref->flags & RM_ABSENT);
    EXPECT_EQ(row(3).substr(2, 6), "|....|");
    EXPECT_EQ(row(5).substr(2, 6), "|....|");
    EXPECT_EQ(row(4)[7], '+');
    EXPECT_EQ(kobold->creature.under_char, '.');
    // Only the picture on the screen forgets the potion. The map still holds it, so it can be seen
    // again on a later visit.
    EXPECT_EQ(map_char(potion->item.location), '!');
}

TEST_F(runs_test, leaving_a_dark_room_erases_its_remembered_floor) {
    // The fifth value of the room's entry makes it dark.
    lay_out_map(branching_passage, {{2, 2, 6, 5, true}});
    place_player_at(6, 4);
    play("");
    EXPECT_EQ(row(3)[6], '.');
    play("ll");
    // Columns 5 and 6 are blanked, but the wall at column 7 stays: walls and doors are remembered
    // in a dark room, floor is not.
    EXPECT_EQ(row(3).substr(5, 3), "  |");
    EXPECT_EQ(row(4).substr(5, 4), "  +@");
}

TEST_F(runs_test, dark_room_forgets_the_floor_behind_the_player) {
    lay_out_map({"",
                 "  ----------  ",
                 "  |........|  ",
                 "  |........|  ",
                 "  |........|  ",
                 "  ----------  "},
                {{2, 1, 10, 5, true}});
    place_player_at(4, 3);
    play("");
    EXPECT_EQ(row(3).substr(3, 3), ".@.");
    play("ll");
    EXPECT_EQ(game.player.creature.location, at(6, 3));
    // The player sees one square in each direction, so from column 6 the floor shows at columns 5
    // to 7. Columns 3 and 4 were seen from the start at column 4 and are blank again.
    EXPECT_EQ(row(2).substr(3, 5), "  ...");
    EXPECT_EQ(row(3).substr(3, 5), "  .@.");
    EXPECT_EQ(row(4).substr(3, 5), "  ...");
}

TEST_F(runs_test, passage_view_shows_only_its_own_passage) {
    // Two passages running side by side: from the lower one the upper one is
    // not seen.
    lay_out_map({"",
                 "  ------            ",
                 "  |....+#######     ",
                 "  |....+#######     ",
                 "  ------            "},
                {{2, 1, 6, 4}});
    // The low four bits hold the passage number and the high bits are kept. The two rows touch, so
    // they are numbered by hand, 1 above and 2 below, to count as separate passages.
    for (int x = 8; x <= 14; ++x) game.map_flags[x][2] = (game.map_flags[x][2] & 0xf0) | 1;
    for (int x = 8; x <= 14; ++x) game.map_flags[x][3] = (game.map_flags[x][3] & 0xf0) | 2;
    place_player_at(11, 3);
    play("");
    EXPECT_EQ(row(3).substr(10, 3), "#@#");
    EXPECT_EQ(row(2).substr(10, 3), "   ");
}

}  // namespace
