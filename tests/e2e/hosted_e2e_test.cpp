// The built game in its hosted mode, as a host starts it: GROLT_HOSTED names
// the player's folder. Each refusal the player can meet, and a hosted game
// that plays exactly as one that is not hosted.
#include <gtest/gtest.h>

#include <crypt.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/terminal_session.h"

namespace {

const std::string OUTSIDE_REFUSAL = "Only a file directly in your own folder can be used here";
const std::string THEIRS = "another player's save";
// The identification and the file's own identity (serial, device, times)
// come first in a save: only they differ between two files of one game.
constexpr std::size_t IDENTITY_END = 35 + 2 + 4 + 8 + 8;

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A session's folder holds the player's folder and, beside it, a folder of
// someone else's with a file in it.
struct player_folders {
    explicit player_folders(const terminal_session& session)
        : player(session.folder() / "player"), outside(session.folder() / "outside") {
        std::filesystem::create_directories(player);
        std::filesystem::create_directories(outside);
        std::ofstream(outside / "theirs.sav", std::ios::binary) << THEIRS;
    }
    std::map<std::string, std::string> hosted(std::map<std::string, std::string> env = {}) const {
        env["GROLT_HOSTED"] = player.string();
        env["HOME"] = player.string();
        return env;
    }
    // Nothing was made or changed outside the player's folder.
    void expect_outside_untouched() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(outside))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"theirs.sav"});
        EXPECT_EQ(file_bytes(outside / "theirs.sav"), THEIRS);
    }
    std::filesystem::path player;
    std::filesystem::path outside;
};

TEST(hosted_e2e, a_value_that_names_no_folder_refuses_to_start) {
    struct refused_value {
        std::string value;
        std::string reason;
    };
    terminal_session folder_of_files;
    std::ofstream(folder_of_files.folder() / "plain") << "x";
    for (const refused_value& r : {
             refused_value{"", "grolt: GROLT_HOSTED is empty; it must name the player's folder"},
             refused_value{"player", "grolt: GROLT_HOSTED must be an absolute path"},
             refused_value{"/nonexistent/grolt-player", "grolt: GROLT_HOSTED names no folder"},
             refused_value{(folder_of_files.folder() / "plain").string(), "grolt: GROLT_HOSTED names no folder"},
         }) {
        SCOPED_TRACE(r.value);
        terminal_session session;
        session.start({"-u", "Ede", "x"}, {{"GROLT_HOSTED", r.value}});
        std::optional<int> status = session.wait_for_exit();
        ASSERT_TRUE(status.has_value()) << session.screen();
        EXPECT_EQ(*status, 1);
        EXPECT_NE(session.screen().find(r.reason), std::string::npos) << session.screen();
        EXPECT_TRUE(session.modes_restored());
    }
}

TEST(hosted_e2e, a_save_file_argument_out_of_the_folder_is_refused_and_kept) {
    // Wide enough for the whole reason on one line.
    terminal_session session(200, 24);
    player_folders folders(session);
    const std::string theirs = (folders.outside / "theirs.sav").string();
    session.start({theirs}, folders.hosted());
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << session.screen();
    EXPECT_EQ(*status, 1);
    EXPECT_NE(session.screen().find("grolt: " + theirs + ": only a file directly in your own folder can be used here"),
              std::string::npos)
        << session.screen();
    folders.expect_outside_untouched();
}

TEST(hosted_e2e, an_empty_first_argument_asks_no_password_and_names_no_save) {
    crypt_data data{};
    const std::string hash = crypt_r("mage5", "Wz", &data);
    terminal_session session;
    player_folders folders(session);
    session.start({""}, folders.hosted({{"GROLT_WIZARD_HASH", hash}}));
    // Nothing is typed: a password prompt would wait for ever.
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << session.screen();
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(session.screen().find("Wizard's password:"), std::string::npos) << session.screen();
    EXPECT_NE(session.screen().find(": No such file or directory"), std::string::npos) << session.screen();
}

TEST(hosted_e2e, no_shell_no_suspend_no_wizard_and_typed_names_stay_in_the_folder) {
    crypt_data data{};
    const std::string hash = crypt_r("mage5", "Wz", &data);
    terminal_session session;
    player_folders folders(session);
    std::filesystem::create_symlink(folders.outside / "theirs.sav", folders.player / "link.sav");
    session.start({"-u", "Tamsin", "x"}, folders.hosted({{"SEED", "1"}, {"GROLT_WIZARD_HASH", hash}}));
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();

    session.type("!");
    ASSERT_TRUE(session.wait_for_text("There is no shell here")) << session.screen();
    // The suspend key stops nothing: the game answers at once, with no
    // signal to continue it.
    session.press("C-z");
    session.type("Q");
    ASSERT_TRUE(session.wait_for_text("Really quit?")) << session.screen();
    session.type("n");
    // The wizard's key asks for no password: the next key is a command.
    session.press("C-p");
    ASSERT_TRUE(session.wait_for_text("Sorry")) << session.screen();
    session.type("v");
    ASSERT_TRUE(session.wait_for_text("Grolt version 5.2. R0.12.")) << session.screen();

    // The options screen's file: a path up is refused and asked again.
    session.type("o");
    session.type(std::string(8, '\r'));
    session.type("../up.sav\r");
    ASSERT_TRUE(session.wait_for_text(OUTSIDE_REFUSAL)) << session.screen();
    session.type("\r ");
    ASSERT_TRUE(session.wait_for_text("Level: 1")) << session.screen();

    // The save dialogue: a path elsewhere and a link out are refused, each
    // asked again; a plain name is saved in the folder.
    session.type("S");
    ASSERT_TRUE(session.wait_for_text("Save file (~/grolt52.sav)?"))
        << session.screen();
    session.type("n");
    ASSERT_TRUE(session.wait_for_text("File name:")) << session.screen();
    session.type((folders.outside / "theirs.sav").string() + "\r");
    ASSERT_TRUE(session.wait_for_text(OUTSIDE_REFUSAL + "--More--")) << session.screen();
    session.type(" ");
    ASSERT_TRUE(session.wait_for_text("File name:")) << session.screen();
    session.type("link.sav\r");
    ASSERT_TRUE(session.wait_for_text("That file is a link, which cannot be used here--More--")) << session.screen();
    session.type(" mine.sav\r");
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << session.screen();
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(std::filesystem::exists(folders.player / "mine.sav"));
    folders.expect_outside_untouched();
    session.hang_up();

    // A plain name of the folder restores.
    session.start({"mine.sav"}, folders.hosted());
    ASSERT_TRUE(session.wait_for_text("File name: ~/mine.sav", 10000)) << session.screen();
    EXPECT_FALSE(std::filesystem::exists(folders.player / "mine.sav"));
}

// Others watch a hosted game's screen: from the save question to the lines
// after the ending, no line shows the player's folder, however long; its
// files are shown as of the home folder, the shared score folder's not at all.
TEST(hosted_e2e, no_screen_shows_the_hosts_folders) {
    terminal_session session(80, 24);
    const std::filesystem::path player = session.folder() / "players" / std::string(150, 'p');
    const std::filesystem::path shared = session.folder() / "shared";
    std::filesystem::create_directories(player);
    std::filesystem::create_directories(shared);
    const std::map<std::string, std::string> env = {{"GROLT_HOSTED", player.string()},
                                                    {"HOME", player.string()},
                                                    {"GROLT_DUMP_DIR", (player / "records").string()},
                                                    {"GROLT_SCORE_DIR", shared.string()}};
    const std::string host_folder = session.folder().string();
    auto expect_no_folder = [&](const std::string& screen) {
        EXPECT_EQ(screen.find(host_folder), std::string::npos) << screen;
        EXPECT_EQ(screen.find(std::string(30, 'p')), std::string::npos) << screen;
    };
    session.start({"-u", "Ede", "x"}, env);
    ASSERT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type("o");
    ASSERT_TRUE(session.wait_for_text("Save file: ~/grolt52.sav")) << session.screen();
    expect_no_folder(session.screen());
    session.type(std::string(9, '\r') + " S");
    ASSERT_TRUE(session.wait_for_text("Save file (~/grolt52.sav)?")) << session.screen();
    expect_no_folder(session.screen());
    session.type("y");
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << session.screen();
    EXPECT_EQ(*status, 0);
    ASSERT_TRUE(session.wait_for_text("Saved to ~/grolt52.sav. Continue with: grolt ")) << session.screen();
    expect_no_folder(session.screen());
    session.hang_up();

    session.start({"grolt52.sav"}, env);
    ASSERT_TRUE(session.wait_for_text("File name: ~/grolt52.sav", 10000)) << session.screen();
    expect_no_folder(session.screen());
    session.type("Qy");
    ASSERT_TRUE(session.wait_for_text("[Press return to continue]")) << session.screen();
    expect_no_folder(session.screen());
    session.press("Enter");
    status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value()) << session.screen();
    EXPECT_EQ(*status, 0);
    const std::string screen = session.screen();
    EXPECT_NE(screen.find("The record of this game is in ~/records/"), std::string::npos) << screen;
    expect_no_folder(screen);
    ASSERT_TRUE(std::filesystem::is_directory(player / "records"));
    EXPECT_FALSE(std::filesystem::is_empty(player / "records"));
}

// One game of a fixed dungeon in a fixed player's folder: its screens along
// the way and its save.
struct played_game {
    std::vector<std::string> screens;
    std::string save;
};

played_game play_in(const std::filesystem::path& player, bool hosted) {
    std::filesystem::remove_all(player);
    std::filesystem::create_directories(player);
    std::map<std::string, std::string> env = {{"SEED", "77"}, {"HOME", player.string()},
                                              {"XDG_CONFIG_HOME", player.string()}};
    if (hosted) env["GROLT_HOSTED"] = player.string();
    terminal_session session;
    played_game played;
    session.start({"-n", "Ede", "x"}, env);
    EXPECT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    for (const char* keys : {"llljjj s hhh kk ", "i", " 3s", "o\r\r\r\r\r\r\r\r\r ", "jjjlll s kkk hh "}) {
        session.type(keys);
        played.screens.push_back(session.settled_screen());
    }
    session.type("Sy");
    std::optional<int> status = session.wait_for_exit();
    EXPECT_EQ(status, 0) << session.screen();
    played.save = file_bytes(player / "grolt52.sav");
    return played;
}

TEST(hosted_e2e, a_hosted_game_plays_exactly_as_one_that_is_not) {
    const std::filesystem::path player =
        std::filesystem::temp_directory_path() / ("grolt-hosted-e2e-" + std::to_string(getpid()));
    const played_game plain = play_in(player, false);
    const played_game hosted = play_in(player, true);
    std::filesystem::remove_all(player);
    EXPECT_EQ(hosted.screens, plain.screens);
    ASSERT_GT(plain.save.size(), IDENTITY_END);
    ASSERT_EQ(hosted.save.size(), plain.save.size());
    EXPECT_EQ(hosted.save.substr(0, 35), plain.save.substr(0, 35));
    EXPECT_TRUE(hosted.save.substr(IDENTITY_END) == plain.save.substr(IDENTITY_END)) << "the saves' bodies differ";
}

}  // namespace
