// The score list's folder: GROLT_SCORE_DIR shared by several games, a folder
// that is missing, a listing that finds no file, and the line that says why
// a game is not in an empty list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/game_state.h"
#include "display/screen.h"
#include "persistence/console_input.h"
#include "persistence/score_file.h"
#include "persistence/score_folder.h"
#include "persistence/score_list.h"
#include "persistence/working_folder.h"
#include "support/game_fixture.h"

namespace {

constexpr const char* HEADING = "Top Ten Groltists:\nRank\tScore\tName\n";

class score_folder_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        setenv("LOGNAME", "tester", 1);
        std::strcpy(game.player_name, "Ede");
    }
    // The tests set GROLT_SCORE_DIR and go straight to open_score_file(), which takes the folder
    // over. The file is closed first here, and the folder is settled only after the variable is
    // gone, so the next test starts in its own folder.
    void TearDown() override {
        close_score_file();
        unsetenv("GROLT_SCORE_DIR");
        settle_score_folder();
        game_fixture::TearDown();
    }

    // An ending's score routine, answering its prompt; what it printed.
    std::string end_with(int32_t amount, int ending) {
        open_score_file();
        return score_with_file_open(amount, ending);
    }
    // Kept apart from end_with() so that a test can look at the folder, or change it, between
    // opening the score file and reaching the ending.
    std::string score_with_file_open(int32_t amount, int ending) {
        testing::internal::CaptureStdout();
        run_with_keys("\n", [&] { score(amount, ending, 0); });
        return testing::internal::GetCapturedStdout();
    }

    working_folder folder;
};

TEST_F(score_folder_test, two_games_ending_into_one_folder_share_its_list) {
    std::filesystem::create_directory("shared");
    setenv("GROLT_SCORE_DIR", "shared/", 1);
    pid_t children[2];
    for (int g = 0; g < 2; ++g) {
        // Each child is a copy of this process with its own game state, so nothing but the files
        // in the shared folder can join the two results.
        children[g] = fork();
        ASSERT_GE(children[g], 0);
        if (children[g] == 0) {
            // Each game ends on its own console, as it would from a shell.
            end_curses();
            console_input answer("\n");
            // The children's lists would otherwise mix with the output of the test run. Exit
            // status 2 tells this failure from a result.
            if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(2);
            std::snprintf(game.player_name, sizeof game.player_name, "player %d", g);
            open_score_file();
            score(100 + 50 * g, ENDING_QUIT, 0);
            // _exit() does not flush the streams, hence this call. It also runs no destructors, so
            // a child can't clear away the working folder that the parent still needs.
            std::fflush(stdout);
            _exit(0);
        }
    }
    // Both children must be done before the list is read, or a result could still be on its way.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_FALSE(std::filesystem::exists("grolt52.scr"));
    EXPECT_FALSE(std::filesystem::exists("shared/grolt52.lck"));
    std::string listed = end_with(0, ENDING_LIST_ONLY);
    // Player 1 has 100 + 50 * 1 = 150 points and leads, whichever child ended first.
    EXPECT_EQ(listed, std::string(HEADING) + "1\t150\tplayer 1: quit on level 1.\n2\t100\tplayer 0: quit on level 1.\n");
    // The slash at the end of "shared/" is not doubled in the path.
    EXPECT_EQ(std::string(score_file_path()), "shared/grolt52.scr");
    EXPECT_EQ(std::string(lock_file_path()), "shared/grolt52.lck");
}

TEST_F(score_folder_test, a_listing_without_a_score_file_shows_the_empty_list_and_creates_nothing) {
    for (const char* where : {"", "nowhere"}) {
        setenv("GROLT_SCORE_DIR", where, 1);
        // For a listing, a missing folder just means an empty list; the same folder at an ending
        // is reported, as the next test shows.
        open_score_file(false);
        testing::internal::CaptureStdout();
        score(0, ENDING_LIST_ONLY, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), HEADING) << where;
        EXPECT_FALSE(std::filesystem::exists("grolt52.scr"));
        EXPECT_FALSE(std::filesystem::exists("nowhere"));
    }
}

TEST_F(score_folder_test, a_missing_folder_is_reported_at_the_ending_after_the_prompt) {
    setenv("GROLT_SCORE_DIR", "missing", 1);
    std::string printed = end_with(300, ENDING_QUIT);
    // The line break in front comes from leaving the screen, so the message stands after the
    // prompt, where the shell keeps it visible.
    EXPECT_EQ(printed, "\nThe score file missing/grolt52.scr could not be opened: No such file or directory.\n");
    EXPECT_FALSE(curses_active());
    EXPECT_FALSE(std::filesystem::exists("missing"));
}

TEST_F(score_folder_test, an_empty_list_says_why_the_game_is_not_in_it) {
    struct case_row {
        bool wizard;
        bool chosen;
        bool disabled;
        int32_t gold;
        const char* line;
    };
    // The first three rows have gold but a disabled score, and the two flags choose the words.
    // When neither flag is set, the line names both possible reasons. The fourth row may be
    // entered but has no gold. The last row is the counterpart: nothing is in the way, so the
    // entry itself appears.
    for (case_row c : {case_row{true, false, true, 90, "Not entered in the list: a wizard's game.\n"},
                       case_row{false, true, true, 90, "Not entered in the list: a game from a given dungeon number.\n"},
                       case_row{false, false, true, 90,
                                "Not entered in the list: a wizard's game or one from a given dungeon number.\n"},
                       case_row{false, false, false, 0, "Not entered in the list: no gold.\n"},
                       case_row{false, false, false, 90, "1\t90\tEde: quit on level 1.\n"}}) {
        // The reason is printed under an empty list, so the entry of an earlier row must not be
        // there.
        std::filesystem::remove("grolt52.scr");
        // An ending leaves curses, so the terminal is closed and opened again for the next row's
        // prompt.
        terminal.close();
        terminal.open();
        game.wizard_mode = c.wizard;
        game.dungeon_chosen = c.chosen;
        game.score_disabled = c.disabled;
        EXPECT_EQ(end_with(c.gold, ENDING_QUIT), std::string("\n") + HEADING + c.line) << c.line;
        game.wizard_mode = false;
    }
}

TEST_F(score_folder_test, the_score_file_is_made_only_when_a_result_is_entered) {
    // Not at start-up, nor at an ending that enters nothing.
    struct case_row {
        bool disabled;
        int32_t gold;
        int ending;
        bool made;
    };
    // Just the last row has gold, an enabled score and a real ending, and just that row may make
    // the file. The first fails for want of gold, the second because the score is disabled, the
    // third because it is a listing.
    for (case_row c : {case_row{false, 0, ENDING_QUIT, false}, case_row{true, 90, ENDING_KILLED, false},
                       case_row{false, 0, ENDING_LIST_ONLY, false}, case_row{false, 90, ENDING_QUIT, true}}) {
        SCOPED_TRACE(c.gold);
        std::filesystem::remove("grolt52.scr");
        game.score_disabled = c.disabled;
        open_score_file();
        // Checked between opening and ending, to tell a file made by open_score_file() from one
        // made by entering the result.
        EXPECT_FALSE(std::filesystem::exists("grolt52.scr"));
        std::string printed = score_with_file_open(c.gold, c.ending);
        EXPECT_EQ(std::filesystem::exists("grolt52.scr"), c.made);
        // An absent file is an ordinary state here and must not be reported like the missing
        // folder above.
        EXPECT_EQ(printed.find("could not"), std::string::npos) << printed;
        if (c.made) {
            EXPECT_NE(printed.find("1\t90\tEde: quit on level 1.\n"), std::string::npos) << printed;
        }
        terminal.close();
        terminal.open();
    }
}

TEST_F(score_folder_test, a_list_made_by_another_game_meanwhile_is_shown_and_kept) {
    end_with(120, ENDING_QUIT);
    ASSERT_TRUE(std::filesystem::exists("grolt52.scr"));
    terminal.close();
    terminal.open();
    // This game started before that file was made, and enters nothing.
    std::filesystem::rename("grolt52.scr", "kept.scr");
    // Opened while the file is moved away, so this game finds none. Moving it back afterwards
    // plays the part of another game that made its list in the meantime.
    open_score_file();
    std::filesystem::rename("kept.scr", "grolt52.scr");
    // With no gold there is nothing to write, yet the ending has to look for the file again.
    // Trusting what was found at opening would show an empty list in place of the 120 points.
    std::string printed = score_with_file_open(0, ENDING_QUIT);
    EXPECT_NE(printed.find("1\t120\tEde: quit on level 1.\n"), std::string::npos) << printed;
}

}  // namespace
