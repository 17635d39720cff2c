// The map's colours read back from the virtual terminal: each kind of square
// in its colour, nothing outside the map, and nothing with NO_COLOR or
// GROLT_COLOR=0; the characters and the saved screen are the same either way.
#include <gtest/gtest.h>

#include <curses.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "display/colours.h"
#include "display/screen.h"
#include "persistence/save_game.h"
#include "support/game_fixture.h"

namespace {

// Clears both variables before and after each test, so neither the user's environment nor an
// earlier test decides whether colours are on.
class colours_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        unsetenv("NO_COLOR");
        unsetenv("GROLT_COLOR");
    }
    void TearDown() override {
        unsetenv("NO_COLOR");
        unsetenv("GROLT_COLOR");
        game_fixture::TearDown();
    }

    // The vector holds its own copy of the bytes, so images from two runs can be compared. A
    // failed save gives an empty vector, and two of those would compare equal, so a caller has to
    // rule that out.
    static std::vector<uint8_t> state_image() {
        std::size_t size = 0;
        const uint8_t* data = save_image(-1, size);
        return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>{};
    }
};

TEST_F(colours_test, each_kind_of_square_has_its_colour_on_the_map_only) {
    start_colours();
    ASSERT_TRUE(colours_on());
    // Colour -1 stands for no colour of its own; a character may still be bold, as '@' is.
    struct case_row {
        char ch;
        int colour;
        bool bold;
    };
    const case_row cases[] = {
        {'@', -1, true},          {'K', COLOR_RED, true},      {'Z', COLOR_RED, true},
        {'*', COLOR_YELLOW, true}, {'!', COLOR_MAGENTA, false}, {'?', COLOR_CYAN, false},
        {':', COLOR_GREEN, false}, {')', COLOR_CYAN, false},    {']', COLOR_CYAN, false},
        {'=', COLOR_MAGENTA, false}, {'/', COLOR_MAGENTA, false}, {',', COLOR_MAGENTA, true},
        {'-', COLOR_BLUE, false},  {'|', COLOR_BLUE, false},    {'+', COLOR_YELLOW, false},
        {'#', COLOR_BLUE, false},  {'^', COLOR_RED, false},     {'%', COLOR_GREEN, true},
        {'.', -1, false},          {' ', -1, false},
    };
    int col = 0;
    // Every character gets a column of its own and is written to the map, to the first and last
    // lines and to the overlay, since its colour depends on the place as well as the character.
    for (const case_row& c : cases) {
        put_char(5, col, c.ch);
        EXPECT_EQ(char_at(5, col), c.ch);
        EXPECT_EQ(colour_at(5, col), c.colour) << c.ch;
        EXPECT_EQ(bold_at(5, col), c.bold) << c.ch;
        // The message line, the status line and the full-screen window keep
        // their plain letters.
        for (int line : {0, screen_lines() - 1}) {
            put_char(line, col, c.ch);
            EXPECT_EQ(colour_at(line, col), -1) << c.ch << " on line " << line;
            EXPECT_FALSE(bold_at(line, col)) << c.ch << " on line " << line;
        }
        put_char(5, col, c.ch, window_id::overlay);
        EXPECT_EQ(colour_at(5, col, window_id::overlay), -1) << c.ch;
        ++col;
    }
    // Standout stays as it is: a monster sensed from afar.
    put_standout_char(6, 0, 'K');
    EXPECT_TRUE(standout_at(6, 0));
    EXPECT_EQ(colour_at(6, 0), -1);
}

TEST_F(colours_test, no_color_and_grolt_color_zero_turn_them_off) {
    struct case_row {
        const char* no_color;
        const char* grolt_color;
        bool on;
    };
    // NO_COLOR turns colours off by being set at all, even to an empty text. GROLT_COLOR does so
    // with "0", while "1" gives the same result as leaving it unset.
    for (case_row c : {case_row{"", nullptr, false}, case_row{"1", nullptr, false}, case_row{nullptr, "0", false},
                       case_row{nullptr, "1", true}, case_row{nullptr, nullptr, true}}) {
        if (c.no_color != nullptr) setenv("NO_COLOR", c.no_color, 1); else unsetenv("NO_COLOR");
        if (c.grolt_color != nullptr) setenv("GROLT_COLOR", c.grolt_color, 1); else unsetenv("GROLT_COLOR");
        // The variables are read again only after a stop and a new start, so each case goes
        // through both.
        stop_colours();
        start_colours();
        EXPECT_EQ(colours_on(), c.on);
        put_char(5, 0, 'K');
        EXPECT_EQ(char_at(5, 0), 'K');
        EXPECT_EQ(colour_at(5, 0), c.on ? COLOR_RED : -1);
        EXPECT_EQ(bold_at(5, 0), c.on);
    }
}

TEST_F(colours_test, the_screen_reads_and_saves_the_same_with_and_without_colours) {
    // Plays the same seed and keys on a new terminal and a cleared game state, so that colour is
    // the only difference between the two runs.
    auto play_a_while = [this](bool coloured) {
        terminal.close();
        reset_game_state();
        terminal.open();
        if (coloured) start_colours();
        start_new_game(99);
        play("hhjjkkll");
        return std::make_pair(terminal.screen(), state_image());
    };
    auto plain = play_a_while(false);
    auto coloured = play_a_while(true);
    // Without this check the test could compare two plain runs and still pass.
    ASSERT_TRUE(colours_on());
    EXPECT_EQ(plain.first, coloured.first);
    // Two failed saves would be equal as well, so at least one image must hold something.
    EXPECT_FALSE(plain.second.empty());
    EXPECT_EQ(plain.second, coloured.second);
    // The map the game drew is in colour: the player is bold.
    map_pos p = game.player.creature.location;
    EXPECT_TRUE(bold_at(p.y, p.x));
}

TEST_F(colours_test, a_restored_screen_is_coloured_again_but_standout_stays_plain) {
    start_colours();
    start_new_game(99);
    // No keys are needed here: the run is there to bring the map with the player on it to the
    // screen.
    play("");
    map_pos p = game.player.creature.location;
    // An ordinary 'K' on the map would be red and bold, so this one shows whether restoring keeps
    // standout apart from colour.
    put_standout_char(3, 3, 'K');
    std::size_t size = 0;
    const uint8_t* data = save_image(-1, size);
    ASSERT_NE(data, nullptr);
    // The image is copied before the terminal is closed and the state reset, so that the restore
    // doesn't depend on memory save_image owns.
    std::vector<uint8_t> image(data, data + size);
    terminal.close();
    reset_game_state();
    terminal.open();
    start_colours();
    ASSERT_TRUE(restore_from_image(image.data(), image.size(), false));
    EXPECT_EQ(char_at(p.y, p.x), '@');
    // The bold '@' comes from colouring the restored character anew, with no turn played after the
    // restore.
    EXPECT_TRUE(bold_at(p.y, p.x));
    EXPECT_TRUE(standout_at(3, 3));
    EXPECT_EQ(colour_at(3, 3), -1);
}

}  // namespace
