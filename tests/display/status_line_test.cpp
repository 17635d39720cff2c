/*
 * Compares the drawn status line with the whole text expected after changes to the game state.
 * update_status_line redraws only when one of the values it compares has changed, so a test must
 * change such a value to see the others brought up to date.
 */
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "support/game_fixture.h"

namespace {

class status_line_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        // Current and peak values start out equal, hence 16(16) for strength.
        game.player.creature.stats = game.peak_stats;
    }
    combat_stats& stats() { return game.player.creature.stats; }
};

TEST_F(status_line_test, fields_follow_the_maximum_hit_points_width) {
    stats().max_hit_points = 7;
    stats().hit_points = 7;
    update_status_line();
    EXPECT_EQ(status_line(), "Level: 1  Gold: 0      Hp: 7(7)  Str: 16(16)  Ac: 10  Exp: 1/0");
    stats().max_hit_points = 10;
    // The current value is padded to the digits of the maximum: with a maximum of 10, 9 is shown
    // as " 9".
    stats().hit_points = 9;
    update_status_line();
    EXPECT_EQ(status_line(), "Level: 1  Gold: 0      Hp:  9(10)  Str: 16(16)  Ac: 10  Exp: 1/0");
}

TEST_F(status_line_test, only_a_change_of_a_compared_value_redraws) {
    update_status_line();
    std::string before = status_line();
    stats().max_hit_points = 20;
    game.peak_stats.strength = 18;
    stats().level = 3;
    update_status_line();
    EXPECT_EQ(status_line(), before);
    // Gold is a compared value. Its change redraws the line, and the three earlier changes appear
    // with it.
    game.gold_carried = 123;
    update_status_line();
    EXPECT_EQ(status_line(), "Level: 1  Gold: 123    Hp: 12(20)  Str: 16(18)  Ac: 10  Exp: 3/0");
}

TEST_F(status_line_test, worn_armour_and_hunger_are_shown) {
    entity armour{};
    armour.item.ac_or_charges = 6;
    game.worn_armour = &armour;
    struct hunger_row { int level; const char* text; };
    for (hunger_row h : {hunger_row{1, "Hungry"}, hunger_row{2, "Weak"}, hunger_row{3, "Faint"}}) {
        game.hunger_level = h.level;
        update_status_line();
        EXPECT_EQ(status_line(), std::string("Level: 1  Gold: 0      Hp: 12(12)  Str: 16(16)  Ac: 6   Exp: 1/0  ") + h.text);
    }
    // The armour is a local variable, so the game must let go of it before it disappears.
    game.worn_armour = nullptr;
}

TEST_F(status_line_test, cursor_is_put_back) {
    move_cursor(3, 4);
    update_status_line();
    EXPECT_EQ(cursor_row(), 3);
    EXPECT_EQ(cursor_col(), 4);
}

}  // namespace
