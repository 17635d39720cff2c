// A playback in the terminal that has reached an ending's screen waits for
// the viewer; when its terminal goes or hangs up, it leaves, as it does from
// every other screen.
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/terminal_session.h"

namespace {

// Makes a recording by playing a short seeded game to its end, then replays it in the same
// terminal_session and, once the ending text shows, closes the terminal or signals the process.
// record_ended_game supplies the recording's path and leaves the session free for a second start;
// the test goes through both steps afresh for each row of its table. The keys and the seed belong
// together: a change to either can lead the game to another ending.
const std::vector<std::string> NAMED = {"-n", "Ede", "x"};

// Plays a game of dungeon 130 on 70 by 22 to its end with `keys`, recorded;
// the recording.
std::filesystem::path record_ended_game(terminal_session& session, const std::string& keys,
                                        const std::string& ending_text) {
    // The checks here are EXPECTs because gtest's ASSERT macros return void and cannot stand in a
    // function that returns a path. After a failure the run goes on, and an empty path tells the
    // caller that no recording was found.
    const std::filesystem::path folder = session.folder() / "recordings";
    std::filesystem::create_directories(folder);
    session.start(NAMED, {{"SEED", "130"}, {"GROLT_RECORD", folder.string()}});
    EXPECT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type(keys);
    EXPECT_TRUE(session.wait_for_text(ending_text)) << session.screen();
    EXPECT_TRUE(session.wait_for_text("[Press return to continue]")) << session.screen();
    session.type("\n");
    EXPECT_EQ(session.wait_for_exit(), std::optional<int>(0)) << session.screen();
    session.hang_up();
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::filesystem::path() : found.front();
}

enum class gone { terminal_closed, hang_up, terminated };

struct ending_case {
    const char* what;
    std::string keys;
    std::string ending_text;
    gone how;
};

TEST(playback_ending_e2e, a_playback_on_an_ending_screen_leaves_when_its_terminal_goes) {
    // The hobgoblin's blow after the miss kills the player.
    const std::string killed = "Yj\x12usbuj ";
    const ending_case cases[] = {
        {"the tombstone, terminal closed", killed, "REST", gone::terminal_closed},
        {"the tombstone, hang-up", killed, "REST", gone::hang_up},
        {"the tombstone, terminated", killed, "REST", gone::terminated},
        {"the quit, terminal closed", "Qy", "You quit with 0 gold pieces", gone::terminal_closed},
        {"the quit, hang-up", "Qy", "You quit with 0 gold pieces", gone::hang_up},
    };
    for (const ending_case& c : cases) {
        SCOPED_TRACE(c.what);
        terminal_session session(70, 22);
        const std::filesystem::path recording = record_ended_game(session, c.keys, c.ending_text);
        if (recording.empty()) continue;

        session.start({"--replay", recording.string()});
        ASSERT_TRUE(session.wait_for_text(c.ending_text, 15000)) << session.screen();
        switch (c.how) {
            case gone::terminal_closed:
                session.close_terminal();
                EXPECT_TRUE(session.game_ends_within(5000)) << "the playback outlived its terminal";
                break;
            case gone::hang_up:
            case gone::terminated: {
                // A signal leaves the terminal in place, so here the exit status and the restored
                // modes can be checked as well; with the terminal closed, the row above asks only
                // that the process ends.
                session.send_signal(c.how == gone::hang_up ? SIGHUP : SIGTERM);
                std::optional<int> status = session.wait_for_exit(5000);
                ASSERT_TRUE(status.has_value()) << "the playback stayed after the signal";
                EXPECT_EQ(*status, 1);
                EXPECT_TRUE(session.modes_restored());
                break;
            }
        }
    }
}

}  // namespace
