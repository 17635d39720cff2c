/*
 * Starts the game in terminals of its own and checks what a player meets first: the greeting, the
 * first level, the refusal of a small window, quitting, a redraw and a lone Escape. Each test
 * waits for a known text before it sends a key, so that the key reaches a game ready for it. Every
 * start passes a SEED, so the dungeon does not differ from one run to the next.
 */
#include <gtest/gtest.h>

#include "e2e/terminal_session.h"

namespace {

TEST(startup_e2e, greets_then_shows_the_first_level) {
    terminal_session session;
    session.start({"-u", "Tamsin", "x"}, {{"SEED", "7"}});
    EXPECT_TRUE(session.wait_for_text("Hello Tamsin, just a moment while I dig the dungeon..."));
    EXPECT_TRUE(session.wait_for_text("Level: 1  Gold: 0", 10000)) << session.screen();
}

// "-s" alone prints the score list and ends; the extra word is what turns the same option into a
// new game.
TEST(startup_e2e, a_score_request_with_a_second_word_starts_a_new_game) {
    terminal_session session;
    session.start({"-s", "x"}, {{"SEED", "7"}});
    EXPECT_TRUE(session.wait_for_text("Hello tester, just a moment while I dig the dungeon...")) << session.screen();
    EXPECT_TRUE(session.wait_for_text("Level: 1  Gold: 0", 10000)) << session.screen();
}

TEST(startup_e2e, too_small_terminals_are_refused_with_status_one) {
    struct small_case { int cols, lines; const char* first; const char* second; };
    // Each case breaks one limit and keeps the other: 60 columns are below 70 while 24 lines
    // suffice, and 20 lines are below 22 while 80 columns suffice. So each message is tested by
    // itself.
    for (small_case c : {small_case{60, 24, "Sorry, but your terminal window has too few columns.",
                                    "Your terminal has 60 columns, needs 70."},
                         small_case{80, 20, "Sorry, but your terminal window has too few lines.",
                                    "Your terminal has 20 lines, needs 22."}}) {
        terminal_session session(c.cols, c.lines);
        session.start({}, {{"SEED", "1"}});
        std::optional<int> status = session.wait_for_exit(10000);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 1);
        std::string screen = session.screen();
        EXPECT_NE(screen.find(c.first), std::string::npos) << screen;
        EXPECT_NE(screen.find(c.second), std::string::npos) << screen;
    }
}

TEST(startup_e2e, quit_and_yes_ends_with_status_zero) {
    terminal_session session;
    session.start({}, {{"SEED", "3"}});
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type("Q");
    EXPECT_TRUE(session.wait_for_text("Really quit?"));
    session.type("y");
    // The score list waits for Return before it is shown.
    EXPECT_TRUE(session.wait_for_text("[Press return to continue]")) << session.screen();
    session.press("Enter");
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

TEST(startup_e2e, same_seed_shows_the_same_first_screen) {
    // Each screen comes from a session and a process of its own, so only the seed and the
    // arguments are common to both.
    std::string screens[2];
    for (std::string& screen : screens) {
        terminal_session session;
        session.start({"-n", "Ede", "x"}, {{"SEED", "20261222"}});
        ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
        screen = session.screen();
    }
    EXPECT_EQ(screens[0], screens[1]);
}

TEST(startup_e2e, redraw_paints_a_blanked_screen_again) {
    terminal_session session;
    session.start({"-u", "Ede", "x"}, {{"SEED", "5"}});
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    std::string before = session.screen();
    session.reset_terminal();
    // Here the wait has to fail. If the old text were still on the screen, the wait after C-l
    // would succeed without any redraw. The limit is short because the test spends all of it when
    // things go well.
    ASSERT_FALSE(session.wait_for_text("Level: 1", 300)) << "the reset did not blank the screen";
    session.press("C-l");
    EXPECT_TRUE(session.wait_for_text("Level: 1"));
    // Compares the whole screen, since the status line alone could return without the map.
    EXPECT_EQ(session.screen(), before);
}

TEST(startup_e2e, a_lone_escape_answers_at_once) {
    terminal_session session;
    session.start({}, {{"SEED", "5"}});
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type("Q");
    ASSERT_TRUE(session.wait_for_text("Really quit?"));
    session.press("Escape");
    // No further key comes: the reader must not hold the Escape waiting for one.
    bool cleared = session.wait_for_screen(
        [](const std::string& screen) { return screen.find("Really quit?") == std::string::npos; });
    EXPECT_TRUE(cleared) << session.screen();
    // Escape must only take back the question: the game is still running afterwards and has not
    // quit.
    EXPECT_FALSE(session.wait_for_exit(200).has_value());
}

}  // namespace
