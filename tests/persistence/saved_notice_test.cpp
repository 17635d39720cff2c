// Where a saved game went: the line after "S", and its path made safe to
// read and to paste into a shell.
#include <gtest/gtest.h>

#include <string>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/text.h"
#include "persistence/save_game.h"
#include "persistence/save_test_support.h"
#include "persistence/saved_notice.h"

namespace {

std::string notice_of(const char* path) {
    std::size_t length = 0;
    const char* text = saved_notice(path, length);
    EXPECT_EQ(length, std::string(text).size());
    return text;
}

class saved_notice_test : public save_fixture {
protected:
    void TearDown() override {
        copy_text(save_file_path, "", SAVE_PATH_SIZE);
        remember_restore_path();
        save_fixture::TearDown();
    }
};

TEST_F(saved_notice_test, names_the_file_and_the_command_that_continues_it) {
    copy_text(save_file_path, "/home/ede/grolt52.sav", SAVE_PATH_SIZE);
    remember_restore_path();
    struct case_row {
        const char* path;
        const char* line;
    };
    for (case_row c : {
             case_row{"/home/ede/grolt52.sav", "Saved to /home/ede/grolt52.sav. Continue with: grolt -r\n"},
             case_row{"games/mine.sav", "Saved to games/mine.sav. Continue with: grolt games/mine.sav\n"},
             case_row{"my game", "Saved to my game. Continue with: grolt 'my game'\n"},
             case_row{"it's;rm -f x", "Saved to it's;rm -f x. Continue with: grolt 'it'\\''s;rm -f x'\n"},
             case_row{"-r", "Saved to -r. Continue with: grolt ./'-r'\n"},
             case_row{"a\x1b[2Jb", "Saved to a?[2Jb. Continue with: grolt 'a?[2Jb'\n"},
         })
        EXPECT_EQ(notice_of(c.path), c.line) << c.path;
}

TEST_F(saved_notice_test, leaving_with_s_prints_the_line_after_the_screen_is_put_away) {
    start_new_game(5);
    remember_restore_path();
    testing::internal::CaptureStdout();
    std::optional<int> status = play("Sy");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "\nSaved to " + target + ". Continue with: grolt -r\n");
}

}  // namespace
