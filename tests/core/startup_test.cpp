/*
 * Tests what the program settles before a game begins: the seed, the player's name, the home
 * folder and the save file's path. The inputs are mostly odd or overlong ones. The last test
 * changes HOME for the whole process and has to put it back, or unset it if it was not set before.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/game_state.h"
#include "core/startup.h"

namespace {

TEST(startup, seed_text_is_read_as_a_decimal_number) {
    struct seed_case { const char* text; int32_t value; };
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit. 4294967297 is 2^32 + 1, of which 32 bits keep 1.
    for (seed_case c : {seed_case{"42", 42}, seed_case{"   17", 17}, seed_case{"-5", -5}, seed_case{"+9x", 9},
                        seed_case{"abc", 0}, seed_case{"", 0}, seed_case{"-", 0}, seed_case{"4294967297", 1}})
        EXPECT_EQ(parse_seed(c.text), c.value) << c.text;
}

TEST(startup, user_name_keeps_fifty_printable_characters) {
    reset_game_state();
    keep_printable_name(std::string(70, 'n').c_str());
    EXPECT_EQ(std::string(game.player_name), std::string(50, 'n'));
    // The tab and the control character are dropped, while the blank is printable and stays.
    keep_printable_name("An\tna\x01 B");
    EXPECT_EQ(std::string(game.player_name), "Anna B");
}

TEST(startup, save_path_is_refused_rather_than_cut_when_too_long) {
    set_save_file_path("/home/ede/");
    EXPECT_STREQ(save_file_path, "/home/ede/grolt52.sav");
    set_save_file_path(std::string(SAVE_PATH_SIZE, 'd').c_str());
    EXPECT_STREQ(save_file_path, "");
}

TEST(startup, longest_home_folder_keeps_its_separator_before_the_save_file) {
    const char* old_home = std::getenv("HOME");
    // Copied into a string because setenv may overwrite the text getenv points to.
    std::string saved = old_home != nullptr ? old_home : "";
    std::string folder = "/" + std::string(258, 'd');
    setenv("HOME", folder.c_str(), 1);
    settle_home_folder();
    EXPECT_EQ(std::string(home_folder_path()), folder + "/");
    EXPECT_EQ(std::string(save_file_path), folder + "/grolt52.sav");
    if (old_home != nullptr)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    set_home_folder("");
}

}  // namespace
