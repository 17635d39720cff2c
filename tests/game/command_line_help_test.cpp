/*
 * Checks which arguments are answered with printed text and an end of the process, and which are
 * passed over in silence. Each test goes through one helper that turns the process ending into a
 * value, so status and output can be compared after the call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/process_exit.h"
#include "game/command_line_help.h"

namespace {

struct answer {
    std::optional<int> status;
    std::string printed;
};

// The switch makes a process ending arrive as an exception; it has to be on before the request and
// off again before other tests run. When the request simply returns, status stays empty. The
// capture is closed on both paths, since a second capture can't begin while one is open.
answer answer_to(const char* argument) {
    catch_process_endings(true);
    testing::internal::CaptureStdout();
    answer result;
    try {
        answer_information_request(argument);
    } catch (const process_ending& ending) {
        result.status = ending.status;
    }
    result.printed = testing::internal::GetCapturedStdout();
    catch_process_endings(false);
    return result;
}

TEST(command_line_help, version_is_printed_alone_and_ends_with_status_zero) {
    answer a = answer_to("--version");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.printed, "grolt version 5.2. R0.12\n");
}

TEST(command_line_help, usage_names_every_form_of_the_command_line_and_ends_with_status_zero) {
    answer a = answer_to("--help");
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.printed.rfind("Usage: grolt ", 0), 0u) << a.printed;
    for (const char* form : {"\n  grolt               start a new game", "\n  grolt -u NAME WORD ", "\n  grolt -n NAME WORD ",
                             "\n  grolt -s ", "\n  grolt -r ", "\n  grolt FILE ", "./--help", "\n  grolt \"\" ",
                             "\n  grolt --help ", "\n  grolt --version ", "grolt(6)", "\n  grolt --replay FILE  ",
                             "\n  grolt --replay FILE --follow ", "\n  grolt --replay FILE --screen [N] ",
                             "\n  grolt --replay FILE --asciicast OUT ",
                             "\n  grolt --replay FILE --asciicast OUT --force ", "\n  grolt --score-list ",
                             "GROLT_RECORD"})
        EXPECT_NE(a.printed.find(form), std::string::npos) << form;
    // Measures each line without its newline, so 79 characters fit an 80-column terminal.
    for (std::size_t start = 0, end; (end = a.printed.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << a.printed.substr(start, end - start);
}

// Everything else stays a save file's name (or a score or restore request)
// for start-up to handle as before.
TEST(command_line_help, other_arguments_are_left_to_start_up) {
    // Near misses show that the match is exact: another case, a suffix or a leading path is enough
    // to miss.
    for (const char* argument : {"./--help", "--HELP", "--help=all", "--versions", "-h", "-v", "--", "", "-s", "-r"}) {
        answer a = answer_to(argument);
        EXPECT_FALSE(a.status.has_value()) << argument;
        EXPECT_EQ(a.printed, "") << argument;
    }
}

}  // namespace
