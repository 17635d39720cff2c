#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/hand_map.h"
#include "items/bolts.h"
#include "items/item_test_support.h"
#include "monsters/monster_helpers.h"
#include "persistence/score_list.h"
#include "support/game_fixture.h"

namespace {

// Saving throws against magic at level 1 (player or monster) need a d20 of
// 17 or more, that is a draw of 16 or more.
constexpr int LOWEST_SAVING_DRAW = 16;

// The one-room level: floor from column 6 to 19, walls at columns 5 and 20.
class bolts_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        give_player_starting_stats();
        game.player.creature.stats.hit_points = 100;
        game.player.creature.stats.max_hit_points = 100;
    }
    void start_again() {
        TearDown();
        SetUp();
    }
    static entity* monster_at_square(char letter, int x, int y) {
        entity* monster = put_monster(x, y, letter);
        monster->creature.under_char = '.';
        monster->creature.stats.level = 1;
        monster->creature.stats.hit_points = 1000;
        monster->creature.stats.armour_class = 5;
        return monster;
    }
    static void seed_first_draw(bool saves) {
        seed_where([saves] { return (peek_rnd(20) >= LOWEST_SAVING_DRAW) == saves; });
    }
    // The sum of the 6d6 a bolt deals, drawn after `skip` d20 draws.
    static int bolt_damage_after(int skip) {
        draw_predictor draws(game.rng_seed);
        for (int i = 0; i < skip; ++i) draws.next(20);
        int sum = 0;
        for (int i = 0; i < 6; ++i) sum += draws.next(6) + 1;
        return sum;
    }
    void fire_east(const char* name, const std::string& keys = std::string(20, ' ')) {
        map_pos east = at(1, 0);
        run_with_keys(keys, [name, &east] { fire_bolt(game.player.creature.location, east, name); });
    }
};

TEST_F(bolts_test, the_bolt_is_drawn_as_it_goes_with_the_character_of_its_direction) {
    struct case_row {
        map_pos direction;
        char shown;
    };
    for (const case_row& c : {case_row{at(1, 0), '-'}, case_row{at(-1, 0), '-'}, case_row{at(0, 1), '|'},
                              case_row{at(0, -1), '|'}, case_row{at(1, 1), '\\'}, case_row{at(-1, -1), '\\'},
                              case_row{at(1, -1), '/'}, case_row{at(-1, 1), '/'}}) {
        start_again();
        carve_plain_room(game.room_table[0], at(2, 2), at(30, 16));
        const map_pos p = at(15, 9);
        game.player.creature.location = p;
        // A message already on the line makes the kobold's wait for a key,
        // three squares out, with the bolt drawn on the squares before it.
        show_message("ready");
        monster_at_square('K', p.x + 3 * c.direction.x, p.y + 3 * c.direction.y);
        seed_first_draw(true);
        map_pos direction = c.direction;
        run_with_keys("", [&] { fire_bolt(p, direction, "bolt"); });
        EXPECT_EQ(message_line(), "Ready--More--");
        map_pos second = offset(p, 2 * c.direction.x, 2 * c.direction.y);
        EXPECT_EQ(char_at(second.y, second.x), c.shown) << int(c.direction.x) << "," << int(c.direction.y);
    }
}

TEST_F(bolts_test, a_bolt_at_a_wall_bounces_back_along_its_path) {
    game.player.creature.location = at(15, 8);
    monster_at_square('K', 17, 8);
    seed_first_draw(true);
    // The kobold saves and the bolt goes on to the wall; the bounce's message
    // waits with the squares beyond the kobold drawn.
    fire_east("bolt", "");
    EXPECT_EQ(message_line(), "The bolt whizzes past the kobold--More--");
    EXPECT_EQ(row(8).substr(17, 3), "---");

    start_again();
    game.player.creature.location = at(15, 8);
    entity* kobold = monster_at_square('K', 17, 8);
    seed_first_draw(true);
    fire_east("bolt", " ");
    EXPECT_EQ(message_line(), "The bolt bounces");
    // Six squares crossed (16 to 19 and back to 18): it never gets back to the player.
    EXPECT_EQ(game.player.creature.stats.hit_points, 100);
    EXPECT_TRUE(kobold->creature.flags & CR_AWAKE) << "a monster that dodges the player's bolt chases him";
    // The path is drawn back from the map once the bolt is spent.
    EXPECT_EQ(row(8).substr(16, 4), "....");
}

TEST_F(bolts_test, the_players_own_bolt_coming_back_off_a_wall) {
    struct case_row {
        bool saves;
        std::string message;
    };
    for (const case_row& c : {case_row{false, "You are hit by the bolt"}, case_row{true, "The bolt whizzes by you"}}) {
        start_again();
        game.player.creature.location = at(17, 8);
        seed_first_draw(c.saves);
        int damage = bolt_damage_after(1);
        fire_east("bolt");
        EXPECT_EQ(message_line(), c.message);
        EXPECT_EQ(game.player.creature.stats.hit_points, c.saves ? 100 : 100 - damage);
    }
}

TEST_F(bolts_test, a_bounce_turns_the_callers_direction_round) {
    struct case_row {
        int player_x;
        map_pos after;
    };
    // From column 17 the bolt meets the wall at 20 and comes back; from 10 it
    // is spent at 16 without a bounce.
    for (const case_row& c : {case_row{17, at(-1, 0)}, case_row{10, at(1, 0)}}) {
        start_again();
        game.player.creature.location = at(c.player_x, 8);
        game.dir_delta = at(1, 0);
        seed_first_draw(true);
        run_with_keys(std::string(20, ' '), [] { fire_bolt(game.player.creature.location, game.dir_delta, "bolt"); });
        EXPECT_EQ(game.dir_delta, c.after) << "from column " << c.player_x;
    }
}

TEST_F(bolts_test, terse_hits_and_misses) {
    game.terse = true;
    game.player.creature.location = at(17, 8);
    seed_first_draw(false);
    fire_east("ice");
    EXPECT_EQ(message_line(), "The ice hits");

    start_again();
    game.terse = true;
    monster_at_square('K', 12, 8);
    seed_first_draw(true);
    fire_east("ice", "");
    EXPECT_EQ(message_line(), "Ice misses");

    start_again();
    game.terse = true;
    monster_at_square('D', 12, 8);
    seed_first_draw(false);
    fire_east("flame");
    EXPECT_EQ(message_line(), "The flame bounces");
}

TEST_F(bolts_test, a_monster_that_fails_its_save_takes_the_bolt_as_a_thrown_blow) {
    struct case_row {
        char letter;
        const char* name;
        bool hurt;
        std::string message;
    };
    for (const case_row& c : {
             case_row{'K', "bolt", true, "The bolt hits the kobold"},
             case_row{'D', "bolt", true, "The bolt hits the dragon"},
             case_row{'D', "ice", true, "The ice hits the dragon"},
             case_row{'D', "flame", false, "The flame bounces off the dragon"},
             case_row{'K', "flame", true, "The flame hits the kobold"},
         }) {
        start_again();
        entity* monster = monster_at_square(c.letter, 13, 8);
        seed_first_draw(false);
        // The failed save, then the blow's hit test (a bolt never misses), then 6d6.
        int damage = bolt_damage_after(2) + 1;  // strength 16 adds one
        fire_east(c.name);
        EXPECT_EQ(message_line(), c.message) << c.name << " at " << c.letter;
        EXPECT_EQ(monster->creature.stats.hit_points, c.hurt ? 1000 - damage : 1000) << c.name << " at " << c.letter;
        EXPECT_EQ(std::string(game.bolt_name), c.name);
    }
}

TEST_F(bolts_test, a_bolt_reaches_six_squares) {
    for (int distance : {6, 7}) {
        start_again();
        entity* kobold = monster_at_square('K', 10 + distance, 8);
        seed_first_draw(false);
        fire_east("bolt");
        EXPECT_EQ(kobold->creature.stats.hit_points < 1000, distance == 6) << distance;
    }
}

TEST_F(bolts_test, a_disguised_mimic_that_saves_is_passed_in_silence) {
    entity* mimic = monster_at_square('M', 13, 8);
    mimic->creature.shown_as = POTION;
    seed_first_draw(true);
    fire_east("bolt", "");
    EXPECT_EQ(message_line(), "");
    EXPECT_FALSE(mimic->creature.flags & CR_AWAKE);
}

TEST_F(bolts_test, a_dragons_flame_burns_the_player_and_can_kill) {
    monster_at_square('D', 15, 8);
    seed_first_draw(false);
    int damage = bolt_damage_after(1);
    map_pos west = at(-1, 0);
    run_with_keys(std::string(10, ' '), [&west] { fire_bolt(at(15, 8), west, "flame"); });
    EXPECT_EQ(message_line(), "You are hit by the flame");
    EXPECT_EQ(game.player.creature.stats.hit_points, 100 - damage);

    game.player.creature.stats.hit_points = 1;
    seed_first_draw(false);
    west = at(-1, 0);
    std::optional<int> ended =
        run_with_keys(std::string(10, ' '), [&west] { fire_bolt(at(15, 8), west, "flame"); });
    EXPECT_EQ(ended, 0);
}

TEST_F(bolts_test, a_bolt_death_names_who_fired_it) {
    struct case_row {
        bool dragons;
        std::string cause;  // as the tombstone reads it
    };
    for (const case_row& c : {case_row{false, " bolt "}, case_row{true, " dragon "}}) {
        start_again();
        // No score file: the tombstone is what is looked at.
        close_score_file();
        game.player.creature.stats.hit_points = 1;
        map_pos start = game.player.creature.location;
        map_pos direction = at(1, 0);
        if (c.dragons) {
            monster_at_square('D', 15, 8);
            start = at(15, 8);
            direction = at(-1, 0);
        } else {
            game.player.creature.location = at(17, 8);
            start = at(17, 8);
        }
        seed_first_draw(false);
        std::optional<int> ended = run_with_keys(std::string(10, ' '), [&] { fire_bolt(start, direction, "flame"); });
        EXPECT_EQ(ended, 0);
        EXPECT_NE(row(17).find(c.cause), std::string::npos) << row(17);
    }
}

TEST_F(bolts_test, a_bolt_turns_at_the_edge_of_a_map_with_no_rock_there) {
    lay_edge_to_edge_passage(20);
    game.player.creature.location = at(77, 20);
    game.player.creature.room_ref = &game.passage_table[0];
    seed_first_draw(true);
    fire_east("bolt");
    EXPECT_EQ(message_line(), "The bolt whizzes by you");
}

TEST_F(bolts_test, a_bolt_started_inside_a_wall_stops_bouncing) {
    // Only a broken map can turn a bolt back twice in a row: from a square of
    // wall between two more, it would bounce for ever.
    terminal.type(std::string(40, ' '));
    map_pos south = at(0, 1);
    EXPECT_NO_THROW(fire_bolt(at(20, 7), south, "bolt"));
    EXPECT_EQ(message_line(), "The bolt bounces");
}

}  // namespace
