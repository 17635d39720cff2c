// A recorded game played back through the game's own code: the outside
// world's part in it (interrupts, a shell, files found and written, the
// clock) comes from the recording, and a playback leaves no file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "display/key_input.h"
#include "game/command_loop.h"
#include "game/playback.h"
#include "game/startup.h"
#include "persistence/recorder.h"
#include "persistence/save_game.h"
#include "persistence/working_folder.h"
#include "platform/hosted_mode.h"
#include "platform/input_points.h"
#include "platform/signals.h"
#include "support/game_fixture.h"
#include "support/hosted_folder.h"
#include "wizard/password_hash.h"

namespace {

// Both record and replay start their game from this number, so the two games being compared begin
// alike.
constexpr int32_t DUNGEON = 4242;

// Opened in binary so that control bytes in a recording come through unchanged. A file that cannot
// be opened gives an empty string.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The image is copied out at once, so an outcome keeps its own state while a later game runs.
std::vector<uint8_t> state_image() {
    std::size_t size = 0;
    const uint8_t* image = save_image(-1, size);
    return image == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(image, image + size);
}

// What a live game and its playback are compared by. The status stays empty when the keys run out
// before the game ends; only replay fills in the last two fields.
struct outcome {
    std::optional<int> status;
    std::string screen;
    std::vector<uint8_t> state;
    // Why the playback stopped, when it did not end well.
    std::string fault;
    // The recording ended inside a line.
    bool cut = false;
};

class playback_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        // The paths are process-wide, so the old ones are put by before they are pointed into the
        // working folder.
        std::snprintf(saved_save_path, sizeof saved_save_path, "%s", save_file_path);
        std::snprintf(saved_options_path, sizeof saved_options_path, "%s", options_file_path);
        copy_text_path(save_file_path, folder.path("grolt52.sav"));
        copy_text_path(options_file_path, folder.path("grolt52.cfg"));
        // Without the game's handlers, the SIGINT that a test raises would end the test program
        // itself.
        attach_game_signals({quit_game, quiet_exit, emergency_save, restore_terminal_from_handler});
    }
    // Runs in the middle of a test as well, from replay and between two recordings, so it can come
    // when no playback or recording is under way.
    void TearDown() override {
        end_playback();
        stop_recording();
        std::snprintf(save_file_path, sizeof save_file_path, "%s", saved_save_path);
        std::snprintf(options_file_path, sizeof options_file_path, "%s", saved_options_path);
        game_fixture::TearDown();
    }
    // N is deduced from the array, so each path is cut to its own array's size, with room kept for
    // the closing null.
    template <std::size_t N>
    static void copy_text_path(char (&target)[N], const std::filesystem::path& path) {
        std::snprintf(target, N, "%s", path.c_str());
    }

    // A new game of DUNGEON played with `keys` (after `before` has run) and
    // recorded.
    template <typename F>
    outcome record(const std::string& keys, F&& before) {
        // The order matters: `before` runs once the recording is open and ahead of the first key,
        // so whatever it sets off belongs to the recorded game. The recording is stopped before
        // returning, because the tests read the file straight afterwards.
        start_new_game(DUNGEON);
        EXPECT_TRUE(record_to_file(recording.c_str(), header_of_game(false)));
        before();
        outcome live;
        live.status = play(keys);
        stop_recording();
        live.screen = terminal.screen();
        live.state = state_image();
        return live;
    }
    outcome record(const std::string& keys) {
        return record(keys, [] {});
    }

    // The recording `text` played back in a fresh game.
    outcome replay(const std::string& text, int stop_after_keys = -1) {
        // A fresh game inside the same test. The working folder is a member of the fixture and
        // outlives this, so the recording and any files a test left there remain. The paths,
        // however, are set back to the ones SetUp chooses.
        TearDown();
        SetUp();
        recording_reader reader;
        // The text is handed over as bytes rather than read from the file, which lets a test play
        // back a recording it has altered or cut.
        reader.add_bytes(text.data(), text.size());
        recording_header header;
        EXPECT_EQ(reader.read_header(header), read_result::done) << reader.reason();
        // As the program's playback does: the player's folder and save file
        // are the recorded ones.
        set_home_folder(header.home_folder.c_str());
        // take_recorded_options has no argument and uses the header given to begin_playback, so it
        // must follow it. Both come before start_new_game, so that the game begins under the
        // recorded options.
        begin_playback(reader, header, playback_hooks{}, stop_after_keys);
        take_recorded_options();
        outcome played;
        try {
            try {
                start_new_game(DUNGEON);
                // The loop has no end of its own: it is left by process_ending when the game ends,
                // or by playback_stop when the recording does. The check for leftover keys sits
                // inside the outer try because it may throw playback_stop too; the status is
                // already stored by then and survives.
                for (;;) run_command();
            } catch (const process_ending& ending) {
                played.status = ending.status;
                played.cut = check_nothing_left_to_play();
            }
        } catch (const playback_stop& stop) {
            // A stop at the end of the recording, or at the key asked for, is not damage and
            // leaves the fault empty.
            if (stop.damaged) played.fault = stop.reason;
            played.cut = stop.cut;
        }
        // Read while the playback still exists. Each replay overwrites the count, so a test must
        // look at it before replaying again.
        keys_played = playback_keys_played();
        end_playback();
        played.screen = terminal.screen();
        played.state = state_image();
        return played;
    }

    // The states are compared inside EXPECT_TRUE so that a difference prints one sentence and not
    // two whole byte images. Whether the recording was cut is left to the test to check.
    static void expect_same(const outcome& live, const outcome& played) {
        EXPECT_EQ(played.fault, "");
        EXPECT_EQ(played.status, live.status);
        EXPECT_EQ(played.screen, live.screen);
        EXPECT_TRUE(played.state == live.state) << "the played-back state differs";
    }

    char saved_save_path[SAVE_PATH_SIZE] = {};
    char saved_options_path[OPTIONS_PATH_SIZE] = {};
    // Declared before the recording's name, which is built from it; members are initialised in
    // this order.
    working_folder folder;
    std::string recording = folder.path("game.rec").string();
    int keys_played = 0;
};

TEST_F(playback_test, an_interrupt_comes_back_where_the_game_acted_on_it) {
    // Pending before the first key: the quit question takes the "n".
    outcome live = record("nllj", [] { std::raise(SIGINT); });
    const std::string text = file_text(recording);
    EXPECT_NE(text.find("\ni "), std::string::npos) << text;
    expect_same(live, replay(text));
    // Without the interrupt the "n" is a command of its own.
    std::string without = text;
    // Takes out the interrupt's line with the newline before it and leaves the newline after it,
    // so "x\ni 1\nk" becomes "x\nk" and the other lines stay whole.
    without.erase(without.find("\ni "), without.find('\n', without.find("\ni ") + 1) - without.find("\ni "));
    EXPECT_NE(replay(without).screen, live.screen);
}

TEST_F(playback_test, a_shell_escape_is_not_run_again) {
    const std::filesystem::path marker = folder.path("shell-ran");
    const std::filesystem::path shell = folder.path("shell.sh");
    std::ofstream(shell) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
    unsetenv("COMSPEC");
    setenv("SHELL", shell.c_str(), 1);
    outcome live = record("!ll");
    unsetenv("SHELL");
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the recorded game ran its shell";
    // The live game's marker has to go first, or the last check would find it and blame the
    // playback.
    std::filesystem::remove(marker);
    const std::string text = file_text(recording);
    EXPECT_NE(text.find("\ns "), std::string::npos) << text;
    expect_same(live, replay(text));
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a playback ran the shell";
}

TEST_F(playback_test, an_options_file_keeps_the_outcome_its_game_had_and_is_not_written) {
    struct case_row {
        const char* what;
        std::filesystem::path options;
    };
    const std::vector<case_row> rows = {
        {"written", folder.path("grolt52.cfg")},
        {"not opened", folder.path("missing") / "nor-this" / "grolt52.cfg"},
    };
    // With a plain file named "missing" in the way, no folder of that name can be made, so the
    // second row's options file cannot be opened.
    std::ofstream(folder.path("missing")) << "a file where a folder should be";
    for (const case_row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        // Must follow SetUp, which points the path at the working folder's own file.
        copy_text_path(options_file_path, row.options);
        outcome live = record(std::string(1, CTRL('V')) + "l");
        std::error_code ignored;
        // Removed so that a file found after the playback could only be the playback's. The error
        // code keeps the second row, whose path runs through a plain file, from throwing.
        std::filesystem::remove(row.options, ignored);
        const std::string text = file_text(recording);
        outcome played = replay(text);
        copy_text_path(options_file_path, row.options);
        expect_same(live, played);
        EXPECT_FALSE(std::filesystem::exists(row.options, ignored));
        std::filesystem::remove(recording);
    }
}

TEST_F(playback_test, a_save_is_not_written_and_a_file_found_then_is_found_again) {
    // The file is there while the game is recorded: the overwrite question
    // comes, is refused, and the save is left.
    std::ofstream(folder.path("grolt52.sav")) << "an older save";
    outcome live = record("Syn\x1bl");
    // With the file gone, the overwrite question can come up in the playback only because the
    // recording says a file was found.
    std::filesystem::remove(folder.path("grolt52.sav"));
    expect_same(live, replay(file_text(recording)));
    std::filesystem::remove(recording);
    TearDown();
    SetUp();
    outcome saved = record("Sy");
    ASSERT_EQ(saved.status, std::optional<int>(0));
    ASSERT_TRUE(std::filesystem::exists(folder.path("grolt52.sav")));
    std::filesystem::remove(folder.path("grolt52.sav"));
    // A live save tells of itself on standard output, so the playback's output is caught to show
    // that it stays silent.
    testing::internal::CaptureStdout();
    outcome played = replay(file_text(recording));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(played.status, std::optional<int>(0));
    EXPECT_EQ(played.fault, "");
    EXPECT_FALSE(std::filesystem::exists(folder.path("grolt52.sav"))) << "a playback wrote a save";
    EXPECT_EQ(printed.find("Saved to"), std::string::npos) << "a playback told of a save: " << printed;
}

TEST_F(playback_test, the_wizards_password_is_not_recorded_but_its_outcome_is) {
    setenv("GROLT_WIZARD_HASH", password_hash("secret", "Ab"), 1);
    outcome live = record(std::string(1, CTRL('P')) + "secret\n");
    ASSERT_NE(live.screen.find("smart as"), std::string::npos) << live.screen;
    const std::string text = file_text(recording);
    // Only the part after the "keys" line is searched, since a number in the header could match a
    // letter's code by chance.
    const std::string keys = text.substr(text.find("\nkeys\n"));
    for (char letter : std::string("secret")) {
        SCOPED_TRACE(letter);
        // A key's line ends with the key's code: an "s" would show as a line ending in " 115".
        EXPECT_EQ(keys.find(" " + std::to_string(static_cast<int>(letter)) + "\n"), std::string::npos) << keys;
    }
    // The password's letters stand in the recording as 42, the code of "*", and a line beginning
    // with "c" carries the outcome of the check.
    EXPECT_NE(keys.find(" 42\n"), std::string::npos) << keys;
    EXPECT_NE(keys.find("\nc "), std::string::npos) << keys;
    // The playback takes the recorded outcome, whatever the hash is now.
    unsetenv("GROLT_WIZARD_HASH");
    expect_same(live, replay(text));
}

TEST_F(playback_test, a_hosted_game_plays_back_hosted_with_the_verdicts_it_had) {
    // Declared outside the block so that it outlives the hosted folder. Hosted mode is off again
    // before the replay, which therefore has to take it from the recording's header.
    outcome live;
    {
        hosted_folder_scope player;
        player.settle();
        // No shell; no wizard's password; the options screen's file refused,
        // then kept; a save file's name out of the folder refused, then Escape.
        live = record("!\x10o\n\n\n\n\n\n\n\n../x\n\n lSn/etc/x.sav\n \x1b");
    }
    EXPECT_FALSE(hosted_mode());
    const std::string text = file_text(recording);
    EXPECT_NE(text.find("\nhosted 1\n"), std::string::npos);
    EXPECT_EQ(text.find("\ns "), std::string::npos) << "no shell returned";
    EXPECT_EQ(text.find("\nc "), std::string::npos) << "no password was checked";
    std::istringstream lines(text);
    std::vector<std::string> refusals;
    // An "n" line ends with the verdict on a file name, and 0 means accepted. The two others are
    // "../x" from the options screen and "/etc/x.sav" from the save dialogue. The prefix test
    // comes first, so back() is not called on an empty line.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("n ", 0) == 0 && line.back() != '0') refusals.push_back(line);
    EXPECT_EQ(refusals.size(), 2u) << text;
    expect_same(live, replay(text));
    EXPECT_FALSE(hosted_mode()) << "the playback's hosted mode ends with it";
}

// A hosted game's screens hide the host's folders, and so does its playback,
// which knows the player's folder only from the recording.
TEST_F(playback_test, a_hosted_games_playback_shows_its_paths_as_the_game_did) {
    // Kept because replay sets the home folder to the recorded one; the last line of the test puts
    // this one back.
    const std::string home_before = home_folder_path();
    outcome live;
    std::string folder_seen;
    {
        hosted_folder_scope player;
        player.settle();
        // Follows the settling of the hosted folder, so that the home folder is the player's and
        // its files are shown under "~".
        settle_home_folder();
        folder_seen = player.path().string();
        live = record("S");
    }
    EXPECT_NE(live.screen.find("Save file (~/grolt52.sav)?"), std::string::npos) << live.screen;
    EXPECT_EQ(live.screen.find(folder_seen), std::string::npos) << live.screen;
    const outcome played = replay(file_text(recording));
    expect_same(live, played);
    set_home_folder(home_before.c_str());
}

TEST_F(playback_test, a_playback_stops_at_the_key_asked_for) {
    outcome live = record("llll");
    const std::string text = file_text(recording);
    // Two of the four steps are played, so the screen must still differ from the live one;
    // stopping at the fourth key gives the whole game.
    outcome played = replay(text, 2);
    EXPECT_EQ(played.fault, "");
    EXPECT_EQ(keys_played, 2);
    EXPECT_NE(played.screen, live.screen);
    EXPECT_EQ(replay(text, 4).screen, live.screen);
}

TEST_F(playback_test, a_recording_that_does_not_fit_its_game_is_refused_at_its_key) {
    outcome live = record("lQy");
    ASSERT_EQ(live.status, std::optional<int>(0));
    const std::string text = file_text(recording);
    // The game itself took three keys, "l", "Q" and "y", so the added line is the fourth and comes
    // after the end.
    EXPECT_EQ(replay(text + "k 0 108\n").fault, "key 4: the game has ended, but the recording goes on");
    std::string shell_for_key = text;
    // Swaps the first key's whole line, up to its newline, for a shell's return.
    shell_for_key.replace(shell_for_key.find("k "), shell_for_key.find('\n', shell_for_key.find("k ")) -
                                                       shell_for_key.find("k "), "s 0");
    EXPECT_EQ(replay(shell_for_key).fault, "key 1: the recording has a shell's return where the game takes a key");
    // This last line has no newline either, but "1x" cannot be the start of a number, so it counts
    // as damaged and not as cut.
    EXPECT_EQ(replay(text + "k 0 1x").fault, "key 4: a damaged line");
}

TEST_F(playback_test, a_recording_cut_inside_a_line_plays_every_whole_line) {
    outcome live = record("llll");
    const std::string text = file_text(recording);
    // A full disk stopped the last key's line after its delay.
    const std::string cut = text.substr(0, text.rfind(' '));
    // Cutting at the last space turns a final "k 0 108" into "k 0", which leaves three whole key
    // lines to play.
    outcome played = replay(cut);
    EXPECT_EQ(played.fault, "");
    EXPECT_TRUE(played.cut);
    EXPECT_EQ(keys_played, 3);
    EXPECT_EQ(played.screen, replay(text, 3).screen);
    EXPECT_FALSE(replay(text).cut);
    // Cut after the game's end: the game ends as it did.
    std::filesystem::remove(recording);
    TearDown();
    SetUp();
    outcome quit = record("lQy");
    ASSERT_EQ(quit.status, std::optional<int>(0));
    // "10" could be the beginning of a longer code, so the unfinished line is a cut and not a
    // fault, even though the game has already ended.
    played = replay(file_text(recording) + "k 0 10");
    EXPECT_EQ(played.fault, "");
    EXPECT_TRUE(played.cut);
    EXPECT_EQ(played.status, quit.status);
}

TEST_F(playback_test, the_recorded_texts_reach_the_game_without_control_bytes) {
    recording_header header = header_of_game(false);
    // Only the control byte itself is dropped: the escape goes and the "[2J" after it stays as
    // harmless text.
    header.player_name = "Ede\x1b[2J";
    header.fruit_name = "kiwi\a";
    header.save_path = "/tmp/\x1b]0;x\x07grolt52.sav";
    header.switches = {true, false, true, false, true, false};
    // Left empty, as the header is handed over directly and no key is read.
    recording_reader reader;
    begin_playback(reader, header, playback_hooks{});
    take_recorded_options();
    EXPECT_STREQ(game.player_name, "Ede[2J");
    EXPECT_STREQ(game.fruit_name, "kiwi");
    EXPECT_STREQ(save_file_path, "/tmp/]0;xgrolt52.sav");
    // The switches alternate between on and off, so two neighbours taken in the wrong order would
    // show.
    EXPECT_TRUE(game.terse && !game.flush && game.jump && !game.step && game.askme && !game.passgo);
}

TEST_F(playback_test, the_clock_is_the_recorded_start_and_the_recorded_delays) {
    recording_header header = header_of_game(false);
    header.start_time = 631152000;
    // Delays are in milliseconds and add up: 3600000 moves the clock by 3600 seconds, and 1500
    // more makes 3601.5, which the clock gives as 3601. The clock moves on as a key is read, so
    // before the first key it shows the start time.
    std::string text = header_text(header) + "k 3600000 108\nk 1500 108\n";
    recording_reader reader;
    reader.add_bytes(text.data(), text.size());
    ASSERT_EQ(reader.read_header(header), read_result::done);
    begin_playback(reader, header, playback_hooks{});
    EXPECT_EQ(game_clock_now(), 631152000);
    EXPECT_EQ(read_key(), 'l');
    EXPECT_EQ(game_clock_now(), 631152000 + 3600);
    EXPECT_EQ(read_key(), 'l');
    EXPECT_EQ(game_clock_now(), 631152000 + 3601);
}

}  // namespace
