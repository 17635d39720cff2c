/*
 * Tests how the save file's path is built and how paths are shown to a player. Both depend on
 * program-wide settings, so each test keeps the old value in a string of its own and puts it back
 * at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/file_paths.h"
#include "core/text.h"
#include "platform/hosted_mode.h"

namespace {

TEST(file_paths, save_path_is_refused_rather_than_cut_when_too_long) {
    // The path lives outside the game state; the next test gets it back.
    std::string kept = save_file_path;
    set_save_file_path("/home/ede/");
    EXPECT_STREQ(save_file_path, "/home/ede/grolt52.sav");
    // The file name has 11 characters, so this folder gives SAVE_PATH_SIZE - 1 characters and the
    // closing zero takes the last place. One more letter, as in the next case, leaves no room and
    // the path becomes empty.
    set_save_file_path(std::string(SAVE_PATH_SIZE - 12, 'd').c_str());
    EXPECT_EQ(std::string(save_file_path), std::string(SAVE_PATH_SIZE - 12, 'd') + "grolt52.sav");
    set_save_file_path(std::string(SAVE_PATH_SIZE - 11, 'd').c_str());
    EXPECT_STREQ(save_file_path, "");
    copy_text(save_file_path, kept.c_str(), SAVE_PATH_SIZE);
}

TEST(file_paths, a_hosted_game_shows_paths_without_the_hosts_folders) {
    const std::string home_before = home_folder_path();
    const std::string home = "/DATA/players/" + std::string(150, 'n') + "/";
    set_home_folder(home.c_str());
    struct shown_case {
        std::string path;
        std::string hosted;
    };
    // Paths under the home folder are shortened to "~", relative ones count as lying in it, and
    // others keep only their file name.
    for (const shown_case& c : {
             shown_case{home + "grolt52.sav", "~/grolt52.sav"},
             shown_case{home + "records/x.txt", "~/records/x.txt"},
             shown_case{home.substr(0, home.size() - 1), "~"},
             shown_case{"mine.sav", "~/mine.sav"},
             shown_case{"/DATA/shared/grolt52.scr", "grolt52.scr"},
             // A folder whose name only begins as the player's is another's.
             shown_case{home.substr(0, home.size() - 1) + "x/a.sav", "a.sav"},
         }) {
        SCOPED_TRACE(c.path);
        set_hosted_mode(true);
        EXPECT_EQ(shown_path(c.path.c_str()), c.hosted);
        set_hosted_mode(false);
        EXPECT_EQ(shown_path(c.path.c_str()), c.path);
    }
    set_home_folder(home_before.c_str());
}

}  // namespace
