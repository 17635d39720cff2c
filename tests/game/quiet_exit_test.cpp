#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "display/screen.h"
#include "game/startup.h"
#include "support/game_fixture.h"

namespace {

class quiet_exit_test : public game_fixture {};

// The interrupt handler of an ending screen: it leaves the screen with the
// cursor in the bottom left corner, curses closed and one line end printed.
TEST_F(quiet_exit_test, leaves_curses_with_the_cursor_bottom_left_and_status_zero) {
    put_text(5, 10, "ending");
    move_cursor(5, 16);
    testing::internal::CaptureStdout();
    int status = -1;
    try {
        quiet_exit(SIGINT);
    } catch (const process_ending& ending) {
        status = ending.status;
    }
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "\n");
    EXPECT_FALSE(curses_active());
    EXPECT_EQ(cursor_row(), screen_lines() - 1);
    EXPECT_EQ(cursor_col(), 0);
}

}  // namespace
