/*
 * Feeds typed keys to the command loop and judges each command by the turns it takes. Two daemons,
 * one in the phase before the player acts and one in the phase after, add to counters shared by
 * the whole file. A test plays its keys, then reads the counters, the game state and the message
 * line. SetUp zeroes the counters and starts the daemons again for each test.
 */
#include <gtest/gtest.h>

#include "core/command_loop.h"
#include "core/game_state.h"
#include "core/scheduler.h"
#include "display/key_input.h"
#include "support/game_fixture.h"

namespace {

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
    // One key after the count gives three full turns, and the count is used up by the end.
    EXPECT_EQ(after_turns, 3);
    EXPECT_EQ(game.repeat_count, 0);
}

TEST_F(command_loop_test, count_is_dropped_by_a_key_outside_the_repeatable_set) {
    // The inventory key takes no turn and cannot be repeated, so the count must not linger for the
    // next command.
    play("3i");
    EXPECT_EQ(after_turns, 0);
    EXPECT_EQ(game.repeat_count, 0);
}

TEST_F(command_loop_test, count_of_zero_runs_the_command_once) {
    play("0.");
    EXPECT_EQ(after_turns, 1);
}

TEST_F(command_loop_test, a_count_too_long_for_its_field_wraps_as_thirty_two_bits) {
    // 4294967298 is 2 beyond the 32-bit range.
    play("4294967298.");
    EXPECT_EQ(after_turns, 2);
    EXPECT_EQ(game.repeat_count, 0);
}

TEST_F(command_loop_test, escape_clears_a_pending_count) {
    game.repeat_count = 5;
    game.repeated_command = ESCAPE;
    play("");
    EXPECT_EQ(game.repeat_count, 0);
}

TEST_F(command_loop_test, hasted_player_acts_twice_between_timer_runs) {
    game.player.creature.flags |= CR_HASTED;
    // Four rests are two whole turns; the third turn has begun and waits.
    play("....");
    // Two actions share one turn, so four rests finish two. The before phase has already run for
    // the third, hence 3 against 2.
    EXPECT_EQ(after_turns, 2);
    EXPECT_EQ(before_turns, 3);
}

TEST_F(command_loop_test, helpless_player_rests_without_reading_keys) {
    game.helpless_turns = 2;
    game.player.creature.flags &= ~CR_AWAKE;
    // No keys are given: both turns must pass without asking for one, and the player wakes when
    // the count reaches 0.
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
    // The refused 'X' did not replace the message kept for repeating, so the version line comes
    // back.
    play(std::string(1, CTRL('R')));
    EXPECT_EQ(message_line(), "Grolt version 5.2. R0.12. (pelwyn was here)");
    play(std::string(1, CTRL('G')));
    EXPECT_EQ(message_line(), "Illegal command '^G'");
}

TEST_F(command_loop_test, fight_prefix_with_a_key_that_has_no_command_reports_that_key) {
    play("fX");
    EXPECT_EQ(message_line(), "Illegal command 'X'");
    // The direction is remembered even though the key was refused, but running is switched off
    // again.
    EXPECT_EQ(game.repeated_fight_dir, 'X');
    EXPECT_FALSE(game.halt_at_doors);
}

TEST_F(command_loop_test, fight_prefix_with_a_command_key_runs_that_command) {
    play("f.");
    EXPECT_EQ(after_turns, 1);
}

TEST_F(command_loop_test, counted_fight_prefix_reads_its_direction_once) {
    // Only one direction key is supplied for three runs, so the second and third must reuse the
    // stored one.
    play("3f.");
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
    // Current numbers are copied from the peak ones, so each pair on the line shows equal values.
    game.player.creature.stats = game.peak_stats;
    game.gold_carried = 7;
    play(" ");
    EXPECT_EQ(status_line(), "Level: 1  Gold: 7      Hp: 12(12)  Str: 16(16)  Ac: 10  Exp: 1/0");
}

TEST_F(command_loop_test, quit_asks_and_a_no_keeps_playing) {
    play("Qn");
    EXPECT_EQ(message_line(), "");
    EXPECT_TRUE(game.game_running);
    // Only the 'y' yields an exit status; after the 'n' the game is still running.
    std::optional<int> status = play("Qy");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

TEST_F(command_loop_test, pass_turn_runs_both_phases) {
    pass_turn();
    EXPECT_EQ(before_turns, 1);
    EXPECT_EQ(after_turns, 1);
}

}  // namespace
