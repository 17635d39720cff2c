// A hang-up while the terminal's output is stopped (Ctrl-S) finds the game
// waiting in the middle of a turn, in the refresh of a message; the save it
// takes there restores with the player drawn.
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <csignal>
#include <functional>

#include "e2e/terminal_session.h"

namespace {

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number of the system call the process waits in, if it waits in one.
std::optional<long> waiting_call(pid_t process) {
    std::string text = file_text("/proc/" + std::to_string(process) + "/syscall");
    if (text.empty() || text.rfind("running", 0) == 0) return std::nullopt;
    return std::stol(text);
}

bool poll_until(int timeout_ms, const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The map rows of a screen: all but the message line and the status line.
std::string map_rows(const std::string& screen) {
    std::size_t first = screen.find('\n');
    std::size_t last = screen.rfind("Level:");
    if (first == std::string::npos || last == std::string::npos || last < first) return "";
    return screen.substr(first + 1, last - first - 1);
}

TEST(stopped_output_e2e, a_save_taken_while_a_message_waits_for_a_stopped_terminal_shows_the_player) {
    terminal_session session;
    session.start({"-n", "Ede", "x"}, {{"SEED", "20"}});
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type("b>");
    ASSERT_TRUE(session.wait_for_text("I see no way down")) << session.screen();
    std::ifstream pid_file(session.folder() / "pid");
    pid_t game = 0;
    pid_file >> game;
    ASSERT_GT(game, 0);
    // With the output stopped, the step south is taken, and the kobold's
    // miss is written to the message line: that refresh cannot go out.
    session.press("C-s");
    session.type("j");
    ASSERT_TRUE(poll_until(8000, [&] { return waiting_call(game) == SYS_write; }))
        << "the game never waited to write";
    session.send_signal(SIGHUP);
    ASSERT_EQ(session.wait_for_exit(), std::optional<int>(1));
    session.hang_up();
    ASSERT_TRUE(std::filesystem::exists(session.folder() / "grolt52.sav"));

    session.start({"-r"});
    ASSERT_TRUE(session.wait_for_text("File name:", 10000)) << session.screen();
    ASSERT_TRUE(session.wait_for_text("Level: 1")) << session.screen();
    std::string restored = session.screen();
    EXPECT_NE(map_rows(restored).find('@'), std::string::npos) << restored;
}

}  // namespace
