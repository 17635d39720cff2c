// The built game asked for its usage or its version on a real terminal: it
// answers at once, whatever the terminal's size, and leaves the terminal's
// modes as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct terminal_run {
    int status = -1;
    std::string output;  // line ends as the program wrote them
    termios modes_before{};
    termios modes_after{};
};

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Runs the game in `folder` on a fresh pseudo-terminal of the given size, its
// controlling terminal, and reads everything it writes until it ends.
terminal_run run_on_terminal(const std::vector<std::string>& args, const std::filesystem::path& folder,
                             unsigned short cols, unsigned short lines) {
    terminal_run run;
    int controller = -1;
    int terminal = -1;
    winsize size{lines, cols, 0, 0};
    if (openpty(&controller, &terminal, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    tcgetattr(terminal, &run.modes_before);
    std::vector<std::string> words = {GROLT_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string home = "HOME=" + folder.string();
    char term[] = "TERM=xterm";
    char path[] = "PATH=/usr/bin:/bin";
    char logname[] = "LOGNAME=tester";
    char* env[] = {home.data(), term, path, logname, nullptr};

    pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, 0);
        dup2(terminal, 1);
        dup2(terminal, 2);
        close(controller);
        close(terminal);
        if (chdir(folder.c_str()) == 0) execve(argv[0], argv.data(), env);
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{controller, POLLIN, 0};
        if (poll(&ready, 1, 50) == 1 && (ready.revents & POLLIN) != 0) {
            char buffer[512];
            ssize_t got = read(controller, buffer, sizeof buffer);
            if (got > 0) run.output.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        // Nothing more to read: done once the game has ended.
        if (ended) break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        ADD_FAILURE() << "the game did not end: " << run.output;
    }
    tcgetattr(terminal, &run.modes_after);
    close(controller);
    close(terminal);
    return run;
}

std::string without_returns(std::string text) {
    std::erase(text, '\r');
    return text;
}

class command_line_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("grolt-command-line-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};

// A terminal far too small for a game shows that the answer comes before the
// terminal is looked at; save files named like the arguments stay untouched.
TEST_F(command_line_e2e, help_and_version_answer_at_once_and_leave_the_terminal_alone) {
    struct answer_case {
        const char* argument;
        const char* begins;
        const char* whole;
    };
    for (const answer_case& c : {answer_case{"--version", "grolt version", "grolt version 5.2. R0.12\n"},
                                 answer_case{"--help", "Usage: grolt [-s | -r | FILE |", nullptr}}) {
        for (const char* name : {"--help", "--version"}) std::ofstream(folder_ / name) << "kept";
        terminal_run run = run_on_terminal({c.argument}, folder_, 40, 10);
        std::string printed = without_returns(run.output);
        EXPECT_EQ(run.status, 0) << c.argument;
        EXPECT_EQ(printed.rfind(c.begins, 0), 0u) << printed;
        if (c.whole != nullptr) {
            EXPECT_EQ(printed, c.whole);
        }
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "terminal sequences for " << c.argument;
        EXPECT_TRUE(same_modes(run.modes_before, run.modes_after)) << c.argument;
        for (const char* name : {"--help", "--version"}) EXPECT_TRUE(std::filesystem::exists(folder_ / name)) << name;
        // Nothing was opened or created: no score file in the working folder.
        EXPECT_FALSE(std::filesystem::exists(folder_ / "grolt52.scr")) << c.argument;
    }
}

TEST_F(command_line_e2e, a_save_file_named_like_an_argument_is_restored_by_its_path) {
    terminal_run run = run_on_terminal({"./--help"}, folder_, 80, 24);
    // The file does not exist, so the restore is tried and fails.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("./--help"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Usage:"), std::string::npos) << run.output;
}

}  // namespace
