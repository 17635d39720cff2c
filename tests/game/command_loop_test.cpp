/*
 * Feeds typed keys to the command loop and checks how many turns they cost and what they leave
 * behind. Two counting daemons, one in the phase before the player's action and one in the phase
 * after, serve as the clock: a command that takes a turn raises after_turns, a free one does not.
 * When the script runs out, play returns with the game state intact, so a test can call it again
 * to go on from there.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/game_state.h"
#include "core/scheduler.h"
#include "display/key_input.h"
#include "game/command_loop.h"
#include "support/game_fixture.h"

namespace {

// Daemons are plain functions, so their counts live outside the fixture and SetUp must zero them
// for each test.
int after_turns = 0;
int before_turns = 0;
void count_after(int) { ++after_turns; }
void count_before(int) { ++before_turns; }

class command_loop_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        make_one_room_level();
        after_turns = before_turns = 0;
        start_daemon(count_before, 0, PHASE_BEFORE);
        start_daemon(count_after, 0, PHASE_AFTER);
    }
};

TEST_F(command_loop_test, rest_takes_a_turn_and_space_does_not) {
    play(".");
    EXPECT_EQ(after_turns, 1);
    play("   ");
    EXPECT_EQ(after_turns, 1);
    play(".");
    EXPECT_EQ(after_turns, 2);
}

TEST_F(command_loop_test, count_repeats_a_repeatable_command_in_consecutive_turns) {
    play("3.");
    EXPECT_EQ(after_turns, 3);
    EXPECT_EQ(game.repeat_count, 0);
}

TEST_F(command_loop_test, count_is_dropped_by_a_key_outside_the_repeatable_set) {
    play("3i");
    EXPECT_EQ(after_turns, 0);
    EXPECT_EQ(game.repeat_count, 0);
}

TEST_F(command_loop_test, count_of_zero_runs_the_command_once) {
    play("0.");
    EXPECT_EQ(after_turns, 1);
}

TEST(count_digits, a_count_grows_by_digits_and_stops_at_its_largest) {
    struct digit_case { int32_t count; int digit; int32_t longer; };
    // The new count is ten times the old plus the digit, held at 9999: 12 and 3 give 123, while
    // 1000 and 0 would give 10000. The last row would give 2147483648, one more than int32_t
    // holds, so the limit must take effect before a 32-bit multiplication.
    const digit_case cases[] = {
        {0, 0, 0}, {0, 7, 7}, {12, 3, 123}, {999, 9, 9999},
        {1000, 0, 9999}, {9999, 1, 9999}, {9999, 0, 9999}, {214748364, 8, 9999},
    };
    for (const digit_case& c : cases)
        EXPECT_EQ(add_count_digit(c.count, c.digit), c.longer) << c.count << " and " << c.digit;
}

TEST_F(command_loop_test, a_count_beyond_the_largest_repeats_the_largest_number_of_times) {
    // Beyond the 32-bit range too: the count never wraps or overflows.
    for (const char* typed : {"4294967298.", "2147483648."}) {
        // Kept in 32 bits, 4294967298 would wrap to 2 and 2147483648 to a negative number.
        SCOPED_TRACE(typed);
        after_turns = 0;
        play(typed);
        EXPECT_EQ(after_turns, 9999);
        EXPECT_EQ(game.repeat_count, 0);
    }
}

TEST_F(command_loop_test, a_long_count_of_steps_into_a_wall_ends_and_waits_for_a_key) {
    play("999999999h");
    // Column 6 is the floor beside the left wall; the blocked step drops the rest of the count.
    EXPECT_EQ(game.player.creature.location, at(6, 8));
    EXPECT_EQ(game.repeat_count, 0);
    // The game reads the next key: the count is over.
    play("l");
    EXPECT_EQ(game.player.creature.location, at(7, 8));
}

TEST_F(command_loop_test, a_count_of_the_wizards_level_change_still_works) {
    game.wizard_mode = true;
    game.depth = 1;
    // Spaces answer the wizard's "--More--" pauses of the new levels.
    play(std::string("4") + static_cast<char>(CTRL('D')) + std::string(400, ' '));
    EXPECT_EQ(game.depth, 5);
    EXPECT_EQ(game.repeat_count, 0);
}

TEST_F(command_loop_test, escape_clears_a_pending_count) {
    game.repeat_count = 5;
    game.repeated_command = ESCAPE;
    // With no keys typed, the escape can come only from repeated_command.
    play("");
    EXPECT_EQ(game.repeat_count, 0);
}

TEST_F(command_loop_test, hasted_player_acts_twice_between_timer_runs) {
    game.player.creature.flags |= CR_HASTED;
    // Four rests are two whole turns; the third turn has begun and waits.
    play("....");
    EXPECT_EQ(after_turns, 2);
    EXPECT_EQ(before_turns, 3);
}

TEST_F(command_loop_test, helpless_player_rests_without_reading_keys) {
    game.helpless_turns = 2;
    game.player.creature.flags &= ~CR_AWAKE;
    // The empty script shows that helpless turns pass without a key; when the count reaches 0 the
    // player is awake again.
    play("");
    EXPECT_EQ(after_turns, 2);
    EXPECT_EQ(game.helpless_turns, 0);
    EXPECT_TRUE(game.player.creature.flags & CR_AWAKE);
    EXPECT_EQ(message_line(), "You can move again");
}

TEST_F(command_loop_test, illegal_command_names_the_key_and_is_not_kept_for_repeat) {
    play("v");
    EXPECT_EQ(message_line(), "Grolt version 5.2. R0.12. (pelwyn was here)");
    play("X");
    EXPECT_EQ(message_line(), "Illegal command 'X'");
    // Ctrl-R repeats the last kept command, so the version is expected again, not the illegal X.
    play(std::string(1, CTRL('R')));
    EXPECT_EQ(message_line(), "Grolt version 5.2. R0.12. (pelwyn was here)");
    play(std::string(1, CTRL('G')));
    EXPECT_EQ(message_line(), "Illegal command '^G'");
}

// A built level with its monsters and the standing timers, after twenty
// presses of one key: what the world looks like then.
class unknown_key_test : public game_fixture {
protected:
    // Starts the same game anew each time, so two results differ just by the key pressed. The
    // generator's seed is in the text because a stray random draw would otherwise go unseen.
    std::string world_after(char key) {
        reset_game_state();
        start_new_game(3);
        play(std::string(20, key));
        std::ostringstream out;
        out << "stomach " << game.stomach_turns << " generator " << game.rng_seed << " wander "
            << game.wander_counter;
        for (const timer_slot& slot : game.timer_slots) out << " timer " << slot.turns_left;
        for (entity* monster = game.level_monsters; monster != nullptr; monster = monster->next)
            out << " " << monster->creature.letter << " at " << int(monster->creature.location.x) << ","
                << int(monster->creature.location.y);
        return out.str();
    }
};

TEST_F(unknown_key_test, a_key_without_a_command_leaves_the_world_as_it_was) {
    // Space takes no turn, which makes it the baseline. Ctrl-D is in the list below because this
    // player is not a wizard.
    const std::string untouched = world_after(' ');
    for (char key : {',', 'x', 'X', 'g', '~', static_cast<char>(CTRL('G')), static_cast<char>(CTRL('D'))}) {
        EXPECT_EQ(world_after(key), untouched) << "after " << printable_form(key);
        EXPECT_EQ(game.repeat_count, 0);
    }
}

TEST_F(command_loop_test, fight_prefix_with_a_key_that_has_no_command_reports_that_key) {
    play("fX");
    EXPECT_EQ(message_line(), "Illegal command 'X'");
    // The key is stored as the direction even though it has no command.
    EXPECT_EQ(game.repeated_fight_dir, 'X');
    EXPECT_FALSE(game.halt_at_doors);
}

TEST_F(command_loop_test, fight_prefix_with_a_command_key_runs_that_command) {
    play("f.");
    EXPECT_EQ(after_turns, 1);
}

TEST_F(command_loop_test, counted_fight_prefix_reads_its_direction_once) {
    play("3f.");
    // One dot serves all three turns; asking again each time would run out of keys after the
    // first.
    EXPECT_EQ(after_turns, 3);
    EXPECT_EQ(game.repeated_fight_dir, '.');
}

TEST_F(command_loop_test, typed_messages_clear_when_the_next_key_comes) {
    play("v");
    EXPECT_NE(message_line(), "");
    play(" ");
    EXPECT_EQ(message_line(), "");
}

TEST_F(command_loop_test, status_line_shows_the_player_numbers) {
    game.player.creature.stats = game.peak_stats;
    game.gold_carried = 7;
    play(" ");
    EXPECT_EQ(status_line(), "Level: 1  Gold: 7      Hp: 12(12)  Str: 16(16)  Ac: 10  Exp: 1/0");
}

TEST_F(command_loop_test, quit_asks_and_a_no_keeps_playing) {
    play("Qn");
    EXPECT_EQ(message_line(), "");
    EXPECT_TRUE(game.game_running);
    // A status comes back because the yes ended the game; a script that just runs out gives none.
    std::optional<int> status = play("Qy");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

}  // namespace
