/*
 * Checks fatal_exit in both of its settings: without curses the message goes to standard output,
 * and with curses running it goes on the screen. Both end with status zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/process_exit.h"
#include "display/screen.h"
#include "support/game_fixture.h"

namespace {

TEST(process_exit, fatal_exit_before_curses_prints_its_message_and_ends_with_status_zero) {
    catch_process_endings(true);
    testing::internal::CaptureStdout();
    // Starts at a value no ending should give, so a call that returned normally cannot pass for
    // status zero.
    int status = -1;
    try {
        fatal_exit("ran out of memory\n");
    } catch (const process_ending& ending) {
        status = ending.status;
    }
    std::string printed = testing::internal::GetCapturedStdout();
    catch_process_endings(false);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "ran out of memory\n");
}

class fatal_exit_test : public game_fixture {};

// With curses running the message goes on a cleared screen, two lines above
// the bottom, and nothing reaches the standard output.
TEST_F(fatal_exit_test, shows_its_message_on_a_cleared_screen_and_ends_curses) {
    // Old screen contents, so that the search of row 3 below can prove the screen was cleared.
    put_text(3, 4, "the map");
    testing::internal::CaptureStdout();
    std::optional<int> status = run_with_keys("", [] { fatal_exit("ran out of memory"); });
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(curses_active());
    EXPECT_EQ(row(3).find("the map"), std::string::npos);
    EXPECT_EQ(row(screen_lines() - 2).rfind("ran out of memory", 0), 0u) << row(screen_lines() - 2);
}

}  // namespace
