// Where a saved game went: the line after "S", and its path made safe to
// read and to paste into a shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/text.h"
#include "persistence/save_game.h"
#include "persistence/save_test_support.h"
#include "persistence/saved_notice.h"
#include "persistence/working_folder.h"

namespace {

// Each call also checks the length handed back through the reference: it must equal the text's
// size without its closing null byte, so the cases below cover both results.
std::string notice_of(const char* path) {
    std::size_t length = 0;
    const char* text = saved_notice(path, length);
    EXPECT_EQ(length, std::string(text).size());
    return text;
}

class saved_notice_test : public save_fixture {
protected:
    // save_file_path and the remembered restore path belong to the program, not to a test, so a
    // path set here would reach the next test. The order is the one the tests use: first the path,
    // then remember_restore_path(), and the base fixture's own cleaning last.
    void TearDown() override {
        copy_text(save_file_path, "", SAVE_PATH_SIZE);
        remember_restore_path();
        save_fixture::TearDown();
    }
};

TEST_F(saved_notice_test, names_the_file_and_the_command_that_continues_it) {
    working_folder here;
    // Read only once the working folder exists, because relative names are expected to be
    // completed with the folder that is current when saved_notice() runs.
    const std::string cwd = std::filesystem::current_path().string();
    copy_text(save_file_path, "/home/ede/grolt52.sav", SAVE_PATH_SIZE);
    remember_restore_path();
    struct case_row {
        std::string path;
        std::string line;
    };
    // A path that comes down to the remembered /home/ede/grolt52.sav ends in "grolt -r"; the
    // others end in their full path. "/home/./ede/games/../grolt52.sav" loses "." and "games/.."
    // and so matches. In "it's;rm -f x" the inner quote becomes '\'' within a quoted word, so a
    // shell sees one name and no second command. The file called "-r" is given with its folder, so
    // it can't be read as the option. An escape byte is shown as "?".
    for (const case_row& c : {
             case_row{"/home/ede/grolt52.sav", "Saved to /home/ede/grolt52.sav. Continue with: grolt -r\n"},
             // A name typed with "~" gets the home folder's "/" and its own.
             case_row{"/home/ede//grolt52.sav", "Saved to /home/ede/grolt52.sav. Continue with: grolt -r\n"},
             case_row{"/home/./ede/games/../grolt52.sav", "Saved to /home/ede/grolt52.sav. Continue with: grolt -r\n"},
             case_row{"/../home/ede/grolt52.sav", "Saved to /home/ede/grolt52.sav. Continue with: grolt -r\n"},
             case_row{"games/mine.sav",
                      "Saved to " + cwd + "/games/mine.sav. Continue with: grolt " + cwd + "/games/mine.sav\n"},
             case_row{"./games//mine.sav",
                      "Saved to " + cwd + "/games/mine.sav. Continue with: grolt " + cwd + "/games/mine.sav\n"},
             case_row{"my game", "Saved to " + cwd + "/my game. Continue with: grolt '" + cwd + "/my game'\n"},
             case_row{"it's;rm -f x",
                      "Saved to " + cwd + "/it's;rm -f x. Continue with: grolt '" + cwd + "/it'\\''s;rm -f x'\n"},
             case_row{"-r", "Saved to " + cwd + "/-r. Continue with: grolt " + cwd + "/-r\n"},
             case_row{"a\x1b[2Jb", "Saved to " + cwd + "/a?[2Jb. Continue with: grolt '" + cwd + "/a?[2Jb'\n"},
         })
        EXPECT_EQ(notice_of(c.path.c_str()), c.line) << c.path;
}

TEST_F(saved_notice_test, a_link_keeps_its_dotdot_and_the_very_file_of_minus_r_is_found_through_links) {
    working_folder here;
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::create_directories("real/deep");
    // "shortcut" leads to real/deep, so "shortcut/.." is the folder "real" and not the one holding
    // the link. Dropping the pair as text would turn shortcut/../grolt52.sav into grolt52.sav in
    // the wrong folder.
    std::filesystem::create_directory_symlink("real/deep", "shortcut");
    std::ofstream("real/grolt52.sav") << "saved";
    // "-r" restores the file through the link; the save went to its real
    // folder.
    copy_text(save_file_path, (cwd + "/shortcut/../grolt52.sav").c_str(), SAVE_PATH_SIZE);
    remember_restore_path();
    // The two names differ even when tidied as text, yet both lead to real/grolt52.sav, so the
    // short command is still right.
    EXPECT_EQ(notice_of("real/grolt52.sav"), "Saved to " + cwd + "/real/grolt52.sav. Continue with: grolt -r\n");
    // The link's ".." leads to its target's parent, so it stays.
    EXPECT_EQ(notice_of("shortcut/../other.sav"),
              "Saved to " + cwd + "/shortcut/../other.sav. Continue with: grolt " + cwd + "/shortcut/../other.sav\n");
}

TEST_F(saved_notice_test, a_relative_default_save_file_is_no_minus_r_from_elsewhere) {
    working_folder here;
    const std::string cwd = std::filesystem::current_path().string();
    std::ofstream("grolt52.sav") << "saved";
    // A relative restore path means another file once the player changes folder. Although this
    // save is the very file "-r" would find from here, the line must give the full path, which
    // works from anywhere.
    copy_text(save_file_path, "grolt52.sav", SAVE_PATH_SIZE);
    remember_restore_path();
    EXPECT_EQ(notice_of("grolt52.sav"), "Saved to " + cwd + "/grolt52.sav. Continue with: grolt " + cwd + "/grolt52.sav\n");
}

TEST_F(saved_notice_test, leaving_with_s_prints_the_line_after_the_screen_is_put_away) {
    start_new_game(5);
    remember_restore_path();
    testing::internal::CaptureStdout();
    // "S" asks for the save and "y" accepts the file offered. An empty optional would not equal 0,
    // so the check below also proves that the game ended.
    std::optional<int> status = play("Sy");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // The line break in front belongs to leaving the screen; the notice has to come after it to
    // stay readable in the shell.
    EXPECT_EQ(printed, "\nSaved to " + target + ". Continue with: grolt -r\n");
}

TEST_F(saved_notice_test, a_name_typed_with_the_home_folder_continues_with_minus_r) {
    // The home folder is given with a closing "/", so "~/grolt52.sav" grows a double slash that
    // must be tidied away before the name can match the restore path.
    set_home_folder((folder.path().string() + "/").c_str());
    start_new_game(5);
    remember_restore_path();
    testing::internal::CaptureStdout();
    std::optional<int> status = play("Sn~/grolt52.sav\n");
    std::string printed = testing::internal::GetCapturedStdout();
    // The fixture's TearDown() does not reset the home folder. It is cleared before the checks, so
    // a failing one can't leave it set.
    set_home_folder("");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "\nSaved to " + target + ". Continue with: grolt -r\n");
}

}  // namespace
