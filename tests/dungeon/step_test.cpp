// Single steps of the player: traps, holding, confusion, doors, items,
// monsters, and what takes no time.
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "core/random.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "display/screen_cells.h"
#include "dungeon/hand_map.h"
#include "dungeon/level_map.h"
#include "dungeon/movement.h"
#include "dungeon/traps.h"
#include "effects/timed_effects.h"
#include "support/game_fixture.h"

namespace {

// Moves the player by single steps on a small hand-drawn map and checks what each step changes:
// position, time used, running, messages and screen. The fixture lays out the map and puts the
// player on the floor; a test then adds its trap, item, monster or flag, calls step_player and
// reads the outcome from the global game state. Where chance plays a part, the test makes the same
// draws in advance, or searches for a seed that gives the wanted ones, and rewinds the generator.
// The last tests cover random_step and hasten_player on their own.
const std::vector<std::string> one_room = {
    "",
    "  --------        ",
    "  |......|        ",
    "  |......+######  ",
    "  |......|        ",
    "  --------        ",
};

class step_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        // The room starts at column 2, row 1 and is 8 wide and 5 high. Its floor is columns 3 to 8
        // on rows 2 to 4, with the door at (9, 3).
        lay_out_map(one_room, {{2, 1, 8, 5}});
        place_player_at(4, 3);
        game.player.creature.stats = game.peak_stats;
        // Set in advance, so that a false after the step can only come from the step itself.
        game.command_took_time = true;
    }
    map_pos player() const { return game.player.creature.location; }
};

TEST_F(step_test, walking_into_a_wall_takes_no_time_and_ends_the_run) {
    place_player_at(3, 3);
    game.player_running = true;
    // step_player takes the row change first, so (0, -1) is one column to the left, into the wall
    // at column 2.
    step_player(0, -1);
    EXPECT_EQ(player(), at(3, 3));
    EXPECT_FALSE(game.command_took_time);
    EXPECT_FALSE(game.player_running);
}

TEST_F(step_test, diagonal_out_of_a_doorway_is_refused) {
    place_player_at(9, 3);
    step_player(1, 1);
    EXPECT_EQ(player(), at(9, 3));
    EXPECT_FALSE(game.command_took_time);
}

TEST_F(step_test, steps_off_the_playing_band_are_refused) {
    // The only row drawn is row 1, so the step up would land on row 0, above the rows the player
    // may use.
    lay_out_map({"", "........"}, {});
    place_player_at(2, 1);
    step_player(-1, 0);
    EXPECT_EQ(player(), at(2, 1));
    EXPECT_FALSE(game.command_took_time);
}

TEST_F(step_test, bear_trap_holds_the_player_for_a_used_turn) {
    // Two turns are left, so the step uses up one and the player stays. Unlike bumping into a
    // wall, this costs the turn.
    game.stuck_turns = 2;
    step_player(0, 1);
    EXPECT_EQ(player(), at(4, 3));
    EXPECT_EQ(game.stuck_turns, 1);
    EXPECT_TRUE(game.command_took_time);
    EXPECT_EQ(message_line(), "You are still stuck in the bear trap");
}

TEST_F(step_test, held_player_cannot_step_away_but_can_strike_the_fungus) {
    game.player.creature.flags |= CR_HELD;
    step_player(0, 1);
    EXPECT_EQ(player(), at(4, 3));
    EXPECT_TRUE(game.command_took_time);
    EXPECT_EQ(message_line(), "You are being held");
    // Empties the line, so that the next check reads only what the blow says.
    show_message("");
    // The monster now stands on the very square the refused step aimed at: being held stops a move
    // but not an attack.
    put_monster(5, 3, 'F');
    step_player(0, 1);
    // A blow or a miss at the fungus, told as the player's own.
    std::string line = message_line();
    // A search from position 0 backwards can match only at the start, so this asks whether the
    // line begins with "You ".
    EXPECT_EQ(line.rfind("You ", 0), 0u) << line;
    EXPECT_NE(line.find("the violet fungi"), std::string::npos) << line;
    EXPECT_EQ(player(), at(4, 3));
}

TEST_F(step_test, hidden_trap_is_revealed_and_sprung_even_when_held) {
    // The trapdoor and the teleport trap carry the player off, so only the
    // traps the player stays on are walked onto here.
    for (int kind : {ARROW_TRAP, SLEEPING_GAS_TRAP, BEAR_TRAP, DART_TRAP}) {
        lay_out_map(one_room, {{2, 1, 8, 5}});
        place_player_at(4, 3);
        game.player.creature.stats = game.peak_stats;
        // The hold would refuse a step onto plain floor, so reaching the trap shows that the trap
        // is dealt with first.
        game.player.creature.flags |= CR_HELD;
        // Writing the bare kind leaves out PLACE_KNOWN, which is what makes the trap hidden while
        // the map still shows floor.
        game.map_flags[5][3] = static_cast<uint8_t>(kind);
        game.stuck_turns = 0;  // the bear trap's hold is not the next trap's
        msg_column = 0;  // each trap has its say; no "--More--" in between
        step_player(0, 1);
        EXPECT_EQ(game.map_chars[5][3], '^') << kind;
        EXPECT_TRUE(game.map_flags[5][3] & PLACE_KNOWN) << kind;
        EXPECT_EQ(game.map_flags[5][3] & PLACE_TRAP_KIND, kind);
        EXPECT_EQ(player(), at(5, 3)) << kind;
    }
}

TEST_F(step_test, found_trap_is_sprung_again) {
    game.map_chars[5][3] = '^';
    game.map_flags[5][3] = PLACE_KNOWN | BEAR_TRAP;
    step_player(0, 1);
    EXPECT_EQ(player(), at(5, 3));
}

TEST_F(step_test, stepping_on_an_item_asks_for_a_pickup_but_stairs_do_not) {
    put_item(5, 3, '?');
    game.map_chars[6][3] = '%';
    game.player_running = true;
    step_player(0, 1);
    EXPECT_EQ(player(), at(5, 3));
    EXPECT_EQ(game.pending_pickup, '?');
    EXPECT_FALSE(game.player_running);
    // Reset by hand, since the request from the first step would otherwise still be there when the
    // stairs are checked.
    game.pending_pickup = 0;
    step_player(0, 1);
    EXPECT_EQ(player(), at(6, 3));
    EXPECT_EQ(game.pending_pickup, 0);
}

TEST_F(step_test, a_monster_in_the_way_is_attacked_not_walked_over) {
    entity* mimic = put_monster(5, 3, 'M');
    // The disguise makes the monster look like an item. No pickup may be asked for, as the step
    // must go by who stands there and not by the character shown.
    mimic->creature.shown_as = '!';
    game.player_running = true;
    step_player(0, 1);
    EXPECT_EQ(player(), at(4, 3));
    EXPECT_FALSE(game.player_running);
    EXPECT_EQ(game.pending_pickup, 0);
    EXPECT_TRUE(game.command_took_time);
}

TEST_F(step_test, stepping_redraws_the_square_left_behind) {
    play("");
    EXPECT_EQ(row(3)[4], '@');
    play("l");
    EXPECT_EQ(row(3).substr(4, 2), ".@");
}

// The monsters' turn may show a message (and a save may be taken while its
// refresh waits for a stopped terminal) before the next view update: the
// window, and so the save's screen, already has the player where he stands.
TEST_F(step_test, a_step_draws_the_player_on_the_square_it_reaches) {
    struct step_case {
        const char* what;
        map_pos from;
        int dy, dx;
    };
    const step_case cases[] = {
        {"across the room", at(4, 3), 0, 1},
        {"onto the door", at(8, 3), 0, 1},
        {"out of the doorway into the passage", at(9, 3), 0, 1},
        {"from the passage onto the door", at(10, 3), 0, -1},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.what);
        place_player_at(c.from.x, c.from.y);
        play("");
        // The player must be on the screen at the old square first, or the later check that he has
        // left it would prove nothing.
        ASSERT_EQ(char_at(c.from.y, c.from.x), '@');
        step_player(c.dy, c.dx);
        // offset takes the column change first and step_player the row change first, so the two
        // arguments swap places.
        map_pos reached = offset(c.from, c.dx, c.dy);
        ASSERT_EQ(player(), reached);
        EXPECT_EQ(char_at(reached.y, reached.x), '@');
        // The low eight bits of a curses cell hold the character; attributes such as standout lie
        // above them and are masked off.
        EXPECT_EQ(screen_cell(reached.y, reached.x) & 0xff, '@');
        EXPECT_NE(char_at(c.from.y, c.from.x), '@');
    }
}

TEST_F(step_test, confused_player_stumbles_to_the_random_step) {
    game.player.creature.flags |= CR_CONFUSED;
    int seed = 1;
    map_pos expected;
    for (;; ++seed) {
        game.rng_seed = seed;
        // A 0 here, one chance in five, lets a confused player go where he meant to, so such seeds
        // are passed over.
        if (rnd(5) == 0) continue;
        // Row is drawn before column, as in the step itself. From (4, 3), draws of 0 and 2 give
        // row 2 and column 5. All the squares around are floor, so none is refused.
        int y = rnd(3) + 3 - 1;
        int x = rnd(3) + 4 - 1;
        if (x != 4 || y != 3) {
            expected = at(x, y);
            break;
        }
    }
    // The search has used up draws, so the generator is rewound before the real step.
    game.rng_seed = seed;
    step_player(0, 1);
    EXPECT_EQ(player(), expected);
}

TEST_F(step_test, confused_stumble_onto_the_own_square_takes_no_time) {
    game.player.creature.flags |= CR_CONFUSED;
    int seed = 1;
    for (;; ++seed) {
        game.rng_seed = seed;
        // The && runs left to right and so keeps the order of the draws. A 1 for both row and
        // column means no change, which is the player's own square.
        if (rnd(5) != 0 && rnd(3) == 1 && rnd(3) == 1) break;
    }
    game.rng_seed = seed;
    step_player(0, 1);
    EXPECT_EQ(player(), at(4, 3));
    EXPECT_FALSE(game.command_took_time);
}

TEST_F(step_test, random_step_refuses_walls_and_keeps_to_the_map) {
    // In this corner of the floor, walls lie to the left and above, so a bad step would show as
    // column 2 or row 1.
    place_player_at(3, 2);
    for (int seed = 1; seed < 300; ++seed) {
        game.rng_seed = seed;
        map_pos spot = *random_step(&game.player);
        EXPECT_GE(spot.x, 3);
        EXPECT_GE(spot.y, 2);
    }
}

TEST_F(step_test, random_step_shies_from_a_scroll_of_scare_monster) {
    entity* scroll = put_item(5, 3, SCROLL);
    scroll->item.kind = S_SCARE_MONSTER;
    for (int seed = 1; seed < 300; ++seed) {
        game.rng_seed = seed;
        EXPECT_FALSE(*random_step(&game.player) == at(5, 3));
    }
    // The same item with another kind must be reachable, which shows that the kind keeps the step
    // away and not the item as such.
    scroll->item.kind = S_SCARE_MONSTER + 1;
    bool reached = false;
    for (int seed = 1; seed < 300 && !reached; ++seed) {
        game.rng_seed = seed;
        reached = *random_step(&game.player) == at(5, 3);
    }
    EXPECT_TRUE(reached);
}

TEST_F(step_test, haste_on_haste_makes_the_player_faint) {
    EXPECT_TRUE(hasten_player(true));
    EXPECT_TRUE(game.player.creature.flags & CR_HASTED);
    int fuses = 0;
    for (const timer_slot& slot : game.timer_slots)
        if (slot.routine == end_haste) {
            ++fuses;
            // The haste lasts 4 to 7 turns, set by a single end_haste timer.
            EXPECT_GE(slot.turns_left, 4);
            EXPECT_LE(slot.turns_left, 7);
        }
    EXPECT_EQ(fuses, 1);

    game.player.creature.flags |= CR_AWAKE;
    EXPECT_FALSE(hasten_player(true));
    EXPECT_FALSE(game.player.creature.flags & (CR_HASTED | CR_AWAKE));
    EXPECT_LE(game.helpless_turns, 7);
    // The first haste's timer has to go along with the flag, or it would later end a haste that is
    // already over.
    for (const timer_slot& slot : game.timer_slots) EXPECT_NE(slot.routine, end_haste);
    EXPECT_EQ(message_line(), "You faint from exhaustion");
}

TEST_F(step_test, haste_from_elsewhere_sets_no_fuse) {
    EXPECT_TRUE(hasten_player(false));
    for (const timer_slot& slot : game.timer_slots) EXPECT_NE(slot.routine, end_haste);
}

}  // namespace
