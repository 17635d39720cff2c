// A playback watched in the terminal tells the viewer what it is doing: on
// a line of its own below the game's screen when the terminal has one to
// spare; else on the game's message line, and only while it is paused or
// has ended, the game's own line coming back when play goes on.
#include <gtest/gtest.h>

#include "e2e/recording_files.h"
#include "e2e/terminal_session.h"

namespace {

// Walks, the inventory, the help's question and its answer: a key a
// minute, so that only the viewer's keys move the playback on.
const std::string KEYS = "lljji hhkk?jj";
constexpr std::size_t AT_THE_QUESTION = 11;
constexpr int A_MINUTE = 60000;
const std::string PLAYING_AT_ONE = "speed x1: + faster, - slower, space pauses, . steps, q leaves";
const std::string PAUSED_AT_ONE = "paused at speed x1: space goes on, . steps one key, q leaves";
const std::string ENDED = "the recording has ended: q leaves";

// A screen as its lines without trailing blanks, `count` of them.
std::vector<std::string> lines_of(const std::string& screen, std::size_t count) {
    std::vector<std::string> lines;
    std::stringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    lines.resize(count);
    return lines;
}

class replay_viewer_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(slow, recording_of(KEYS, files.path(), A_MINUTE));
        write_file(quick, recording_of(KEYS, files.path()));
    }

    // What --screen prints after `keys` keys, as 24 lines.
    std::vector<std::string> game_after(std::size_t keys) {
        game_run run = run_game(files.path(), {"--replay", slow.string(), "--screen", std::to_string(keys)});
        EXPECT_EQ(run.status, 0) << run.err;
        return lines_of(run.out, 24);
    }

    // Waits until the terminal shows `expected` (its first lines, and
    // nothing below them); false when it never does.
    static bool shows(terminal_session& terminal, const std::vector<std::string>& expected, std::size_t lines) {
        std::vector<std::string> whole = expected;
        whole.resize(lines);
        for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
             std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(std::chrono::milliseconds(50)))
            if (lines_of(terminal.screen(), lines) == whole) return true;
        return lines_of(terminal.screen(), lines) == whole;
    }

    static std::vector<std::string> with_line(std::vector<std::string> screen, std::size_t row,
                                              const std::string& text) {
        screen.resize(std::max(screen.size(), row + 1));
        screen[row] = text;
        return screen;
    }

    static void leave(terminal_session& terminal) {
        terminal.type("q");
        EXPECT_EQ(terminal.wait_for_exit(), std::optional<int>(0));
        EXPECT_TRUE(terminal.modes_restored());
    }

    scratch_folder files;
    const std::filesystem::path slow = files.path() / "slow.rec";
    const std::filesystem::path quick = files.path() / "quick.rec";
};

TEST_F(replay_viewer_e2e, a_line_below_the_game_tells_the_speed_the_pause_and_the_end) {
    terminal_session terminal(80, 25);
    terminal.start({"--replay", slow.string()});
    EXPECT_TRUE(shows(terminal, with_line(game_after(0), 24, PLAYING_AT_ONE), 25)) << terminal.screen();
    terminal.type("++");
    EXPECT_TRUE(shows(terminal, with_line(game_after(0), 24, "speed x4: + faster, - slower, space pauses, . steps, q leaves"), 25))
        << terminal.screen();
    // One at a time: tmux takes a word of dashes for its own options.
    for (int i = 0; i < 4; ++i) terminal.type("-");
    EXPECT_TRUE(shows(terminal, with_line(game_after(0), 24, "speed x1/4: + faster, - slower, space pauses, . steps, q leaves"), 25))
        << terminal.screen();
    terminal.type(" ");
    const std::string paused = "paused at speed x1/4: space goes on, . steps one key, q leaves";
    EXPECT_TRUE(shows(terminal, with_line(game_after(0), 24, paused), 25)) << terminal.screen();
    // A step plays one key (here the inventory's screen) and stays paused.
    terminal.type(".....");
    EXPECT_TRUE(shows(terminal, with_line(game_after(5), 24, paused), 25)) << terminal.screen();
    leave(terminal);

    terminal_session ended(80, 26);
    ended.start({"--replay", quick.string()});
    EXPECT_TRUE(shows(ended, with_line(game_after(KEYS.size()), 24, ENDED), 26)) << ended.screen();
    leave(ended);
}

TEST_F(replay_viewer_e2e, without_a_line_to_spare_the_message_line_tells_only_of_a_pause_and_the_end) {
    terminal_session terminal;
    terminal.start({"--replay", slow.string()});
    // Playing, the game's screen alone.
    EXPECT_TRUE(shows(terminal, game_after(0), 24)) << terminal.screen();
    terminal.type("+");
    terminal.type(" ");
    EXPECT_TRUE(shows(terminal, with_line(game_after(0), 0, "paused at speed x2: space goes on, . steps one key, q leaves"), 24))
        << terminal.screen();
    terminal.type("-");
    EXPECT_TRUE(shows(terminal, with_line(game_after(0), 0, PAUSED_AT_ONE), 24)) << terminal.screen();
    // Steps to the help's question, which the paused line stands over; going
    // on puts the question back.
    terminal.type(std::string(AT_THE_QUESTION, '.'));
    EXPECT_TRUE(shows(terminal, with_line(game_after(AT_THE_QUESTION), 0, PAUSED_AT_ONE), 24)) << terminal.screen();
    ASSERT_EQ(game_after(AT_THE_QUESTION)[0], "Character you want help for (* for all):");
    terminal.type(" ");
    EXPECT_TRUE(shows(terminal, game_after(AT_THE_QUESTION), 24)) << terminal.screen();
    leave(terminal);

    terminal_session ended;
    ended.start({"--replay", quick.string()});
    EXPECT_TRUE(shows(ended, with_line(game_after(KEYS.size()), 0, ENDED), 24)) << ended.screen();
    leave(ended);
}

TEST_F(replay_viewer_e2e, the_printed_screen_has_no_line_of_the_viewers) {
    game_run run = run_game(files.path(), {"--replay", quick.string(), "--screen"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 24);
    for (const std::string& text : {std::string("speed x"), std::string("paused"), ENDED})
        EXPECT_EQ(run.out.find(text), std::string::npos) << text;
}

}  // namespace
