/*
 * Checks how monsters are chosen, made, armed with experience, given items, removed and wiped out.
 * The state shared by the code under test is the global game, above all the list
 * game.level_monsters, the depth, the random seed and the two strings of kind letters. The path is
 * usually the same: a test sets depth, seed or letters, place_monster makes an entity on a square,
 * and the test reads the entity and the list back. Loops that reuse one square take the monster
 * off again before placing the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/monster_table.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "monsters/monster_creation.h"
#include "monsters/monster_helpers.h"
#include "support/game_fixture.h"

namespace {

class monster_creation_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
    }
};

// The table is indexed by letter - 'A', so 'D' must be row 3; a row added out of alphabetical
// order shifts the names after it and fails here. Flags are compared whole, so an extra flag on a
// kind fails as surely as a missing one.
TEST(monster_table, rows_match_their_letters) {
    struct case_row {
        char letter;
        const char* name;
        int carry, experience, level, armour;
        const char* damage;
        uint16_t flags;
    };
    for (case_row c : {case_row{'A', "giant ant", 0, 9, 2, 3, "1d6", CR_HOSTILE},
                       case_row{'D', "dragon", 100, 6800, 10, -1, "1d8/1d8/3d10", CR_HOSTILE},
                       case_row{'F', "violet fungi", 0, 80, 8, 3, "%%%d0", CR_HOSTILE},
                       case_row{'I', "invisible stalker", 0, 120, 8, 3, "4d4", CR_INVISIBLE},
                       case_row{'O', "orc", 15, 5, 1, 6, "1d8", CR_GOLD_SEEKER},
                       case_row{'T', "troll", 50, 120, 6, 4, "1d8/1d8/2d6", CR_HOSTILE | CR_SELF_HEALING},
                       case_row{'X', "xorn", 0, 190, 7, -2, "1d3/1d3/1d3/4d6", CR_HOSTILE},
                       case_row{'Z', "zombie", 0, 6, 2, 8, "1d8", CR_HOSTILE}}) {
        const monster_kind& row = monster_table_defaults[static_cast<std::size_t>(c.letter - 'A')];
        EXPECT_STREQ(row.name, c.name);
        EXPECT_EQ(row.carry_chance, c.carry);
        EXPECT_EQ(row.stats.experience, c.experience);
        EXPECT_EQ(row.stats.level, c.level);
        EXPECT_EQ(row.stats.armour_class, c.armour);
        EXPECT_STREQ(row.stats.damage_dice, c.damage);
        EXPECT_EQ(row.flags, c.flags);
        EXPECT_EQ(row.stats.strength, 10);
    }
}

// Comparing the whole set checks both directions: no deeper kind turns up, and each of the five
// does. The 2000 draws are there for the second half, so that a kind is not missed by chance.
TEST_F(monster_creation_test, level_one_makes_only_the_five_shallowest_kinds) {
    std::set<char> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(random_monster_kind(false));
    EXPECT_EQ(seen, (std::set<char>{'K', 'J', 'B', 'S', 'H'}));
}

TEST_F(monster_creation_test, wanderers_skip_the_blank_kinds) {
    game.depth = 14;
    std::set<char> seen;
    for (int i = 0; i < 3000; ++i) seen.insert(random_monster_kind(true));
    // These six stand in the full letter string but have a blank at their index in the wanderer
    // string. The size check below keeps the test from passing on a handful of kinds that merely
    // happen to avoid them.
    for (char never : {'E', 'L', 'N', 'F', 'M', 'D'}) EXPECT_EQ(seen.count(never), 0u) << never;
    EXPECT_GT(seen.size(), 5u);
}

TEST_F(monster_creation_test, kinds_wiped_out_never_come_back) {
    // A wiped out kind is blanked, not cut out, because a letter's index is its rank by depth.
    // Here index 4, the 'H', is blank in both strings, and the letters after it keep their places.
    std::strcpy(game.monster_letters, "KJBS EAOZGLCRQNYTWFIXUMVPD");
    std::strcpy(game.wanderer_letters, "KJBS  AOZG CRQ YTW IXU VP ");
    for (int i = 0; i < 1000; ++i) {
        EXPECT_NE(random_monster_kind(false), 'H');
        EXPECT_NE(random_monster_kind(true), 'H');
    }
}

TEST_F(monster_creation_test, with_every_reachable_kind_gone_a_nearer_one_comes) {
    // On level one only indexes 0 to 4 can be drawn, and all five are blank. The choice must
    // therefore end on the first letter left, 'E' at index 5, instead of returning a blank or
    // looping without end.
    std::strcpy(game.monster_letters, "     EAOZGLCRQNYTWFIXUMVPD");
    EXPECT_EQ(random_monster_kind(false), 'E');
}

TEST_F(monster_creation_test, a_new_monster_stands_on_the_level) {
    // put_char takes the row first and at() the column first, so this is the square at(12, 8) used
    // below.
    put_char(8, 12, '.');
    // The seed is set twice: once to learn what two eight-sided dice will give, and again so that
    // place_monster draws the same numbers. This holds only while the hit points are the first
    // thing drawn for a new monster.
    game.rng_seed = 5;
    int hit_points = roll(2, 8);
    game.rng_seed = 5;
    entity* ant = place_monster('A', 12, 8);
    const creature_view& c = ant->creature;
    EXPECT_EQ(game.level_monsters, ant);
    EXPECT_EQ(monster_on(at(12, 8)), ant);
    EXPECT_EQ(c.letter, 'A');
    EXPECT_EQ(c.shown_as, 'A');
    EXPECT_EQ(c.under_char, '.');
    EXPECT_EQ(c.stats.level, 2);
    EXPECT_EQ(c.stats.hit_points, hit_points);
    EXPECT_EQ(c.stats.max_hit_points, hit_points);
    EXPECT_EQ(c.stats.armour_class, 3);
    EXPECT_STREQ(c.stats.damage_dice, "1d6");
    // An ant is level 2, so its bonus is a sixth of its hit points, rounded down: with 13 it is
    // worth 9 + 2 = 11.
    EXPECT_EQ(c.stats.experience, 9 + hit_points / 6);
    EXPECT_EQ(c.flags, CR_HOSTILE);
    EXPECT_TRUE(c.turn_toggle);
    EXPECT_EQ(c.carried, nullptr);
}

// The division comes before the multiplication. The fungus at level 8 with 40 hit points gains 40
// / 6 = 6, times four, so 80 + 24 = 104; multiplying first would give 106. The kobold's 7 and 8
// hit points lie on either side of the first whole eighth.
TEST_F(monster_creation_test, experience_bonus_grows_with_level) {
    struct case_row {
        char letter;
        int hit_points;
        int experience;
    };
    // Level 1 gains max/8; 2..6 max/6; 7..9 four times that; above 9 twenty times.
    for (case_row c : {case_row{'K', 7, 1}, case_row{'K', 8, 2}, case_row{'A', 12, 11}, case_row{'F', 40, 104},
                       case_row{'D', 60, 6800 + 200}}) {
        // The predicate rolls the same dice as the creation does, and seed_where leaves the
        // generator at the seed it found, so nothing may draw between here and place_monster.
        seed_where([&] { return roll(monster_row(c.letter).stats.level, 8) == c.hit_points; });
        entity* monster = place_monster(c.letter, 12, 8);
        EXPECT_EQ(monster->creature.stats.experience, c.experience) << c.letter;
        remove_monster_from_level(at(12, 8), monster, false);
    }
}

// Depth 30 is four levels past 26. The kobold goes from level 1 to 5 and gains 10 experience for
// each of the four, and its hit point bonus follows the new level: a sixth, no longer an eighth.
TEST_F(monster_creation_test, below_level_26_monsters_grow_stronger) {
    game.depth = 30;
    entity* kobold = place_monster('K', 12, 8);
    EXPECT_EQ(kobold->creature.stats.level, 5);
    EXPECT_EQ(kobold->creature.stats.armour_class, 3);
    EXPECT_EQ(kobold->creature.stats.experience, 1 + 40 + kobold->creature.stats.max_hit_points / 6);
}

// The comma is the ninth look, and it joins the other eight exactly at depth 26. With 400 mimics
// at each depth, a look that can occur is practically certain to be seen, so the sizes can be
// compared exactly.
TEST_F(monster_creation_test, the_amulet_disguise_waits_for_level_26) {
    for (int depth : {25, 26}) {
        game.depth = depth;
        std::set<char> looks;
        for (int i = 0; i < 400; ++i) {
            entity* mimic = place_monster('M', 12, 8);
            looks.insert(mimic->creature.shown_as);
            remove_monster_from_level(at(12, 8), mimic, false);
        }
        EXPECT_EQ(looks.count(','), depth == 26 ? 1u : 0u);
        EXPECT_EQ(looks.size(), depth == 26 ? 9u : 8u);
    }
}

TEST_F(monster_creation_test, aggravation_sets_new_monsters_chasing) {
    entity* ring = new_entity();
    ring->item.item_class = RING;
    ring->item.kind = R_AGGRAVATE_MONSTER;
    list_attach(game.player.creature.carried, ring);
    // Being in the pack is not enough; the ring counts as worn through this pointer.
    game.right_ring = ring;
    entity* bat = place_monster('B', 12, 8);
    EXPECT_TRUE(bat->creature.flags & CR_AWAKE);
    // The target is the address of the player's location, not a copy, so a chasing monster follows
    // him as he moves.
    EXPECT_EQ(bat->creature.target, &game.player.creature.location);
}

// The dragon's chance is 100, so all 200 must carry something, and the kobold must never do so.
// Items come from give_monster_item alone, since a monster fresh from place_monster carries
// nothing.
TEST_F(monster_creation_test, carry_chance_decides_an_item) {
    int carrying = 0;
    for (int i = 0; i < 200; ++i) {
        entity* dragon = place_monster('D', 12, 8);
        give_monster_item(dragon);
        carrying += dragon->creature.carried != nullptr;
        remove_monster_from_level(at(12, 8), dragon, false);
        entity* kobold = place_monster('K', 12, 8);
        give_monster_item(kobold);
        EXPECT_EQ(kobold->creature.carried, nullptr);
        remove_monster_from_level(at(12, 8), kobold, false);
    }
    EXPECT_EQ(carrying, 200);
}

TEST_F(monster_creation_test, removal_restores_the_square_and_retargets_followers) {
    put_char(8, 12, '.');
    entity* prey = place_monster('B', 12, 8);
    entity* hunter = place_monster('J', 14, 8);
    // The hunter's target now points into the prey's own record. Removal has to turn such pointers
    // to the player, or the hunter would go on chasing a monster no longer on the level.
    hunter->creature.target = &prey->creature.location;
    // Draws the bat over the floor, as the display would. The '.' expected back can then only come
    // from the under_char saved when the bat was placed.
    put_char(8, 12, 'B');
    remove_monster_from_level(at(12, 8), prey, true);
    EXPECT_EQ(char_at(8, 12), '.');
    EXPECT_EQ(monster_on(at(12, 8)), nullptr);
    EXPECT_EQ(game.level_monsters, hunter);
    EXPECT_EQ(hunter->creature.target, &game.player.creature.location);
}

TEST_F(monster_creation_test, a_wanderer_comes_only_to_a_free_floor_square_outside_the_players_room) {
    // With the player's room the only one, there is nowhere to come to.
    int records = entity_count;
    // The count of entities is compared as well as the list, so a record taken for a wanderer that
    // finds no square must be given back.
    for (int i = 0; i < 5; ++i) spawn_wanderer();
    EXPECT_EQ(game.level_monsters, nullptr);
    EXPECT_EQ(entity_count, records);

    // A second room of nine floor squares, one of them taken by a kobold.
    room& small = game.room_table[1];
    small = room{};
    // The size includes the walls: five by five from (40,5) leaves floor in columns 41 to 43 and
    // rows 6 to 8.
    small.location = at(40, 5);
    small.size = at(5, 5);
    for (int x = 40; x < 45; ++x)
        for (int y = 5; y < 10; ++y)
            game.map_chars[x][y] = (y == 5 || y == 9) ? '-' : (x == 40 || x == 44) ? '|' : '.';
    place_monster('K', 42, 7);
    // Thirty calls for eight free squares: the calls left over once the room is full must add
    // nothing.
    for (int i = 0; i < 30; ++i) spawn_wanderer();

    std::set<std::pair<int, int>> squares;
    int monsters = 0;
    for (entity* m = game.level_monsters; m != nullptr; m = m->next) {
        map_pos p = m->creature.location;
        ++monsters;
        squares.insert({p.x, p.y});
        EXPECT_GE(p.x, 41);
        EXPECT_LE(p.x, 43);
        EXPECT_GE(p.y, 6);
        EXPECT_LE(p.y, 8);
        EXPECT_EQ(monster_on(p), m);
        // The kobold was placed by hand and never set chasing, so only the wanderers are held to
        // the next two checks.
        if (p == at(42, 7)) continue;
        EXPECT_TRUE(m->creature.flags & CR_AWAKE) << m->creature.letter;
        EXPECT_EQ(m->creature.target, &game.player.creature.location);
    }
    // Every free square filled, no two monsters on one, the rest given up.
    EXPECT_EQ(monsters, 9);
    EXPECT_EQ(squares.size(), 9u);
}

TEST_F(monster_creation_test, wipe_out_removes_the_kind_and_blanks_its_letters) {
    place_monster('S', 12, 8);
    place_monster('S', 14, 9);
    entity* bat = place_monster('B', 15, 9);
    // The '3' is refused and the question stays open; the small 's' is then taken as 'S'. Both
    // snakes must go, leaving the bat alone in the list.
    run_with_keys("3s", [] { wipe_out_kind(); });
    EXPECT_EQ(message_line(), "There will be no more snakes");
    EXPECT_EQ(game.level_monsters, bat);
    EXPECT_EQ(bat->next, nullptr);
    EXPECT_STREQ(game.monster_letters, "KJB HEAOZGLCRQNYTWFIXUMVPD");
    EXPECT_STREQ(game.wanderer_letters, "KJB H AOZG CRQ YTW IXU VP ");
}

TEST_F(monster_creation_test, wipe_out_prompts_and_complains_in_both_forms) {
    // With no keys to read, the run stops at the question itself, which is why the prompt is what
    // stands on the message line.
    run_with_keys("", [] { wipe_out_kind(); });
    EXPECT_EQ(message_line(), "Which monster do you wish to wipe out?");
    msg_column = 0;
    run_with_keys("5\x1b", [] { wipe_out_kind(); });
    EXPECT_EQ(message_line(), "Please specifiy a letter between 'A' and 'Z'");
    game.terse = true;
    msg_column = 0;
    run_with_keys("\x1b", [] { wipe_out_kind(); });
    EXPECT_EQ(message_line(), "Which monster?");
    // The escapes above must have left the letters as a newly built game has them.
    EXPECT_STREQ(game.monster_letters, game_state{}.monster_letters);
    msg_column = 0;
    run_with_keys("d", [] { wipe_out_kind(); });
    EXPECT_EQ(message_line(), "No more dragons");
    // 'D' is blank among the wanderers from the start, so wiping out dragons changes only the
    // other string.
    EXPECT_STREQ(game.wanderer_letters, "KJBSH AOZG CRQ YTW IXU VP ");
}

}  // namespace
