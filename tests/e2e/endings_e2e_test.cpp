// What a player is told as a game ends in a real terminal: where a saved
// game went, and the record a quit leaves beside a shared score list.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/terminal_session.h"

namespace {

// Rows are joined with nothing between them, so a sentence the terminal wrapped at its right edge
// can be found as one string. The joint also closes up rows that were never one sentence, which a
// searched text has to allow for.
std::string one_line(std::string screen) {
    std::string joined;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) joined += line;
    return joined;
}

TEST(endings_e2e, leaving_with_s_says_where_the_game_went) {
    terminal_session session;
    session.start({"-n", "Ede", "x"}, {{"SEED", "5"}});
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type("Sy");
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    std::string save = (session.folder() / "grolt52.sav").string();
    // The session's folder makes the path long enough to wrap, so the joined screen is searched
    // and the plain one printed on failure.
    EXPECT_NE(one_line(session.screen()).find("Saved to " + save + ". Continue with: grolt -r"), std::string::npos)
        << session.screen();
}

TEST(endings_e2e, an_emergency_save_says_the_same_on_the_standard_error) {
    terminal_session session;
    session.start({"-n", "Ede", "x"}, {{"SEED", "5"}}, "2> errors");
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.send_signal(SIGTERM);
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    std::ifstream in(session.folder() / "errors");
    std::stringstream said;
    said << in.rdbuf();
    std::string save = (session.folder() / "grolt52.sav").string();
    // In a file nothing wraps, so the message is compared whole: one line, its newline and no
    // other output.
    EXPECT_EQ(said.str(), "Saved to " + save + ". Continue with: grolt -r\n");
    EXPECT_TRUE(std::filesystem::exists(save));
}

TEST(endings_e2e, a_quit_leaves_a_record_named_under_a_shared_list_that_says_why_it_is_empty) {
    terminal_session session(70, 22);
    std::filesystem::create_directory(session.folder() / "shared");
    // The quit comes before any move, so no gold has been picked up, which the reason expected
    // below relies on.
    session.start({"-n", "Ede", "x"}, {{"GROLT_SCORE_DIR", (session.folder() / "shared").string()}});
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type("Qy");
    ASSERT_TRUE(session.wait_for_text("[Press return to continue]")) << session.screen();
    session.press("Enter");
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    std::string screen = one_line(session.screen());
    // "Name" ends the heading row and "Not entered" begins the next one; one_line puts them
    // together as "NameNot". The match also shows that no entry stands between the two.
    EXPECT_NE(screen.find("Rank    Score   NameNot entered in the list: no gold."), std::string::npos) << screen;
    // A game that enters no result makes no score file, there or here.
    EXPECT_FALSE(std::filesystem::exists(session.folder() / "shared" / "grolt52.scr"));
    EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.scr"));
    std::filesystem::path records = session.folder() / ".local" / "state" / "grolt";
    ASSERT_TRUE(std::filesystem::is_directory(records));
    // The record's file name is not known beforehand, so it is taken from the folder and then
    // looked for on the screen. The folder is asserted first because directory_iterator throws on
    // a missing one.
    std::filesystem::path record = std::filesystem::directory_iterator(records)->path();
    EXPECT_NE(screen.find("The record of this game is in " + record.string()), std::string::npos) << screen;
    std::ifstream in(record);
    std::stringstream text;
    text << in.rdbuf();
    // rfind from position 0 can match only at the start, so a result of 0 means the record begins
    // with this text.
    EXPECT_EQ(text.str().rfind("Grolt: the record of a game\n\nName: Ede\n", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("\nEnded: quit\n"), std::string::npos) << text.str();
}

}  // namespace
