#include <gtest/gtest.h>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "items/potions.h"
#include "support/game_fixture.h"

namespace {

class potions_test : public game_fixture {
protected:
    entity* add_monster(char letter, map_pos where, uint16_t flags = 0) {
        entity* monster = new_entity();
        monster->creature.letter = letter;
        monster->creature.shown_as = letter;
        monster->creature.location = where;
        monster->creature.flags = flags;
        monster->creature.under_char = game.map_chars[where.x][where.y];
        const room& r = game.room_table[0];
        bool in_room = where.x >= r.location.x && where.x < r.location.x + r.size.x && where.y >= r.location.y &&
                       where.y < r.location.y + r.size.y;
        monster->creature.room_ref = in_room ? &game.room_table[0] : nullptr;
        list_attach(game.level_monsters, monster);
        monster_on(where) = monster;
        return monster;
    }

    void draw_room() {
        for (int x = 5; x < 21; ++x)
            for (int y = 5; y < 13; ++y) put_char(y, x, game.map_chars[x][y]);
    }
};

TEST_F(potions_test, detection_shows_unseen_monsters_in_standout_and_counts_them) {
    make_one_room_level();
    add_monster('K', {40, 3});
    add_monster('B', {60, 15});
    EXPECT_EQ(detect_monsters(false), 2);
    EXPECT_EQ(char_at(3, 40), 'K');
    EXPECT_TRUE(standout_at(3, 40));
    EXPECT_EQ(char_at(15, 60), 'B');
    EXPECT_TRUE(standout_at(15, 60));
    EXPECT_TRUE(game.player.creature.flags & CR_DETECTS_MONSTERS);
}

TEST_F(potions_test, a_monster_already_on_the_screen_is_drawn_plainly_and_not_counted) {
    make_one_room_level();
    add_monster('K', {40, 3});
    put_char(3, 40, 'K');
    EXPECT_EQ(detect_monsters(false), 0);
    EXPECT_EQ(char_at(3, 40), 'K');
    EXPECT_FALSE(standout_at(3, 40));
}

TEST_F(potions_test, turning_off_puts_back_what_the_hidden_monsters_stand_on) {
    make_one_room_level();
    game.room_table[0].flags |= RM_DARK;
    draw_room();
    entity* hidden = add_monster('O', {15, 7});
    hidden->creature.under_char = '.';
    add_monster('K', {40, 3});
    put_char(3, 40, 'K');
    detect_monsters(false);
    // A second detection keeps the standout: the letter there is its own mark.
    EXPECT_EQ(detect_monsters(false), 1);
    EXPECT_TRUE(standout_at(7, 15));

    EXPECT_EQ(detect_monsters(true), 0);
    EXPECT_EQ(char_at(7, 15), '.');
    EXPECT_FALSE(standout_at(7, 15));
    EXPECT_EQ(char_at(3, 40), 'K');
    EXPECT_FALSE(game.player.creature.flags & CR_DETECTS_MONSTERS);
}

TEST_F(potions_test, a_monster_in_sight_counts_as_seen) {
    make_one_room_level();
    add_monster('O', {15, 7});
    EXPECT_EQ(detect_monsters(false), 0);
    EXPECT_EQ(char_at(7, 15), 'O');
    EXPECT_FALSE(standout_at(7, 15));
}

TEST_F(potions_test, seeing_invisible_draws_the_invisible_monsters_in_view_only) {
    make_one_room_level();
    draw_room();
    entity* near = add_monster('I', {15, 7}, CR_INVISIBLE);
    near->creature.shown_as = 'I';
    add_monster('I', {50, 17}, CR_INVISIBLE);
    add_monster('K', {16, 9});
    see_invisible_now();
    EXPECT_TRUE(game.player.creature.flags & CR_SEE_INVISIBLE);
    EXPECT_EQ(char_at(7, 15), 'I');
    EXPECT_EQ(char_at(17, 50), ' ');
    EXPECT_EQ(char_at(9, 16), '.');
}

}  // namespace
