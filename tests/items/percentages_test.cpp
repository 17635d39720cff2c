/*
 * Checks that check_percentages is silent for a table whose last total is 100, and otherwise lists
 * the table and reads input up to a line end. Input comes from a temporary file put in place of
 * standard input, and output is captured.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/records.h"
#include "items/item_generation.h"

namespace {

// Standard input read from a file for the length of a test.
class stdin_from_text {
public:
    explicit stdin_from_text(const std::string& text) {
        file_ = std::tmpfile();
        std::fputs(text.c_str(), file_);
        // Rewinding flushes the text and moves back to its start, where reading through the copied
        // descriptor will begin.
        std::rewind(file_);
        saved_ = dup(0);
        dup2(fileno(file_), 0);
        // An end-of-file mark on stdin would outlast the swap, so it is cleared here and again on
        // the way out.
        std::clearerr(stdin);
    }
    ~stdin_from_text() {
        dup2(saved_, 0);
        close(saved_);
        std::clearerr(stdin);
        std::fclose(file_);
    }
    stdin_from_text(const stdin_from_text&) = delete;
    stdin_from_text& operator=(const stdin_from_text&) = delete;

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

TEST(check_percentages, totals_reaching_one_hundred_print_and_read_nothing) {
    // The numbers are running totals: 40, then 100, so the second entry's own share is 60.
    const kind_info table[] = {{"first", 40, 0}, {"second", 100, 0}};
    stdin_from_text input("Z");
    testing::internal::CaptureStdout();
    check_percentages("things", table, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(std::getchar(), 'Z');
}

TEST(check_percentages, a_short_total_lists_the_table_and_waits_for_a_line_end) {
    // The last total, 99, makes this table bad. The null name must print as empty text.
    const kind_info table[] = {{"first", 7, 0}, {nullptr, 55, 0}, {"third", 99, 0}};
    stdin_from_text input("abc\nZ");
    testing::internal::CaptureStdout();
    check_percentages("rings", table, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nBad percentages for rings:\n  7% first\n 55% \n 99% third\n[hit RETURN to continue]");
    EXPECT_EQ(std::getchar(), 'Z') << "reading stops at the line end";
}

TEST(check_percentages, input_ending_without_a_line_end_does_not_hang) {
    const kind_info table[] = {{"only", 50, 0}};
    stdin_from_text input("no line end");
    testing::internal::CaptureStdout();
    check_percentages("sticks", table, 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Bad percentages for sticks:"), std::string::npos);
    EXPECT_EQ(std::getchar(), EOF);
}

}  // namespace
