/*
 * Plays whole key sequences through the game and checks the pack as the player sees it, in the
 * inventory window and on the message line. The fixture resets the list display on both sides of a
 * test, so a listing left by one does not reach the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "dungeon/level_map.h"
#include "items/item_generation.h"
#include "items/item_names.h"
#include "items/item_test_support.h"
#include "support/game_fixture.h"

namespace {

class pack_session_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        reset_list_display();
    }
    void TearDown() override {
        reset_list_display();
        game_fixture::TearDown();
    }
    std::string overlay(int line) const { return trimmed(terminal.overlay_row(line)); }
};

TEST_F(pack_session_test, inventory_lists_the_starting_pack) {
    const int32_t seed = 1234;
    draw_predictor draws(seed);
    // The predictor has to repeat the draws of the new game in the same order. The first two are
    // thrown away; the third gives 25 to 39 arrows.
    draws.next(260);
    draws.next(8);
    int arrows = draws.next(15) + 25;

    start_new_game(seed);
    play("i");

    EXPECT_EQ(overlay(0), "a) Some food");
    EXPECT_EQ(overlay(1), "b) +1 ring mail [armor class 6] (being worn)");
    EXPECT_EQ(overlay(2), "c) A +1,+1 mace (weapon in hand)");
    EXPECT_EQ(overlay(3), "d) A +1,+0 short bow");
    EXPECT_EQ(overlay(4), "e) " + std::to_string(arrows) + " +0,+0 arrows");
    EXPECT_EQ(overlay(5), "");
    EXPECT_EQ(overlay(23), "--Press space to continue--");
}

TEST_F(pack_session_test, a_dropped_item_is_picked_up_again_by_walking_onto_it) {
    game.rng_seed = 77;
    init_player();
    init_item_tables();
    make_one_room_level();
    map_pos start = game.player.creature.location;

    // The second d answers the drop prompt with the bow's letter. The bow comes back as e, because
    // picking up files it anew instead of restoring its old place.
    play("dd" "l" "h");

    EXPECT_EQ(game.player.creature.location, start);
    EXPECT_EQ(game.level_items, nullptr);
    EXPECT_EQ(game.pack_count, 5);
    EXPECT_TRUE(map_flag(start) & PLACE_DROPPED);
    EXPECT_EQ(map_char(start), '.');
    EXPECT_EQ(message_line(), "You now have a +1,+0 short bow (e)");
}

}  // namespace
