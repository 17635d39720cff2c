// "--score-list" as the command line asks for it: its exit statuses and what
// it writes on each stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/process_exit.h"
#include "game/score_list_command.h"
#include "persistence/score_entries.h"
#include "persistence/score_file.h"
#include "persistence/score_folder.h"
#include "persistence/score_list.h"
#include "persistence/working_folder.h"

namespace {

// The status stays empty when the call returns instead of ending the process, which tells a
// command line left to start-up from one answered with status 0.
struct answer {
    std::optional<int> status;
    std::string printed;
    std::string complained;
};

// Takes the words by value so that argv can point into them as writable text; they outlive the
// call made below.
answer answer_to(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // This must come before the call: an exit then arrives as a process_ending carrying its
    // status, where a real one would end the test program.
    catch_process_endings(true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    answer result;
    try {
        answer_score_list_request(static_cast<int>(words.size()), argv.data());
    } catch (const process_ending& ending) {
        result.status = ending.status;
    }
    // A plain return and a caught ending both reach this point, so the captures are closed either
    // way.
    result.printed = testing::internal::GetCapturedStdout();
    result.complained = testing::internal::GetCapturedStderr();
    catch_process_endings(false);
    return result;
}

class score_list_command_test : public ::testing::Test {
protected:
    void TearDown() override {
        // The variable goes first, so that the folder is settled again without it and later tests
        // in this process do not inherit "scores".
        unsetenv("GROLT_SCORE_DIR");
        settle_score_folder();
    }
    working_folder folder;
};

TEST_F(score_list_command_test, the_list_is_printed_and_ends_with_status_zero) {
    score_table table{};
    table[0] = entry_of(300, "Orla", ENDING_KILLED, 'O', 6);
    table[1] = entry_of(40, "Quentin", ENDING_QUIT, 0, 2);
    int fd = open("grolt52.scr", O_RDWR | O_CREAT, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(write_score_table(fd, table));
    close(fd);
    answer a = answer_to({"grolt", "--score-list"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.printed,
              "1\t300\tOrla\tkilled\t6\tkilled on level 6 by an orc\n"
              "2\t40\tQuentin\tquit\t2\tquit on level 2\n");
    EXPECT_EQ(a.complained, "");
}

TEST_F(score_list_command_test, a_missing_file_prints_nothing_and_a_damaged_one_a_reason) {
    setenv("GROLT_SCORE_DIR", "scores", 1);
    answer missing = answer_to({"grolt", "--score-list"});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.printed, "");
    EXPECT_EQ(missing.complained, "");
    EXPECT_FALSE(std::filesystem::exists("scores"));

    // A folder under the score file's name makes the read fail with a reason, where the absent
    // file above counted as an empty list.
    std::filesystem::create_directories("scores/grolt52.scr");
    answer damaged = answer_to({"grolt", "--score-list"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.printed, "");
    EXPECT_EQ(damaged.complained, "grolt: the score file scores/grolt52.scr cannot be read: Is a directory\n");
}

// Any other command line is start-up's, as before.
TEST_F(score_list_command_test, other_command_lines_are_left_to_start_up) {
    // No option, a word too many, an option one letter too long and a different option: near
    // misses that must return without printing or ending.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"grolt"}, {"grolt", "--score-list", "x"}, {"grolt", "--score-lists"}, {"grolt", "-s"}}) {
        answer a = answer_to(words);
        EXPECT_FALSE(a.status.has_value()) << words.size();
        EXPECT_EQ(a.printed, "");
    }
}

}  // namespace
