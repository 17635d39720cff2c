// A game saved with "S", or by the hang-up of its terminal, and restored in
// a fresh process with "grolt -r" goes on exactly as the game never saved.
#include <gtest/gtest.h>

#include "e2e/terminal_session.h"

namespace {

// Both the reference game and the game to be saved start from this seed, so they dig the same
// dungeon and can be compared. The restored run is started without it, so whatever it needs to go
// on alike must come from the save file.
const std::map<std::string, std::string> SEEDED = {{"SEED", "77"}};
const std::vector<std::string> NAMED = {"-n", "Ede", "x"};
const std::string BEFORE = "llljjj s hhh kk ";
const std::string AFTER = "jjjlll s kkk hh ";

// A new game of the seed, the first keys typed and worked through.
void start_and_play_before(terminal_session& session) {
    session.start(NAMED, SEEDED);
    EXPECT_TRUE(session.wait_for_text("Level: 1", 10000)) << session.screen();
    session.type(BEFORE);
    session.settled_screen();
}

std::string never_saved_screen() {
    terminal_session session;
    start_and_play_before(session);
    session.type(AFTER);
    return session.settled_screen();
}

std::string restored_screen(terminal_session& session) {
    std::filesystem::path save = session.folder() / "grolt52.sav";
    session.start({"-r"});
    EXPECT_TRUE(session.wait_for_text("File name: " + save.string())) << session.screen();
    EXPECT_FALSE(std::filesystem::exists(save)) << "a restored game's file is deleted";
    session.type(AFTER);
    return session.settled_screen();
}

TEST(save_e2e, saved_with_s_and_restored_the_game_goes_on_as_never_saved) {
    std::string expected = never_saved_screen();
    terminal_session session;
    start_and_play_before(session);
    session.type("S");
    ASSERT_TRUE(session.wait_for_text("Save file (" + (session.folder() / "grolt52.sav").string() + ")?"))
        << session.screen();
    session.type("y");
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    session.hang_up();
    EXPECT_EQ(restored_screen(session), expected);
}

TEST(save_e2e, a_hang_up_saves_the_game_and_it_goes_on_as_never_saved) {
    std::string expected = never_saved_screen();
    terminal_session session;
    start_and_play_before(session);
    session.hang_up();
    ASSERT_TRUE(std::filesystem::exists(session.folder() / "grolt52.sav"));
    EXPECT_EQ(restored_screen(session), expected);
}

TEST(save_e2e, a_damaged_file_is_refused_and_kept) {
    terminal_session session;
    std::filesystem::path save = session.folder() / "grolt52.sav";
    {
        // The inner block closes the stream, so the text is on disk before the game opens the
        // file.
        std::ofstream out(save, std::ios::binary);
        out << "not a saved game at all";
    }
    session.start({"-r"});
    std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_NE(session.screen().find("Sorry, saved game is out of date."), std::string::npos) << session.screen();
    EXPECT_TRUE(std::filesystem::exists(save));
}

// The line after a save names the file from the root, so that its command
// works from any folder.
TEST(save_e2e, the_line_after_a_save_continues_it_from_any_folder) {
    // The command's word after "grolt", with PATH for the file's path.
    struct case_row {
        std::string typed;
        std::string file;
        std::string word;
    };
    for (const case_row& c : {case_row{"~/grolt52.sav", "grolt52.sav", "-r"},
                              case_row{"rel save.sav", "rel save.sav", "'PATH'"},
                              case_row{"~/games/../mine.sav", "mine.sav", "PATH"}}) {
        SCOPED_TRACE(c.typed);
        terminal_session session;
        std::filesystem::create_directory(session.folder() / "games");
        const std::string path = (session.folder() / c.file).string();
        std::string word = c.word;
        if (word.find("PATH") != std::string::npos) word.replace(word.find("PATH"), 4, path);
        start_and_play_before(session);
        session.type("S");
        ASSERT_TRUE(session.wait_for_text("Save file (")) << session.screen();
        session.type("n");
        ASSERT_TRUE(session.wait_for_text("File name:")) << session.screen();
        session.type(c.typed);
        session.press("Enter");
        ASSERT_EQ(session.wait_for_exit(), std::optional<int>(0)) << session.screen();
        // The line may be wrapped at the terminal's edge.
        std::string shown = session.screen();
        shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
        EXPECT_NE(shown.find("Saved to " + path + ". Continue with: grolt " + word), std::string::npos) << shown;
        EXPECT_EQ(shown.find("//"), std::string::npos) << shown;
        EXPECT_TRUE(std::filesystem::exists(path));
    }
}

}  // namespace
