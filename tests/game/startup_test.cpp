/*
 * Checks how start-up reads a seed, filters the player's name and derives the save path from the
 * home folder. The name lands in the game state, which its test resets first. The paths and HOME
 * are process-wide, so the test that changes them holds a guard that restores them on leaving.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/text.h"
#include "game/startup.h"

namespace {

TEST(startup, seed_text_is_read_as_a_decimal_number) {
    struct seed_case { const char* text; int32_t value; };
    // Reading stops at the first character that is no digit, and text without digits gives 0.
    // 4294967297 is 2 to the 32nd plus 1, so it wraps to 1 in 32 bits.
    for (seed_case c : {seed_case{"42", 42}, seed_case{"   17", 17}, seed_case{"-5", -5}, seed_case{"+9x", 9},
                        seed_case{"abc", 0}, seed_case{"", 0}, seed_case{"-", 0}, seed_case{"4294967297", 1}})
        EXPECT_EQ(parse_seed(c.text), c.value) << c.text;
}

TEST(startup, user_name_keeps_fifty_printable_characters) {
    reset_game_state();
    keep_printable_name(std::string(70, 'n').c_str());
    EXPECT_EQ(std::string(game.player_name), std::string(50, 'n'));
    keep_printable_name("An\tna\x01 B");
    EXPECT_EQ(std::string(game.player_name), "Anna B");
}

// The save path, the home folder and HOME as a test found them, put back when
// it ends: they live outside the game state the fixture resets.
class kept_paths {
public:
    kept_paths() : save_path_(save_file_path), home_folder_(home_folder_path()) {
        // An unset HOME leaves home_ empty, so the destructor removes the variable instead of
        // setting it to an empty text.
        if (const char* home = std::getenv("HOME")) home_ = home;
    }
    ~kept_paths() {
        copy_text(save_file_path, save_path_.c_str(), SAVE_PATH_SIZE);
        set_home_folder(home_folder_.c_str());
        if (home_) {
            setenv("HOME", home_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }
    kept_paths(const kept_paths&) = delete;
    kept_paths& operator=(const kept_paths&) = delete;

private:
    std::string save_path_;
    std::string home_folder_;
    std::optional<std::string> home_;
};

TEST(startup, longest_home_folder_keeps_its_separator_before_the_save_file) {
    kept_paths kept;
    // 259 characters here, 260 with the separator and 271 with the save file's name; neither path
    // may be cut.
    std::string folder = "/" + std::string(258, 'd');
    setenv("HOME", folder.c_str(), 1);
    settle_home_folder();
    EXPECT_EQ(std::string(home_folder_path()), folder + "/");
    EXPECT_EQ(std::string(save_file_path), folder + "/grolt52.sav");
}

}  // namespace
