/*
 * Tests the timer table that daemons and fuses share. The routines at the top write their name and
 * argument to calls, so a test can compare what ran, how often and in which order. Where the log
 * can't tell, the tests look into game.timer_slots, in which phase 0 marks a free slot. The scans
 * are started by hand, except in the last test, where pass_turn runs them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/scheduler.h"
#include "support/game_fixture.h"

namespace {

// Shared by the plain timer routines, which have no access to the fixture; SetUp empties it so
// that no test sees another's entries.
std::vector<std::string> calls;

void first(int argument) { calls.push_back("first " + std::to_string(argument)); }
void second(int argument) { calls.push_back("second " + std::to_string(argument)); }
void starts_second_daemon(int) {
    calls.push_back("starter");
    start_daemon(second, 9, PHASE_AFTER);
}
// The argument grows by one at each restart, which tells the new fuse from the one that has just
// fired.
void restarts_itself(int argument) {
    calls.push_back("restart " + std::to_string(argument));
    start_fuse(restarts_itself, argument + 1, 1, PHASE_AFTER);
}

class scheduler_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        calls.clear();
    }
};

// The slots hold second 2, first 1, first 3. A scan for PHASE_AFTER passes over the middle one,
// and the daemons keep their slots for the next scan.
TEST_F(scheduler_test, daemons_run_every_turn_in_slot_order_of_their_phase) {
    start_daemon(second, 2, PHASE_AFTER);
    start_daemon(first, 1, PHASE_BEFORE);
    start_daemon(first, 3, PHASE_AFTER);
    run_daemons(PHASE_AFTER);
    run_daemons(PHASE_AFTER);
    EXPECT_EQ(calls, (std::vector<std::string>{"second 2", "first 3", "second 2", "first 3"}));
}

TEST_F(scheduler_test, fuse_fires_once_after_its_turns) {
    start_fuse(first, 5, 2, PHASE_AFTER);
    // A scan of the other phase must not count the fuse down. Of the 2 turns the first PHASE_AFTER
    // scan uses one, the second fires the fuse, and the third finds its slot free.
    run_fuses(PHASE_BEFORE);
    run_fuses(PHASE_AFTER);
    EXPECT_TRUE(calls.empty());
    run_fuses(PHASE_AFTER);
    run_fuses(PHASE_AFTER);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 5"}));
    EXPECT_EQ(game.timer_slots[0].phase, 0);
}

TEST_F(scheduler_test, zero_turn_fuse_never_fires_and_keeps_its_slot) {
    start_fuse(first, 0, 0, PHASE_AFTER);
    for (int i = 0; i < 5; ++i) run_fuses(PHASE_AFTER);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(game.timer_slots[0].phase, PHASE_AFTER);
}

// The restarted fuse can take slot 0 only if that slot is already free when the routine is called.
// The log holds a single entry, so the new fuse waits for a later scan although it has 1 turn.
TEST_F(scheduler_test, slot_is_freed_before_the_fuse_runs) {
    start_fuse(restarts_itself, 1, 1, PHASE_AFTER);
    run_fuses(PHASE_AFTER);
    EXPECT_EQ(game.timer_slots[0].routine, &restarts_itself);
    EXPECT_EQ(game.timer_slots[0].argument, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"restart 1"}));
}

TEST_F(scheduler_test, timer_started_into_a_later_slot_runs_in_the_same_scan) {
    // The starter sits in slot 0 and its daemon goes into slot 1, which the running scan has yet
    // to reach.
    start_daemon(starts_second_daemon, 0, PHASE_AFTER);
    run_daemons(PHASE_AFTER);
    EXPECT_EQ(calls, (std::vector<std::string>{"starter", "second 9"}));
}

TEST_F(scheduler_test, stop_and_lengthen_act_on_the_first_matching_slot) {
    start_fuse(first, 1, 3, PHASE_AFTER);
    start_fuse(first, 2, 3, PHASE_AFTER);
    stop_timer(first);
    EXPECT_EQ(game.timer_slots[0].phase, 0);
    EXPECT_EQ(game.timer_slots[1].argument, 2);
    lengthen_fuse(first, 4);
    // The remaining fuse had 3 turns and no scan has run, so 4 more make 7.
    EXPECT_EQ(game.timer_slots[1].turns_left, 7);

    // A routine that is not running: no slot changes, the free one included.
    auto before = game.timer_slots;
    lengthen_fuse(second, 4);
    stop_timer(second);
    for (int i = 0; i < TIMER_SLOT_COUNT; ++i) {
        EXPECT_EQ(game.timer_slots[i].phase, before[i].phase) << i;
        EXPECT_EQ(game.timer_slots[i].routine, before[i].routine) << i;
        EXPECT_EQ(game.timer_slots[i].argument, before[i].argument) << i;
        EXPECT_EQ(game.timer_slots[i].turns_left, before[i].turns_left) << i;
    }
}

TEST_F(scheduler_test, full_table_drops_the_request_and_tells_a_wizard) {
    // Fills all 20 slots, with arguments 0 to 19. The next request is dropped without a word, and
    // only wizard mode brings up the message.
    for (int i = 0; i < TIMER_SLOT_COUNT; ++i) start_daemon(first, i, PHASE_AFTER);
    start_daemon(second, 99, PHASE_AFTER);
    run_daemons(PHASE_AFTER);
    EXPECT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls.back(), "first 19");
    EXPECT_EQ(message_line(), "");
    game.wizard_mode = true;
    start_fuse(second, 1, 1, PHASE_AFTER);
    EXPECT_EQ(message_line(), "Ran out of fuse slots");
}

TEST_F(scheduler_test, restored_slot_without_routine_is_skipped) {
    // The first slot has one turn left and is freed when it runs out, though there is nothing to
    // call. The second, with -1 turns, stays in place.
    game.timer_slots[0] = timer_slot{PHASE_AFTER, nullptr, 1, 1};
    game.timer_slots[1] = timer_slot{PHASE_AFTER, nullptr, 1, -1};
    run_fuses(PHASE_AFTER);
    run_daemons(PHASE_AFTER);
    EXPECT_EQ(game.timer_slots[0].phase, 0);
    EXPECT_EQ(game.timer_slots[1].phase, PHASE_AFTER);
}

// A turn without a player action runs all four timer steps, in the order a
// played turn runs them.
TEST_F(scheduler_test, pass_turn_runs_daemons_then_fuses_before_and_after) {
    // The timers are started in an order that differs from the expected one, so running them
    // simply by slot would give 1, 2, 3, 4 and fail.
    start_daemon(first, 1, PHASE_AFTER);
    start_fuse(second, 2, 1, PHASE_BEFORE);
    start_daemon(first, 3, PHASE_BEFORE);
    start_fuse(second, 4, 1, PHASE_AFTER);
    pass_turn();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 3", "second 2", "first 1", "second 4"}));
}

}  // namespace
