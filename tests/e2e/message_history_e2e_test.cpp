// The "M" history in a real terminal: the cursor and page keys of the
// terminal move it both ways, its bottom line tells where it is, and Escape
// gives the game back as it was.
#include <gtest/gtest.h>

#include "e2e/terminal_session.h"

namespace {

TEST(message_history_e2e, the_terminals_keys_move_through_the_history_and_escape_leaves) {
    for (auto [cols, lines] : {std::pair{80, 24}, std::pair{70, 22}}) {
        SCOPED_TRACE(cols);
        terminal_session session(cols, lines);
        session.start({"-n", "Ede", "x"}, {{"SEED", "77"}});
        ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
        // Thirty messages, each unlike the one before: none is counted twice.
        std::string keys;
        for (int i = 0; i < 15; ++i) keys += "vX";
        session.type(keys);
        ASSERT_TRUE(session.wait_for_text("Illegal command 'X'")) << session.screen();
        std::string game_screen = session.settled_screen();
        const int page = lines - 1;
        auto where = [&](int first) {
            return "messages " + std::to_string(first) + "-" + std::to_string(first + page - 1) + " of 30 (";
        };
        session.type("M");
        EXPECT_TRUE(session.wait_for_text(where(31 - page))) << session.screen();
        for (auto [key, first] : {std::pair{"PPage", 1}, std::pair{"Down", 2}, std::pair{"Up", 1},
                                  std::pair{"End", 31 - page}, std::pair{"Home", 1}, std::pair{"NPage", 31 - page}}) {
            session.press(key);
            EXPECT_TRUE(session.wait_for_text(where(first))) << key << "\n" << session.screen();
        }
        session.press("Escape");
        EXPECT_TRUE(session.wait_for_text("Level: 1")) << session.screen();
        EXPECT_EQ(session.settled_screen(), game_screen);
        session.type("Q");
        ASSERT_TRUE(session.wait_for_text("Really quit?")) << session.screen();
    }
}

}  // namespace
