/*
 * Checks how monsters wake, choose a goal, pick a step and move, on a level of two rooms and a
 * passage. Control runs from wake_monster or runto, which set CR_AWAKE and a target, through
 * move_monsters and move_monster to pick_chase_step, which leaves its answer in game.chase_step. A
 * target is a pointer to a location held by the player, an item or a room's gold, so tests compare
 * addresses and not positions. Tests of chance either repeat many times and allow a margin, or
 * first look for a seed that gives the wanted draws.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/entity_list.h"
#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "core/scheduler.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "dungeon/level_map.h"
#include "effects/timed_effects.h"
#include "items/item_test_support.h"
#include "monsters/monster_helpers.h"
#include "monsters/pursuit.h"
#include "support/game_fixture.h"

namespace {

// Two lit rooms joined by a straight passage:
//   room 0: columns 5..20, rows 5..12, door (20,7), the player at (10,8)
//   room 1: columns 40..51, rows 5..12, doors (45,12) and (40,7)
//   passage 1: row 7 from column 21 to 39, from door (20,7) to door (40,7)
class pursuit_test : public game_fixture {
protected:
    // The doors must come after the loop that draws the walls, or it would draw over their '+'.
    // The room is also reset before its doors are added, since add_door appends at exit_count.
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        give_player_starting_stats();
        room& right = game.room_table[1];
        right = room{};
        right.location = at(40, 5);
        right.size = at(12, 8);
        for (int x = 40; x < 52; ++x)
            for (int y = 5; y < 13; ++y)
                game.map_chars[x][y] = (y == 5 || y == 12) ? '-' : (x == 40 || x == 51) ? '|' : '.';
        add_door(game.room_table[0], at(20, 7));
        add_door(right, at(45, 12));
        add_door(right, at(40, 7));
        room& passage = game.passage_table[1];
        passage.exits[0] = at(20, 7);
        passage.exits[1] = at(40, 7);
        passage.exit_count = 2;
        for (int x = 21; x < 40; ++x) {
            game.map_chars[x][7] = '#';
            // The 1 in the flags is the passage's index in passage_table. The two doors below
            // carry it too, without PLACE_CORRIDOR, and that links a doorway to its passage.
            game.map_flags[x][7] = PLACE_KNOWN | PLACE_CORRIDOR | 1;
        }
        game.map_flags[20][7] = PLACE_KNOWN | 1;
        game.map_flags[40][7] = PLACE_KNOWN | 1;
    }

    static void add_door(room& r, map_pos door) {
        r.exits[r.exit_count++] = door;
        map_char(door) = '+';
    }

    // Sets the flag and target by hand, so that no random number is drawn for waking and the seeds
    // chosen by the tests stay in step.
    static entity* awake_monster(char letter, int x, int y) {
        entity* monster = place_monster(letter, x, y);
        monster->creature.flags |= CR_AWAKE;
        monster->creature.target = &game.player.creature.location;
        return monster;
    }

    // An item on the floor is recorded twice, in game.level_items and as its class letter on the
    // map. Both are set here because the letter alone cannot tell a scare scroll from another
    // scroll.
    static entity* floor_item(char item_class, int kind, int x, int y) {
        entity* item = new_entity();
        item->item.item_class = item_class;
        item->item.kind = static_cast<int8_t>(kind);
        item->item.quantity = 1;
        item->item.location = at(x, y);
        list_attach(game.level_items, item);
        game.map_chars[x][y] = item_class;
        return item;
    }

    static map_pos player_spot() { return game.player.creature.location; }
};

// The jackal is equally far from both doors, 17 in squared distance, so only their distance to the
// player can decide: 901 from (40,7) against 1241 from (45,12). Of the squares next to it, (43,7)
// is then the closest to that door, at 9 against 10 for (43,8).
TEST_F(pursuit_test, a_monster_in_another_room_heads_for_the_exit_nearest_its_target) {
    entity* jackal = awake_monster('J', 44, 8);
    move_monster(jackal);
    EXPECT_EQ(jackal->creature.location, at(43, 7));
    EXPECT_EQ(monster_on(at(43, 7)), jackal);
    EXPECT_EQ(monster_on(at(44, 8)), nullptr);
}

// The jackal already stands on its room's best exit. Only by counting the passage's exits too does
// it find (20,7), squared distance 101 from the player, and step on west; otherwise it would stay
// in the doorway.
TEST_F(pursuit_test, in_a_doorway_the_passage_exits_count_too) {
    entity* jackal = awake_monster('J', 40, 7);
    move_monster(jackal);
    EXPECT_EQ(jackal->creature.location, at(39, 7));
    EXPECT_EQ(jackal->creature.room_ref, &game.passage_table[1]);
}

TEST_F(pursuit_test, monsters_follow_the_passage_to_the_player_and_attack) {
    entity* jackal = awake_monster('J', 48, 10);
    jackal->creature.stats.hit_points = 50;
    game.player.creature.stats.hit_points = 100;
    // The walk takes 37 steps, from column 48 to column 11 beside the player, so 60 turns leave
    // over twenty for a blow to land. The loop ends at the first hit.
    for (int turn = 0; turn < 60 && game.player.creature.stats.hit_points == 100; ++turn) {
        msg_column = 0;
        run_with_keys("", [&] { move_monster(jackal); });
    }
    map_pos p = jackal->creature.location;
    int dx = p.x - player_spot().x;
    int dy = p.y - player_spot().y;
    // Squared distance 1 is beside and 2 is diagonal, so less than 3 means next to the player.
    EXPECT_LT(dx * dx + dy * dy, 3);
    EXPECT_EQ(jackal->creature.room_ref, &game.room_table[0]);
}

// The bat blocks the direct square, leaving (11,7) and (11,9), both at squared distance 2 from the
// player. pick_chase_step stores its choice without moving the kobold, so it can be asked 1000
// times from one spot. A fair choice gives about 500 each with a spread of 16, so 400 is a wide
// margin.
TEST_F(pursuit_test, equal_squares_are_chosen_with_equal_chance) {
    entity* kobold = awake_monster('K', 12, 8);
    place_monster('B', 11, 8);  // in the way
    std::map<std::pair<int, int>, int> chosen;
    map_pos target = player_spot();
    for (int i = 0; i < 1000; ++i) {
        pick_chase_step(kobold, &target);
        ++chosen[{game.chase_step.x, game.chase_step.y}];
    }
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_GT((chosen[{11, 7}]), 400);
    EXPECT_GT((chosen[{11, 9}]), 400);
}

// From (6,6) the goal (4,4) is at squared distance 8. The nearer squares are wall, and open ones
// such as (7,6) are at 13, so the answer is the monster's own square. The result is still true,
// because the step does not reach the player.
TEST_F(pursuit_test, a_monster_with_no_closer_neighbour_stays_put) {
    entity* kobold = awake_monster('K', 6, 6);
    map_pos corner = at(4, 4);
    EXPECT_TRUE(pick_chase_step(kobold, &corner));
    EXPECT_EQ(game.chase_step, at(6, 6));
}

TEST_F(pursuit_test, beside_the_player_the_step_is_an_attack) {
    entity* kobold = awake_monster('K', 12, 8);
    game.player.creature.location = at(11, 8);
    // False means that the step lands on the player; move_monster then attacks and the monster
    // keeps its square.
    EXPECT_FALSE(pick_chase_step(kobold, &game.player.creature.location));
    EXPECT_EQ(game.chase_step, at(11, 8));
    msg_column = 0;
    run_with_keys("", [&] { move_monster(kobold); });
    EXPECT_EQ(kobold->creature.location, at(12, 8));
    // Only the start of the message is compared, since hit or miss and the wording are left to
    // chance.
    EXPECT_EQ(message_line().rfind("The kobold ", 0), 0u) << message_line();
}

// First the fungus is four squares away and must neither move nor say anything; then the player is
// put next to it, and it must attack from where it stands.
TEST_F(pursuit_test, a_violet_fungus_never_moves_but_attacks_beside_the_player) {
    entity* fungus = awake_monster('F', 14, 8);
    for (int i = 0; i < 5; ++i) move_monster(fungus);
    EXPECT_EQ(fungus->creature.location, at(14, 8));
    EXPECT_EQ(message_line(), "");

    game.player.creature.location = at(13, 8);
    run_with_keys("", [&] { move_monster(fungus); });
    EXPECT_EQ(fungus->creature.location, at(14, 8));
    EXPECT_EQ(message_line().rfind("The violet fungi ", 0), 0u) << message_line();
}

// Two of the three squares nearer the player are barred: the mimic's, although it looks like a
// potion, and the scare scroll's. The scrolls lie at equal distances, so a missing check would
// still choose rightly about half the time; hence the 50 rounds.
TEST_F(pursuit_test, scare_scrolls_and_mimics_are_never_stepped_on) {
    entity* kobold = awake_monster('K', 12, 8);
    entity* mimic = place_monster('M', 11, 8);
    mimic->creature.shown_as = '!';
    floor_item(SCROLL, S_SCARE_MONSTER, 11, 7);
    floor_item(SCROLL, S_IDENTIFY, 11, 9);
    map_pos target = player_spot();
    for (int i = 0; i < 50; ++i) {
        pick_chase_step(kobold, &target);
        EXPECT_EQ(game.chase_step, at(11, 9));
    }
}

// One move does it all: the step, taking the potion off the level's list and the map and into the
// monster's pack, and choosing a new goal. With the player in the same room, that goal is the
// player.
TEST_F(pursuit_test, a_monster_reaching_its_item_picks_it_up_and_looks_again) {
    entity* centaur = awake_monster('C', 14, 10);
    entity* potion = floor_item(POTION, 0, 15, 10);
    centaur->creature.target = &potion->item.location;
    move_monster(centaur);
    EXPECT_EQ(centaur->creature.carried, potion);
    EXPECT_EQ(game.level_items, nullptr);
    EXPECT_EQ(game.map_chars[15][10], '.');
    EXPECT_EQ(centaur->creature.location, at(15, 10));
    EXPECT_EQ(centaur->creature.target, &game.player.creature.location);
    EXPECT_TRUE(centaur->creature.flags & CR_AWAKE);
}

TEST_F(pursuit_test, when_the_item_has_gone_the_monster_stops_where_it_lay) {
    entity* centaur = awake_monster('C', 14, 10);
    entity* potion = new_entity();
    potion->item.item_class = POTION;
    potion->item.location = at(15, 10);
    list_attach(game.player.creature.carried, potion);  // the player took it first
    // The potion's location still says (15,10) although it is in the pack, so the monster walks
    // there. Finding nothing on the level's list at that square, it loses CR_AWAKE and stops.
    centaur->creature.target = &potion->item.location;
    move_monster(centaur);
    EXPECT_EQ(centaur->creature.location, at(15, 10));
    EXPECT_FALSE(centaur->creature.flags & CR_AWAKE);
}

TEST_F(pursuit_test, items_in_the_monsters_room_may_become_its_goal) {
    game.player.creature.room_ref = &game.room_table[0];
    entity* nymph = place_monster('N', 45, 9);
    entity* scare = floor_item(SCROLL, S_SCARE_MONSTER, 46, 9);
    entity* ring = floor_item(RING, 0, 47, 9);
    floor_item(FOOD, 0, 12, 9);  // in the player's room: never
    (void)scare;
    EXPECT_EQ(choose_target(nymph), &ring->item.location);
    // Once the first nymph is after the ring, it is no longer offered to others. The second nymph
    // is left with the scare scroll, which is never a goal, and so turns to the player.
    nymph->creature.target = &ring->item.location;
    entity* second = place_monster('N', 48, 9);
    EXPECT_EQ(choose_target(second), &game.player.creature.location);
    // In the player's own room a monster always goes for the player.
    entity* third = place_monster('N', 14, 9);
    EXPECT_EQ(choose_target(third), &game.player.creature.location);
}

// The kobold starts four columns from the door, so at double speed its eight steps also take it
// through the doorway and four squares down the passage, to column 36. Only columns are counted,
// which makes a diagonal first step worth the same as a straight one.
TEST_F(pursuit_test, monsters_move_by_their_speed) {
    struct case_row {
        uint16_t flags;
        int steps_in_four_turns;
    };
    for (case_row c : {case_row{0, 4}, case_row{CR_SLOWED, 2}, case_row{CR_HASTED, 8}, case_row{CR_HELD, 0}}) {
        entity* kobold = awake_monster('K', 44, 6);
        kobold->creature.flags |= c.flags;
        game.player.creature.location = at(10, 6);
        map_pos start = kobold->creature.location;
        for (int turn = 0; turn < 4; ++turn) move_monsters(0);
        // In its own room it walks straight west toward the door at (40,7) and beyond.
        map_pos now = kobold->creature.location;
        EXPECT_EQ(start.x - now.x, c.steps_in_four_turns) << c.flags;
        remove_monster_from_level(now, kobold, false);
    }
}

TEST_F(pursuit_test, sleeping_monsters_stay) {
    entity* kobold = place_monster('K', 44, 8);
    for (int turn = 0; turn < 3; ++turn) move_monsters(0);
    EXPECT_EQ(kobold->creature.location, at(44, 8));
}

// Going straight means (14,8), the one nearest square. A random step may land there by chance as
// well, so the off-course counts fall somewhat below 500 and 200 in 1000, and the ranges allow for
// it. The kobold must never stray.
TEST_F(pursuit_test, a_bat_flutters_half_the_time_a_stalker_one_time_in_five) {
    struct case_row {
        char letter;
        int lowest, highest;
    };
    for (case_row c : {case_row{'B', 300, 600}, case_row{'I', 80, 250}, case_row{'K', 0, 0}}) {
        entity* monster = awake_monster(c.letter, 15, 8);
        map_pos target = player_spot();
        int off_course = 0;
        for (int i = 0; i < 1000; ++i) {
            pick_chase_step(monster, &target);
            off_course += !(game.chase_step == at(14, 8));
        }
        EXPECT_GE(off_course, c.lowest) << c.letter;
        EXPECT_LE(off_course, c.highest) << c.letter;
        remove_monster_from_level(at(15, 8), monster, false);
    }
}

TEST_F(pursuit_test, confusion_wears_off_during_random_moves) {
    entity* kobold = awake_monster('K', 15, 8);
    kobold->creature.flags |= CR_CONFUSED;
    map_pos target = player_spot();
    int moves = 0;
    // The limit makes a flag that is never cleared a failed check instead of an endless loop.
    while ((kobold->creature.flags & CR_CONFUSED) && moves < 1000) {
        pick_chase_step(kobold, &target);
        ++moves;
    }
    EXPECT_FALSE(kobold->creature.flags & CR_CONFUSED);
    EXPECT_GT(moves, 1);
}

TEST_F(pursuit_test, a_dragon_in_line_breathes_instead_of_moving) {
    entity* dragon = awake_monster('D', 14, 8);
    // The flame really burns: the player must outlive it.
    game.player.creature.stats.hit_points = 100;
    // Resting and running are switched on so that the test can see the flame break them off.
    game.rest_turns = 9;
    game.player_running = true;
    // Picks a seed whose next rnd(5) is 0, the draw on which a dragon breathes. It must be the
    // last thing before the move, as any draw between them would use it up.
    seed_where([] { return peek_rnd(5) == 0; });
    move_monster(dragon);
    EXPECT_EQ(dragon->creature.location, at(14, 8));
    // The flame's direction is the sign of the way to the player: from column 14 to column 10 is
    // -1, in the same row.
    EXPECT_EQ(game.dir_delta, at(-1, 0));
    EXPECT_EQ(game.rest_turns, 0);
    EXPECT_FALSE(game.player_running);

    // The same lucky draw is arranged again, so it is the cancelled flag alone that makes the
    // dragon walk this time.
    dragon->creature.flags |= CR_CANCELLED;
    seed_where([] { return peek_rnd(5) == 0; });
    move_monster(dragon);
    EXPECT_EQ(dragon->creature.location, at(13, 8));
}

TEST_F(pursuit_test, a_dragons_flame_that_bounces_leaves_the_direction_it_last_flew) {
    // The player dodges the flame, which bounces off the wall behind him.
    game.player.creature.location = at(7, 8);
    entity* dragon = awake_monster('D', 9, 8);
    game.player.creature.stats.hit_points = 100;
    // Two draws are needed in this order: 0 of 5 for the breath, then 16 or more of 20 for the
    // player's dodge. The flame goes west past column 7, meets the wall at column 5 and turns
    // back, which leaves the direction at +1.
    seed_where([] {
        draw_predictor draws(game.rng_seed);
        return draws.next(5) == 0 && draws.next(20) >= 16;
    });
    run_with_keys(std::string(10, ' '), [dragon] { move_monster(dragon); });
    EXPECT_EQ(game.player.creature.stats.hit_points, 100);
    EXPECT_EQ(game.dir_delta, at(1, 0));
}

// wake_monster takes row then column, so (6, 14) is the orc's square at(14, 6). The gold goes
// before the player even though he is in the same room. The target points to the room's own
// gold_pos, and once gold_value is 0 the next move turns the orc to the player.
TEST_F(pursuit_test, an_orc_woken_in_a_room_with_gold_goes_for_it) {
    room& r = game.room_table[0];
    r.gold_value = 30;
    r.gold_pos = at(15, 11);
    entity* orc = place_monster('O', 14, 6);
    EXPECT_EQ(wake_monster(6, 14), orc);
    EXPECT_TRUE(orc->creature.flags & CR_AWAKE);
    EXPECT_EQ(orc->creature.target, &r.gold_pos);

    r.gold_value = 0;
    move_monster(orc);
    EXPECT_EQ(orc->creature.target, &game.player.creature.location);
}

// A fresh snake is needed each round because a woken one stays awake. Two in three of 300 is 200
// with a spread of about 8, so the limits 160 and 240 are hardly ever passed by chance.
TEST_F(pursuit_test, hostile_monsters_wake_two_times_in_three_unless_the_player_is_stealthy) {
    int woken = 0;
    for (int i = 0; i < 300; ++i) {
        entity* snake = place_monster('S', 12, 8);
        wake_monster(8, 12);
        woken += (snake->creature.flags & CR_AWAKE) != 0;
        remove_monster_from_level(at(12, 8), snake, false);
    }
    EXPECT_GT(woken, 160);
    EXPECT_LT(woken, 240);

    entity* ring = new_entity();
    ring->item.item_class = RING;
    ring->item.kind = R_STEALTH;
    list_attach(game.player.creature.carried, ring);
    game.left_ring = ring;
    entity* snake = place_monster('S', 12, 8);
    for (int i = 0; i < 50; ++i) wake_monster(8, 12);
    EXPECT_FALSE(snake->creature.flags & CR_AWAKE);
    entity* bat = place_monster('B', 13, 8);
    // The ring comes off before the bat is tried, so it is the bat's kind and not stealth that
    // keeps it asleep.
    game.left_ring = nullptr;
    for (int i = 0; i < 50; ++i) wake_monster(8, 13);
    EXPECT_FALSE(bat->creature.flags & CR_AWAKE);
}

TEST_F(pursuit_test, the_umber_hulks_gaze_confuses_once) {
    entity* hulk = awake_monster('U', 12, 8);
    seed_where([] { return roll(1, 20) < 17; });
    // Plays the coming draws ahead: the saving roll, then rnd(20), then spread(20) of that, and
    // puts the seed back. The sum is made in two statements because C++ does not fix which side of
    // a plus is worked out first.
    int32_t seed = game.rng_seed;
    roll(1, 20);
    int turns = rnd(20);
    turns += spread(20);
    game.rng_seed = seed;
    wake_monster(8, 12);
    EXPECT_TRUE(hulk->creature.flags & CR_GAZE_SPENT);
    EXPECT_TRUE(game.player.creature.flags & CR_CONFUSED);
    EXPECT_EQ(message_line(), "The umber hulk's gaze has confused you");
    EXPECT_EQ(game.timer_slots[0].routine, end_confusion);
    EXPECT_EQ(game.timer_slots[0].turns_left, turns);

    // An unchanged seed shows that a hulk already awake, with its gaze spent, draws nothing at
    // all; this is also why the replay above could begin with the saving roll.
    int32_t before = game.rng_seed;
    wake_monster(8, 12);
    EXPECT_EQ(game.rng_seed, before);
    EXPECT_EQ(game.timer_slots[0].turns_left, turns);
}

// The position is given column first, at(30, 8), but the message prints it row first.
TEST_F(pursuit_test, runto_and_wake_complain_about_empty_squares) {
    runto(at(30, 8));
    EXPECT_EQ(message_line(), "Couldn't find monster in runto at (8,30)");
    msg_column = 0;
    EXPECT_EQ(wake_monster(8, 30), nullptr);
    EXPECT_EQ(message_line(), "Can't find monster in wake_monster");
}

// One monster is held and the other asleep in the far room, so the call must both clear CR_HELD
// and reach beyond the player's room.
TEST_F(pursuit_test, runto_frees_and_wakes_and_rousing_reaches_everyone) {
    entity* held = place_monster('K', 12, 8);
    held->creature.flags |= CR_HELD;
    entity* asleep = place_monster('B', 44, 8);
    rouse_all_monsters();
    for (entity* m : {held, asleep}) {
        EXPECT_TRUE(m->creature.flags & CR_AWAKE);
        EXPECT_FALSE(m->creature.flags & CR_HELD);
        EXPECT_EQ(m->creature.target, &game.player.creature.location);
    }
}

TEST(sign_of, gives_the_sign) {
    EXPECT_EQ(sign_of(-7), -1);
    EXPECT_EQ(sign_of(0), 0);
    EXPECT_EQ(sign_of(3), 1);
}

}  // namespace
