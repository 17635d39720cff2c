/*
 * Plays the game in a terminal and checks what its end leaves on the screen and in the session's
 * folder. prepare_score_file writes a known list before the game starts, and quit_a_game plays up
 * to the prompt for Return. The tests that prepared a list then look for PREPARED_LIST on the
 * screen. The folder is the state shared between test and game, so the list has to be written
 * before the session is started.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/game_state.h"
#include "e2e/terminal_session.h"
#include "persistence/score_entries.h"
#include "persistence/score_file.h"

namespace {

// A list left by earlier games in the session's working folder.
void prepare_score_file(const terminal_session& session) {
    score_table table{};
    fill_with_junk(table);
    // The three results match the lines of PREPARED_LIST; a change to one needs the same change in
    // the other.
    table[0] = entry_of(2500, "Winnie", 2, 0, 27);
    table[1] = entry_of(300, "Orla", 0, 'O', 6);
    table[2] = entry_of(40, "Quentin", 1, 0, 2);
    int fd = open((session.folder() / "grolt52.scr").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(write_score_table(fd, table));
    close(fd);
}

// Written as the terminal shows it, with blanks up to every eighth column: "1" and seven blanks,
// then "2500" and four.
constexpr const char* PREPARED_LIST =
    "Top Ten Groltists:\n"
    "Rank    Score   Name\n"
    "1       2500    Winnie: A total winner on level 27.\n"
    "2       300     Orla: killed on level 6 by an orc.\n"
    "3       40      Quentin: quit on level 2.\n";

// Plays a game that picks up no gold and quits; returns the session, still
// showing what the game printed last.
void quit_a_game(terminal_session& session, const std::string& name) {
    // No SEED: a game from a chosen dungeon never enters the list.
    session.start({"-n", name, "x"});
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type("Q");
    ASSERT_TRUE(session.wait_for_text("Really quit?")) << session.screen();
    session.type("y");
    // Waits for the farewell and for the prompt, so that a caller that reads the screen next finds
    // both.
    ASSERT_TRUE(session.wait_for_text("You quit with 0 gold pieces")) << session.screen();
    ASSERT_TRUE(session.wait_for_text("[Press return to continue]")) << session.screen();
}

TEST(scores_e2e, a_quit_shows_the_farewell_and_the_list_with_the_earlier_results) {
    // The second size is the smallest the game accepts, 70 columns by 22 lines, as the refusals in
    // the startup tests state.
    for (auto [cols, lines] : {std::pair{80, 24}, std::pair{70, 22}}) {
        terminal_session session(cols, lines);
        prepare_score_file(session);
        quit_a_game(session, "Tamsin");
        std::string screen = session.screen();
        // The farewell sits on the second-to-last line, the prompt below it.
        std::string farewell_line = "You quit with 0 gold pieces";
        // The newline joins the two texts, so the prompt has to start right below the farewell,
        // with nothing after the farewell on its line.
        EXPECT_NE(screen.find(farewell_line + "\n[Press return to continue]"), std::string::npos) << screen;
        session.press("Enter");
        std::optional<int> status = session.wait_for_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0);
        // A result of 0 gold is never entered.
        screen = session.screen();
        EXPECT_NE(screen.find(PREPARED_LIST), std::string::npos) << screen;
        // The colon ties the search to an entry of the list, where it follows the name.
        EXPECT_EQ(screen.find("Tamsin:"), std::string::npos) << screen;
    }
}

TEST(scores_e2e, s_lists_the_scores_without_asking_anything) {
    terminal_session session;
    prepare_score_file(session);
    session.start({"-s"});
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    std::string screen = session.screen();
    EXPECT_NE(screen.find(PREPARED_LIST), std::string::npos) << screen;
    EXPECT_EQ(screen.find("[Press return"), std::string::npos) << "the listing alone asks nothing";
    // Listing only reads, so no lock file may be left in the folder.
    EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.lck"));
}

TEST(scores_e2e, a_game_that_enters_no_result_leaves_no_score_file) {
    terminal_session session;
    quit_a_game(session, "Tamsin");
    // No list was prepared, so a file here could only come from this game. It is looked for while
    // the game waits at the prompt and again after its exit, which tells a file made early from
    // one made at the end.
    EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.scr")) << "made at the game's start";
    session.press("Enter");
    ASSERT_EQ(session.wait_for_exit(), std::optional<int>(0));
    EXPECT_NE(session.screen().find("Not entered in the list: no gold."), std::string::npos) << session.screen();
    EXPECT_FALSE(std::filesystem::exists(session.folder() / "grolt52.scr"));
}

}  // namespace
