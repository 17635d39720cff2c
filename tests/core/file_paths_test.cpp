#include <gtest/gtest.h>

#include <string>

#include "core/file_paths.h"
#include "core/text.h"

namespace {

TEST(file_paths, save_path_is_refused_rather_than_cut_when_too_long) {
    // The path lives outside the game state; the next test gets it back.
    std::string kept = save_file_path;
    set_save_file_path("/home/ede/");
    EXPECT_STREQ(save_file_path, "/home/ede/grolt52.sav");
    set_save_file_path(std::string(SAVE_PATH_SIZE - 12, 'd').c_str());
    EXPECT_EQ(std::string(save_file_path), std::string(SAVE_PATH_SIZE - 12, 'd') + "grolt52.sav");
    set_save_file_path(std::string(SAVE_PATH_SIZE - 11, 'd').c_str());
    EXPECT_STREQ(save_file_path, "");
    copy_text(save_file_path, kept.c_str(), SAVE_PATH_SIZE);
}

}  // namespace
