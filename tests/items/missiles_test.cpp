/*
 * Follows a missile from the pack, through its flight, to a hit, a landing or its disappearance.
 * Most tests drive the game by keys, where "tle" throws item e to the right, and then compare the
 * pack, the level's item list, the map and the message line. Others call the landing, hitting and
 * flying functions directly to fix a draw or a position. A missile has one owner at a time, the
 * pack or the level, and is freed when it hits or finds no place, so the tests count records on
 * both sides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/melee.h"
#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "display/message_line.h"
#include "dungeon/hand_map.h"
#include "dungeon/level_map.h"
#include "items/item_generation.h"
#include "items/item_test_support.h"
#include "items/missiles.h"
#include "items/pack.h"
#include "items/weapons.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

// The starting pack (a) food, b) ring mail, c) mace, d) bow, e) arrows) in
// the one-room level: floor from column 6 to 19 and row 6 to 11, the player
// at column 10, row 8.
class missiles_test : public game_fixture {
protected:
    // The seed is set before the player and the level are made, so whatever they draw is the same
    // in every run.
    void SetUp() override {
        game_fixture::SetUp();
        game.rng_seed = 11;
        init_player();
        make_one_room_level();
    }
    // Gives each case of a loop a fresh game. Tearing down first keeps the calls in pairs, as the
    // framework runs TearDown once more after the last case. Pointers into the pack or the level
    // must be fetched again afterwards.
    void start_again() {
        TearDown();
        SetUp();
    }
    // Looks the stack up by its place in the pack at each call, so it is right only while the four
    // items before it are still there.
    entity* arrows() { return pack_item(4); }
    entity* mace() { return pack_item(2); }
    // A higher armour number is easier to hit, so 100 and -100 settle the outcome whatever is
    // drawn. Large hit points let the kobold survive, so its loss can be read afterwards.
    entity* kobold_at(int x, int y, int armour, int hit_points) {
        entity* kobold = put_monster(x, y, 'K');
        kobold->creature.under_char = '.';
        kobold->creature.stats.armour_class = static_cast<int8_t>(armour);
        kobold->creature.stats.hit_points = static_cast<int16_t>(hit_points);
        kobold->creature.stats.level = 1;
        return kobold;
    }
    // Counts records, not pieces: a stack on the floor is one.
    static int level_item_count() {
        int n = 0;
        for (entity* e = game.level_items; e != nullptr; e = e->next) ++n;
        return n;
    }
};

// Recomputes the expected square with a separate copy of the generator, which checks the order of
// the scan and the number of draws as well as the result.
TEST_F(missiles_test, the_landing_spot_is_drawn_among_the_free_squares_in_order) {
    struct case_row {
        std::vector<std::string> block;  // the 3 by 3 squares around the centre
        bool allow_passage;
        bool player_inside;              // the player stands at the block's top left
    };
    const map_pos centre = at(30, 15);
    // With a passage allowed, the block "#..", "#|.", "#-." has seven free squares; without it the
    // three '#' drop out and four remain. Two of the blocks have none at all.
    for (const case_row& c : {
             case_row{{"...", "...", "..."}, true, false},
             case_row{{"...", "...", "..."}, true, true},
             case_row{{".!%", "^.:", "]=."}, true, false},
             case_row{{"#..", "#|.", "#-."}, true, false},
             case_row{{"#..", "#|.", "#-."}, false, false},
             case_row{{"##-", "-|-", "+ *"}, false, false},
             case_row{{"+  ", " - ", "!*^"}, true, false},
         }) {
        // The block is text, so its row comes first, while the map is indexed by column and then
        // row.
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) game.map_chars[centre.x - 1 + dx][centre.y - 1 + dy] = c.block[dy][dx];
        // Column 29, row 14 is the top left of the block around (30,15); the other position is
        // well clear of it.
        game.player.creature.location = c.player_inside ? at(29, 14) : at(60, 20);

        for (int32_t seed : {1, 77, 4242}) {
            game.rng_seed = seed;
            draw_predictor draws(seed);
            int qualifying = 0;
            map_pos expected{};
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) {
                    char ch = c.block[dy][dx];
                    bool is_player = c.player_inside && dx == 0 && dy == 0;
                    // A square that does not qualify is skipped before the draw, so it costs no
                    // random number. The player's own square is skipped even though its character
                    // is a floor.
                    if (is_player || !(ch == '.' || (ch == '#' && c.allow_passage))) continue;
                    // The n-th free square replaces the choice with a chance of 1 in n, which
                    // gives them all an equal share without counting first. The first is always
                    // taken. With seed 1 the second draw is 4230, even, so the second free square
                    // then replaces it.
                    if (draws.next(++qualifying) == 0) expected = at(centre.x - 1 + dx, centre.y - 1 + dy);
                }
            // A position off the map, so that a failed search can be seen to have left the result
            // untouched.
            map_pos found{-1, -1};
            EXPECT_EQ(find_landing_spot(centre, &found, c.allow_passage), qualifying > 0) << c.block[0];
            if (qualifying > 0) EXPECT_EQ(found, expected) << c.block[0] << " seed " << seed;
            else EXPECT_EQ(found, at(-1, -1)) << c.block[0];
            // One draw for every square that qualified, none more.
            EXPECT_EQ(static_cast<uint32_t>(game.rng_seed), draws.state) << c.block[0];
        }
    }
}

TEST_F(missiles_test, an_arrow_thrown_at_a_wall_lands_beside_it_and_rejoins_its_group) {
    int before = arrows()->item.quantity;
    play("tle");
    EXPECT_EQ(arrows()->item.quantity, before - 1);
    // The group of arrows counts once in the load, so taking one away leaves the count at five.
    EXPECT_EQ(game.pack_count, 5);
    ASSERT_EQ(level_item_count(), 1);
    entity* arrow = game.level_items;
    EXPECT_EQ(arrow->item.quantity, 1);
    // The shared group number is what lets the arrow join its old stack again later.
    EXPECT_EQ(arrow->item.missile_group, arrows()->item.missile_group);
    map_pos spot = arrow->item.location;
    // The flight ends at the wall in column 20, and the landing is sought in the squares around
    // that point. Of those only column 19, rows 7 to 9, is floor.
    EXPECT_EQ(spot.x, 19);
    EXPECT_GE(spot.y, 7);
    EXPECT_LE(spot.y, 9);
    EXPECT_EQ(map_char(spot), WEAPON);
    EXPECT_EQ(row(spot.y)[static_cast<std::size_t>(spot.x)], WEAPON);
    // Nothing of the flight is left on the floor it crossed.
    EXPECT_EQ(row(8).substr(11, 8), "........");

    // Walk over to it: it goes back onto its stack, not onto a line of its own.
    std::string walk(static_cast<std::size_t>(spot.x - 10 - 1), 'l');
    // The eight steps so far lead to column 18 in the player's row. The last step goes diagonally
    // up or down, or straight on, to reach column 19 in the arrow's row.
    walk += spot.y < 8 ? "u" : spot.y > 8 ? "n" : "l";
    play(walk);
    EXPECT_EQ(game.player.creature.location, spot);
    EXPECT_EQ(arrows()->item.quantity, before);
    EXPECT_EQ(pack_size(), 5);
    EXPECT_EQ(game.pack_count, 5);
    EXPECT_EQ(game.level_items, nullptr);
}

// A single item leaves the pack as a whole, so lines and count both fall to four. From a stack of
// thirty one arrow is split off, and both stay at five.
TEST_F(missiles_test, taking_the_item_off_the_pack_for_a_throw) {
    struct case_row {
        const char* what;
        char letter;
        int quantity;
        bool cursed;
        int lines_after, count_after;
        bool lands;
        std::string message;
    };
    for (const case_row& c : {
             case_row{"last arrow", 'e', 1, false, 4, 4, true, ""},
             case_row{"one of many arrows", 'e', 30, false, 5, 5, true, ""},
             case_row{"wielded mace", 'c', 1, false, 4, 4, true, ""},
             case_row{"cursed wielded mace", 'c', 1, true, 5, 5, false, "You can't.  It appears to be cursed"},
         }) {
        start_again();
        entity* item = pack_item(c.letter - 'a');
        // Overrides the quantity the starting pack came with, so the case does not depend on it.
        item->item.quantity = static_cast<int8_t>(c.quantity);
        if (c.cursed) item->item.flags |= IT_CURSED;
        play(std::string("tl") + c.letter);
        EXPECT_EQ(pack_size(), c.lines_after) << c.what;
        EXPECT_EQ(game.pack_count, c.count_after) << c.what;
        EXPECT_EQ(level_item_count(), c.lands ? 1 : 0) << c.what;
        EXPECT_EQ(message_line(), c.message) << c.what;
        if (c.letter == 'c') {
            // A successful throw must also clear the wielded pointer, or it would still point at a
            // mace on the floor. The cursed mace stays in hand and in the pack.
            EXPECT_EQ(game.wielded_weapon == nullptr, !c.cursed) << c.what;
        }
    }
}

TEST_F(missiles_test, a_stack_of_potions_loses_one_to_the_throw_and_one_from_the_load) {
    entity* potions = make_item(POTION, P_HEALING, 3);
    add_to_pack(potions, true);
    game.pack_count += 2;  // every potion of a stack counts
    int count = game.pack_count;
    play(std::string("tl") + pack_letter(potions));
    EXPECT_EQ(potions->item.quantity, 2);
    // Unlike arrows, potions weigh one by one: the stack keeps its line, yet the load falls by
    // one.
    EXPECT_EQ(game.pack_count, count - 1);
    ASSERT_NE(game.level_items, nullptr);
    EXPECT_EQ(game.level_items->item.item_class, POTION);
}

TEST_F(missiles_test, a_thrown_amulet_is_no_longer_carried) {
    entity* amulet = make_item(AMULET, 0);
    add_to_pack(amulet, true);
    ASSERT_TRUE(game.has_amulet);
    play(std::string("tl") + pack_letter(amulet));
    EXPECT_FALSE(game.has_amulet);
    // With a quantity of 1 nothing is split off, so the very record that was carried is now on the
    // floor.
    ASSERT_EQ(game.level_items, amulet);
    EXPECT_EQ(map_char(amulet->item.location), AMULET);
}

TEST_F(missiles_test, with_nowhere_to_land_a_missile_vanishes) {
    struct case_row {
        int kind;
        std::string message;
    };
    for (const case_row& c : {case_row{W_ARROW, "The arrow vanishes as it hits the ground"},
                              case_row{W_DAGGER, "The dagger vanishes as it hits the ground"}}) {
        start_again();
        // Beside the wall, the squares around the impact at (20,8) offer just (19,7), (19,8) and
        // (19,9). The player stands on the middle one, and the items placed next fill the other
        // two.
        game.player.creature.location = at(19, 8);
        game.map_chars[19][7] = POTION;
        game.map_chars[19][9] = SCROLL;
        entity* missile = make_item(WEAPON, c.kind);
        init_weapon(missile, c.kind);
        // Set after init_weapon so that these values win over its own. One missile in no group
        // means the throw takes this record itself.
        missile->item.quantity = 1;
        missile->item.missile_group = 0;
        add_to_pack(missile, true);
        play(std::string("tl") + pack_letter(missile));
        EXPECT_EQ(message_line(), c.message);
        EXPECT_EQ(game.level_items, nullptr);
        // pack_letter answers '?' for a record it does not find in the pack.
        EXPECT_EQ(pack_letter(missile), '?') << "gone from the pack";
    }
}

// "Vanishes" may wait at "--More--", where a playback can end or a hang-up
// save the game: the missile is gone by then.
TEST_F(missiles_test, a_vanished_missile_is_freed_while_its_message_waits) {
    game.player.creature.location = at(19, 8);
    game.map_chars[19][7] = POTION;
    game.map_chars[19][9] = SCROLL;
    entity* missile = make_item(WEAPON, W_DAGGER);
    init_weapon(missile, W_DAGGER);
    missile->item.quantity = 1;
    missile->item.location = at(20, 8);
    // Taken after the dagger is made, so the fall by one below is the dagger's own record.
    int records = entity_count;
    // The earlier message must still be on the line, as it is what makes the next one wait for a
    // key.
    msg_column = 0;
    show_message("the dagger flies");
    // No key comes for the "--More--" before its message.
    run_with_keys("", [&] { land_item(missile, true); });
    EXPECT_NE(message_line().find("--More--"), std::string::npos) << message_line();
    EXPECT_EQ(entity_count, records - 1);
    EXPECT_EQ(game.level_items, nullptr);
}

TEST_F(missiles_test, a_missile_that_hits_is_used_up_and_one_that_misses_lands_by_the_monster) {
    struct case_row {
        int armour;
        std::string message;
        bool lands;
    };
    for (const case_row& c : {case_row{100, "The arrow hits the kobold", false},
                              case_row{-100, "The arrow misses the kobold", true}}) {
        start_again();
        entity* kobold = kobold_at(15, 8, c.armour, 1000);
        int before = arrows()->item.quantity;
        play("tle");
        EXPECT_EQ(message_line(), c.message);
        // The arrow leaves the stack in both cases; the outcome only decides whether it reappears
        // on the floor.
        EXPECT_EQ(arrows()->item.quantity, before - 1);
        EXPECT_EQ(level_item_count(), c.lands ? 1 : 0);
        EXPECT_EQ(kobold->creature.stats.hit_points < 1000, !c.lands);
        EXPECT_TRUE(kobold->creature.flags & CR_AWAKE) << "the blow wakes it either way";
        if (c.lands) {
            EXPECT_TRUE(next_to(game.level_items->item.location, kobold->creature.location));
        }
    }
}

TEST_F(missiles_test, the_starting_ration_never_hits_thrown_or_wielded) {
    // Against armour that no blow with a hit test could miss, the ration's
    // empty damage texts make none: the kobold is untouched.
    struct case_row {
        // "tla" throws the ration to the right; "wa l" wields it, clears the message with the
        // space, and then steps into the kobold.
        const char* keys;
        int landed;  // items on the floor afterwards
    };
    for (const case_row& c : {case_row{"tla", 1}, case_row{"wa l", 0}}) {
        SCOPED_TRACE(c.keys);
        start_again();
        entity* ration = pack_item(0);
        ASSERT_EQ(ration->item.item_class, FOOD);
        EXPECT_STREQ(ration->item.wield_damage, "");
        EXPECT_STREQ(ration->item.thrown_damage, "");
        // Right next to the player, so that a single step is already an attack.
        entity* kobold = kobold_at(11, 8, 100, 1000);
        play(c.keys);
        EXPECT_EQ(kobold->creature.stats.hit_points, 1000);
        EXPECT_EQ(level_item_count(), c.landed);
    }
}

TEST_F(missiles_test, arrows_fired_from_the_wielded_bow_gain_its_bonus) {
    // The bow's +1 to hit is the whole difference between a miss and a hit:
    // at level 1 against an awake kobold of armour 9 a blow needs 10, and the
    // draw is 9.
    kobold_at(15, 8, 9, 1000)->creature.flags |= CR_AWAKE;
    pack_item(3)->item.hit_bonus = 1;
    for (bool with_bow : {false, true}) {
        // With the mace in hand the bow's bonus must not count, although the bow is still in the
        // pack.
        game.wielded_weapon = with_bow ? pack_item(3) : mace();
        // The same strength in both passes leaves the weapon in hand as the one difference between
        // them.
        game.player.creature.stats.strength = 16;
        entity* arrow = make_item(WEAPON, W_ARROW);
        init_weapon(arrow, W_ARROW);
        // Searches for a seed whose next draw is 9, renewed in each pass because the blow uses it
        // up. 9 falls short of 10; 9 plus the bow's 1 reaches it.
        seed_where([] { return peek_rnd(20) == 9; });
        msg_column = 0;
        // The row comes before the column here, the reverse of kobold_at(15, 8).
        EXPECT_EQ(missile_hits_monster(8, 15, arrow), with_bow);
        // Called directly, the hit test does not take the arrow over, so the test frees it in both
        // passes.
        discard_entity(arrow);
    }
}

TEST_F(missiles_test, a_killed_monsters_pack_lands_around_it_without_a_word) {
    entity* kobold = kobold_at(15, 8, 7, 1);
    entity* potion = make_item(POTION, P_HEALING);
    list_attach(kobold->creature.carried, potion);
    monster_killed(kobold, false);
    ASSERT_EQ(game.level_items, potion);
    // The square is written out because the kobold must not be read once it has been killed.
    EXPECT_TRUE(next_to(potion->item.location, at(15, 8)));
    EXPECT_EQ(map_char(potion->item.location), POTION);
    EXPECT_EQ(message_line(), "");
}

TEST_F(missiles_test, along_a_passage_the_missile_stops_at_the_rock_and_lands_on_the_passage) {
    lay_room_and_passage();
    place_player_at(13, 3);
    play("tle");
    ASSERT_EQ(level_item_count(), 1);
    // The flight meets rock at column 17, and the passage's last square is the one free place
    // around it, so the landing is certain here.
    EXPECT_EQ(game.level_items->item.location, at(16, 3));
    EXPECT_EQ(map_char(at(16, 3)), WEAPON);
}

TEST_F(missiles_test, a_flight_stops_at_the_edge_of_a_map_with_no_rock_there) {
    lay_edge_to_edge_passage(20);
    game.player.creature.location = at(75, 20);
    // The player is outside the room now, so the room reference has to name a passage instead.
    game.player.creature.room_ref = &game.passage_table[0];
    entity* dart = make_item(WEAPON, W_DART);
    // The step is given as row change, then column change: 0, 1 flies right along row 20 to the
    // last column.
    fly_missile(dart, 0, 1);
    EXPECT_EQ(dart->item.location, at(MAP_COLS - 1, 20));
    // Turns column 75 into a passage from top to bottom, so the upward and downward flights also
    // meet no rock.
    for (int y = 0; y < MAP_ROWS; ++y) {
        game.map_chars[75][y] = '#';
        game.map_flags[75][y] = PLACE_CORRIDOR | PLACE_KNOWN;
    }
    fly_missile(dart, -1, 0);
    EXPECT_EQ(dart->item.location, at(75, 0));
    fly_missile(dart, 1, 0);
    EXPECT_EQ(dart->item.location, at(75, MAP_ROWS - 1));
    // No step at all: the flight ends where it starts.
    fly_missile(dart, 0, 0);
    // The previous flight left the dart in the bottom row, so this also shows that a flight starts
    // from the player and not from the missile's old place.
    EXPECT_EQ(dart->item.location, at(75, 20));
    // The dart was never put into the pack or on the level, so no list will free it.
    discard_entity(dart);
}

}  // namespace
