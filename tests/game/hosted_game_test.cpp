// A hosted game on the virtual terminal: each refusal the player meets, and
// a game that otherwise plays exactly as one that is not hosted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "display/message_line.h"
#include "game/startup.h"
#include "persistence/options.h"
#include "persistence/save_game.h"
#include "persistence/save_test_support.h"
#include "platform/hosted_mode.h"
#include "support/game_fixture.h"
#include "support/hosted_folder.h"
#include "wizard/password_hash.h"

namespace {

const std::string OUTSIDE_TEXT = name_verdict_rows[static_cast<std::size_t>(name_verdict::outside_folder)].refusal;
// The message line begins every message with a capital, and so does the
// options screen's line.
const std::string OUTSIDE_REFUSAL = "Only a file directly in your own folder can be used here";
const std::string LINK_REFUSAL = "That file is a link, which cannot be used here";
// The identification and the file's own identity (serial, device, times)
// come first in a save: only they differ between two files of one game.
constexpr std::size_t IDENTITY_END = 35 + 2 + 4 + 8 + 8;

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<uint8_t> state_image() {
    std::size_t size = 0;
    const uint8_t* image = save_image(-1, size);
    return image == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(image, image + size);
}

class hosted_game_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        std::filesystem::create_directories(outside);
        player.settle();
        settle_home_folder();
        start_new_game(5);
    }
    void TearDown() override {
        game_fixture::TearDown();
        save_file_path[0] = '\0';
        std::error_code ignored;
        std::filesystem::remove_all(outside, ignored);
    }

    std::optional<bool> save_with_keys(const std::string& keys) {
        std::optional<bool> saved;
        run_with_keys(keys, [&] { saved = save_command(); });
        return saved;
    }

    // Nothing was made or changed outside the player's folder.
    void expect_outside_untouched() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(outside))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"theirs.sav"});
        EXPECT_EQ(read_file((outside / "theirs.sav").string()), THEIRS);
    }

    const std::vector<uint8_t> THEIRS = {'t', 'h', 'e', 'i', 'r', 's'};
    kept_signal_actions signals;
    hosted_folder_scope player;
    std::filesystem::path outside = player.path().string() + "-outside";
};

TEST_F(hosted_game_test, the_save_dialogue_refuses_a_name_out_of_the_folder_and_asks_again) {
    const std::string folder = player.path().string();
    const std::string theirs = (outside / "theirs.sav").string();
    write_file(theirs, THEIRS);
    std::filesystem::create_symlink(theirs, player.path() / "link.sav");
    std::filesystem::create_directories(player.path() / "sub");
    struct refused_name {
        const char* what;
        std::string keys;
        std::string refusal;
    };
    for (const refused_name& r : {
             refused_name{"an absolute path elsewhere", "n" + theirs + "\n", OUTSIDE_REFUSAL},
             refused_name{"a path into a folder below", "nsub/x.sav\n", OUTSIDE_REFUSAL},
             refused_name{"a path up", "n../x.sav\n", OUTSIDE_REFUSAL},
             refused_name{"the home folder's mark leading below", "n~/sub/x.sav\n", OUTSIDE_REFUSAL},
             refused_name{"a link to a file elsewhere", "nlink.sav\n", LINK_REFUSAL},
         }) {
        SCOPED_TRACE(r.what);
        std::snprintf(save_file_path, sizeof save_file_path, "%s/grolt52.sav", folder.c_str());
        EXPECT_EQ(save_with_keys(r.keys), std::nullopt);
        // As after a file that cannot be made: the reason waits to be read,
        // then the name is asked for again.
        EXPECT_EQ(message_line(), r.refusal + "--More--");
        reset_message_line();
        EXPECT_EQ(save_with_keys(r.keys + " "), std::nullopt);
        EXPECT_EQ(message_line(), "File name:");
        EXPECT_EQ(std::string(save_file_path), folder + "/grolt52.sav");
        reset_message_line();
        expect_outside_untouched();
        EXPECT_FALSE(std::filesystem::exists(player.path() / "sub" / "x.sav"));
    }
}

TEST_F(hosted_game_test, an_offered_save_file_out_of_the_folder_is_refused_too) {
    write_file((outside / "theirs.sav").string(), THEIRS);
    std::snprintf(save_file_path, sizeof save_file_path, "%s", (outside / "theirs.sav").c_str());
    EXPECT_EQ(save_with_keys("y"), std::nullopt);
    EXPECT_EQ(message_line(), OUTSIDE_REFUSAL + "--More--");
    expect_outside_untouched();
}

TEST_F(hosted_game_test, a_name_in_the_folder_is_saved_there) {
    for (const std::string& keys : {std::string("nmine.sav\n"), std::string("n~mine.sav\n")}) {
        SCOPED_TRACE(keys);
        std::filesystem::remove(player.path() / "mine.sav");
        EXPECT_EQ(save_with_keys(keys), true);
        EXPECT_TRUE(std::filesystem::exists(player.path() / "mine.sav"));
        reset_message_line();
    }
}

// Watchers see a hosted game's screen: the save dialogue names files of
// the player's folder as of the home folder, however long the host's path.
TEST_F(hosted_game_test, the_save_dialogue_shows_the_players_folder_as_home) {
    const std::filesystem::path long_folder = player.path() / std::string(150, 'p');
    std::filesystem::create_directories(long_folder);
    ASSERT_EQ(player.settle(long_folder.string()), nullptr);
    settle_home_folder();
    const std::string folder = hosted_folder();
    ASSERT_EQ(std::string(save_file_path), folder + "/grolt52.sav");
    const std::string long_name(60, 'n');
    write_file(folder + "/mine.sav", THEIRS);
    struct dialogue_case {
        int cols;
        const char* offered;  // the save file, its name in the folder
        std::string keys;
        std::string shown;    // the message line afterwards
    };
    for (const dialogue_case& c : {
             dialogue_case{80, "grolt52.sav", "", "Save file (~/grolt52.sav)?"},
             dialogue_case{70, "grolt52.sav", "", "Save file (~/grolt52.sav)?"},
             // A long name is still shown by its end within the line.
             dialogue_case{70, long_name.c_str(), "", "Save file (..." + long_name.substr(60 - 52) + ")?"},
             dialogue_case{80, "grolt52.sav", "n", "File name:"},
             // The name typed, over a file there.
             dialogue_case{80, "grolt52.sav", "nmine.sav\ny", "File name: ~/mine.sav"},
         }) {
        SCOPED_TRACE(c.keys + " at " + std::to_string(c.cols));
        terminal.close();
        terminal.open(22, c.cols);
        std::snprintf(save_file_path, sizeof save_file_path, "%s/%s", folder.c_str(), c.offered);
        save_with_keys(c.keys);
        EXPECT_EQ(message_line(), c.shown);
        EXPECT_LE(message_line().size(), static_cast<std::size_t>(c.cols - 2));
        EXPECT_EQ(terminal.screen().find(player.path().string()), std::string::npos);
        reset_message_line();
    }
}

TEST_F(hosted_game_test, the_options_screen_refuses_a_save_file_out_of_the_folder_and_asks_again) {
    const std::string before = save_file_path;
    // Six switches and two texts kept; then the file.
    const std::string to_file = "\n\n\n\n\n\n\n\n";
    EXPECT_EQ(run_with_keys(to_file + "/etc/grolt.sav\n", [] { options_screen(); }), std::nullopt);
    EXPECT_EQ(std::string(save_file_path), before);
    EXPECT_EQ(trimmed(terminal.overlay_row(OPTION_COUNT + 1)), OUTSIDE_REFUSAL);
    // The player's folder is shown as the home folder.
    EXPECT_EQ(trimmed(terminal.overlay_row(OPT_FILE)), "Save file: ~/grolt52.sav");

    // Escape after a typed name does not get past the check either.
    EXPECT_EQ(run_with_keys(to_file + "../up.sav\x1b", [] { options_screen(); }), std::nullopt);
    EXPECT_EQ(std::string(save_file_path), before);
    EXPECT_EQ(trimmed(terminal.overlay_row(OPTION_COUNT + 1)), OUTSIDE_REFUSAL);

    // A name of the folder after a refused one is taken, and the refusal goes.
    EXPECT_EQ(run_with_keys(to_file + "/etc/grolt.sav\nmine.sav\n ", [] { options_screen(); }), std::nullopt);
    EXPECT_EQ(std::string(save_file_path), "mine.sav");
    EXPECT_EQ(trimmed(terminal.overlay_row(OPTION_COUNT + 1)), "");
    EXPECT_EQ(trimmed(terminal.overlay_row(OPT_FILE)), "Save file: ~/mine.sav");
}

TEST_F(hosted_game_test, the_shell_command_says_there_is_none_and_takes_no_time) {
    setenv("SHELL", "/bin/false", 1);
    const int32_t food = game.stomach_turns;
    EXPECT_EQ(play("!"), std::nullopt);
    unsetenv("SHELL");
    EXPECT_EQ(message_line(), "There is no shell here");
    EXPECT_EQ(game.stomach_turns, food);
    EXPECT_FALSE(game.shell_active);
}

TEST_F(hosted_game_test, the_wizard_key_answers_sorry_without_asking_for_the_password) {
    setenv("GROLT_WIZARD_HASH", password_hash("secret", "Ab"), 1);
    EXPECT_FALSE(wizard_password_matches("secret"));
    // The key after Ctrl-P is a command, not a password's first letter.
    EXPECT_EQ(play("\x10"), std::nullopt);
    EXPECT_EQ(message_line(), "Sorry");
    EXPECT_EQ(play("v"), std::nullopt);
    EXPECT_EQ(message_line(), "Grolt version 5.2. R0.12. (pelwyn was here)");
    EXPECT_FALSE(game.wizard_mode);
    set_hosted_mode(false);
    EXPECT_TRUE(wizard_password_matches("secret"));
    unsetenv("GROLT_WIZARD_HASH");
}

TEST_F(hosted_game_test, a_restore_argument_out_of_the_folder_ends_the_program) {
    write_file((outside / "theirs.sav").string(), THEIRS);
    for (const std::string& path : {(outside / "theirs.sav").string(), std::string("../x.sav")}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        std::optional<int> status;
        try {
            refuse_restore_outside_folder(path.c_str());
        } catch (const process_ending& ending) {
            status = ending.status;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "grolt: " + path + ": " + OUTSIDE_TEXT + "\n");
    }
    expect_outside_untouched();
    // The player's own save is restored as always.
    refuse_restore_outside_folder(save_file_path);
    refuse_restore_outside_folder("grolt52.sav");
}

// One game's screen, state and save file.
struct played_game {
    std::string screen;
    std::vector<uint8_t> state;
    std::optional<int> status;
    std::vector<uint8_t> save;
};

class hosted_or_not_test : public game_fixture {
protected:
    played_game play_from_start(bool hosted) {
        TearDown();
        SetUp();
        std::filesystem::remove(player.path() / "again.sav");
        if (hosted) {
            player.settle();
        } else {
            set_hosted_mode(false);
        }
        std::string home = player.path().string() + "/";
        set_home_folder(home.c_str());
        set_save_file_path(home_folder_path());
        start_new_game(31);
        played_game played;
        // Steps, a search, the pack, a count, the options screen kept as it
        // was, a name of the folder after "~", the version; then a save.
        EXPECT_EQ(play("llljjj s hh i 3s o\n\n\n\n\n\n\n\n~again.sav\n v"), std::nullopt);
        played.screen = terminal.screen();
        played.state = state_image();
        standard_output_capture notice;
        played.status = play("Sy");
        // A hosted game shows the player's folder as the home folder.
        EXPECT_NE(notice.text().find("Saved to " + (hosted ? std::string("~/") : home) + "again.sav."),
                  std::string::npos);
        played.save = read_file(player.file("again.sav"));
        return played;
    }
    kept_signal_actions signals;
    hosted_folder_scope player;
};

TEST_F(hosted_or_not_test, the_same_keys_give_the_same_screens_and_save) {
    played_game plain = play_from_start(false);
    played_game hosted = play_from_start(true);
    EXPECT_EQ(hosted.screen, plain.screen);
    EXPECT_TRUE(hosted.state == plain.state) << "the hosted game's state differs";
    EXPECT_EQ(hosted.status, 0);
    EXPECT_EQ(plain.status, 0);
    ASSERT_GT(plain.save.size(), IDENTITY_END);
    ASSERT_EQ(hosted.save.size(), plain.save.size());
    EXPECT_TRUE(std::equal(hosted.save.begin() + IDENTITY_END, hosted.save.end(), plain.save.begin() + IDENTITY_END));
    EXPECT_TRUE(std::equal(hosted.save.begin(), hosted.save.begin() + 35, plain.save.begin()));
}

}  // namespace
