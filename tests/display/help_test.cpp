/*
 * Tests the help command, the command that identifies a screen character, and the window that
 * waits for a space. run_with_keys feeds typed keys to a command and comes back when they run out,
 * even if the command is still waiting. The tests use this to look at a half-finished dialogue,
 * and a flag set after the command's return tells whether it really ended. Results are read from
 * the message line or from the rows of the overlay window.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "display/help.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "support/game_fixture.h"

namespace {

class help_test : public game_fixture {};

// For a row of blanks find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole text
// is erased and the result is empty.
std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The keys typed and the message line expected after them.
struct key_case {
    std::string keys;
    std::string message;
};

TEST_F(help_test, one_key_shows_its_line_of_help) {
    // Control characters are shown with a caret and the letter 64 places higher: 0x16 is 22, which
    // gives ^V. This holds for listed keys and unknown ones alike.
    const key_case cases[] = {
        {"?", "?       prints help"},
        {"h", "h       left"},
        {"d", "d       drop object"},
        {"s", "s       search for trap/secret door"},
        {"N", "N       run down & right"},
        {"t", "t<dir>  throw something"},
        {"^", "^<dir>  identify trap type"},
        {"D", "D       recall what's been discovered"},
        {"\x0c", "^L       redraw screen"},
        {"\x12", "^R       repeat last message"},
        {"\x1b", "^[       cancel command"},
        {"Q", "Q       quit"},
        {"M", "M       show earlier messages"},
        {"v", "Unknown character 'v'"},
        {"\x16", "Unknown character '^V'"},
        {"\x10", "Unknown character '^P'"},
    };
    for (const key_case& c : cases) {
        // Column 0 marks the message line as free; otherwise the text left by the previous case
        // would still occupy it.
        msg_column = 0;
        run_with_keys(c.keys, help_command);
        EXPECT_EQ(message_line(), c.message) << "key " << printable_form(c.keys[0]);
    }
}

TEST_F(help_test, the_help_line_is_shown_as_typed_again_by_ctrl_r) {
    // Keys typed ahead, all of them waiting before the first map is shown:
    // the repeated help line keeps its small letter, and the message after
    // it is capitalised again as usual.
    struct typed_case {
        std::string keys;
        std::string message;
    };
    // Ctrl-R is 0x12. The third case puts another command between the help and the repeat, so the
    // version text must come back and not the help line; the last asks for help again after a
    // repeat.
    for (const typed_case& c : {typed_case{"?q\x12", "q       quaff potion"},
                                typed_case{"?q\x12\x12", "q       quaff potion"},
                                typed_case{"?qv\x12", "Grolt version 5.2. R0.12. (pelwyn was here)"},
                                typed_case{"?q\x12?b", "b       down & left"}}) {
        SCOPED_TRACE(c.keys);
        // Each case needs a new game and terminal, so the fixture is taken down and set up by
        // hand. The loop ends with the fixture set up, as the framework's own TearDown expects.
        TearDown();
        SetUp();
        start_new_game(5);
        play(c.keys);
        EXPECT_EQ(message_line(), c.message);
    }
}

TEST_F(help_test, asks_which_character_first) {
    // With no key to read, the command is left waiting and its question stays on the line.
    run_with_keys("", help_command);
    EXPECT_EQ(message_line(), "Character you want help for (* for all):");
}

TEST_F(help_test, star_fills_two_columns_of_twenty_three_lines) {
    run_with_keys("*", help_command);
    // The second column starts at character 40, and the entries run down the first column before
    // they go on in the second. Row 23 is kept for the prompt, so a page holds 2 x 23 = 46
    // entries.
    EXPECT_EQ(trimmed(terminal.overlay_row(0).substr(0, 40)), "?       prints help");
    EXPECT_EQ(trimmed(terminal.overlay_row(0).substr(40)), ">       go down a staircase");
    EXPECT_EQ(trimmed(terminal.overlay_row(18).substr(0, 40)), "t<dir>  throw something");
    EXPECT_EQ(trimmed(terminal.overlay_row(17).substr(40)), "^L       redraw screen");
    EXPECT_EQ(trimmed(terminal.overlay_row(19).substr(40)), "^[       cancel command");
    EXPECT_EQ(trimmed(terminal.overlay_row(22).substr(0, 40)), "s       search for trap/secret door");
    EXPECT_EQ(trimmed(terminal.overlay_row(22).substr(40)), "Q       quit");
    EXPECT_EQ(trimmed(terminal.overlay_row(23)), "--Press space to continue--");
    for (int line = 0; line < 24; ++line) EXPECT_EQ(terminal.overlay_row(line).find("earlier messages"), std::string::npos);
    // All 46 places must be filled, so a lost entry shows up as a blank at the start of a column.
    for (int line = 0; line < 23; ++line) {
        EXPECT_NE(terminal.overlay_row(line)[0], ' ') << "line " << line;
        EXPECT_NE(terminal.overlay_row(line)[40], ' ') << "line " << line;
    }
}

TEST_F(help_test, star_lists_the_message_history_alone_on_a_second_page) {
    // On 32 lines there would be room for the history entry on the first page, yet it must still
    // stand alone on the second.
    for (int lines : {24, 32}) {
        terminal.close();
        terminal.open(lines, 80);
        bool returned = false;
        // The star opens the first page and the one space moves on to the second, where the
        // command waits; the run with two spaces further down gets out of it.
        run_with_keys("* ", [&] {
            help_command();
            returned = true;
        });
        EXPECT_FALSE(returned);
        EXPECT_EQ(trimmed(terminal.overlay_row(0)), "M       show earlier messages") << lines;
        for (int line = 1; line < lines - 1; ++line) EXPECT_EQ(trimmed(terminal.overlay_row(line)), "") << line;
        EXPECT_EQ(trimmed(terminal.overlay_row(lines - 1)), "--Press space to continue--");
        reset_key_reader();
        run_with_keys("*  ", [&] {
            help_command();
            returned = true;
        });
        EXPECT_TRUE(returned);
        reset_key_reader();
    }
}

TEST_F(help_test, star_on_the_smallest_screen_pages_one_column_without_losing_lines) {
    terminal.close();
    // At 70 columns the list has one column, and 22 lines leave 21 for entries. The 47 entries
    // therefore fill pages of 21, 21 and 5.
    terminal.open(22, 70);
    run_with_keys("*", help_command);
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "?       prints help");
    EXPECT_EQ(trimmed(terminal.overlay_row(20)), "z<dir>  zap a wand in a direction");
    EXPECT_EQ(trimmed(terminal.overlay_row(21)), "--Press space to continue--");

    // Each run starts again from the question, so one more space leads one page further.
    run_with_keys("* ", help_command);
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "^<dir>  identify trap type");
    EXPECT_EQ(trimmed(terminal.overlay_row(17)), "D       recall what's been discovered");
    EXPECT_EQ(trimmed(terminal.overlay_row(18)), "o       examine/set options");
    EXPECT_EQ(trimmed(terminal.overlay_row(20)), "^R       repeat last message");

    run_with_keys("*  ", help_command);
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "^[       cancel command");
    EXPECT_EQ(trimmed(terminal.overlay_row(3)), "Q       quit");
    EXPECT_EQ(trimmed(terminal.overlay_row(4)), "M       show earlier messages");
    EXPECT_EQ(trimmed(terminal.overlay_row(5)), "");
    EXPECT_EQ(trimmed(terminal.overlay_row(21)), "--Press space to continue--");
}

TEST_F(help_test, star_waits_for_space_then_clears_the_question) {
    // Neither a letter nor a newline counts as the space the page waits for, so the command is
    // still on its first page when the keys run out.
    bool returned = false;
    run_with_keys("*x\n", [&] {
        help_command();
        returned = true;
    });
    EXPECT_FALSE(returned);

    // A space for each of its two pages.
    reset_key_reader();
    returned = false;
    // The letters between the spaces are passed over, so just the two spaces turn the pages.
    run_with_keys("*x x ", [&] {
        help_command();
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(message_line(), "");
    EXPECT_EQ(msg_column, 0);
}

TEST_F(help_test, slash_names_every_screen_character) {
    // Capital letters are looked up as monsters, while a small letter or a control character is
    // answered as unknown, the latter in its caret form.
    const key_case cases[] = {
        {"-", "'-': wall of a room"},  {"|", "'|': wall of a room"},
        {"*", "'*': gold"},            {"%", "'%': a staircase"},
        {"+", "'+': door"},            {".", "'.': room floor"},
        {"@", "'@': you"},             {"#", "'#': passage"},
        {"^", "'^': trap"},            {"!", "'!': potion"},
        {"?", "'?': scroll"},          {":", "':': food"},
        {")", "')': weapon"},          {" ", "' ': solid rock"},
        {"]", "']': armor"},           {",", "',': the Amulet of Durade"},
        {"=", "'=': ring"},            {"/", "'/': wand or staff"},
        {"Z", "'Z': zombie"},          {"A", "'A': giant ant"},
        {"x", "'x': unknown character"}, {"\x01", "'^A': unknown character"},
    };
    for (const key_case& c : cases) {
        msg_column = 0;
        run_with_keys(c.keys, identify_command);
        EXPECT_EQ(message_line(), c.message) << "key " << printable_form(c.keys[0]);
    }
}

TEST_F(help_test, slash_takes_monster_names_from_the_game_table) {
    // The changed name must appear in the answer, which a list of names kept by the command itself
    // would not give.
    monster_row('Q').name = "renamed quasit";
    run_with_keys("Q", identify_command);
    EXPECT_EQ(message_line(), "'Q': renamed quasit");
}

TEST_F(help_test, slash_escape_clears_the_question_and_shows_nothing) {
    run_with_keys("", identify_command);
    EXPECT_EQ(message_line(), "What do you want identified?");
    // The first run left its question on the line, so the line is marked free before the command
    // asks again.
    msg_column = 0;
    run_with_keys("\x1b", identify_command);
    EXPECT_EQ(message_line(), "");
    EXPECT_EQ(msg_column, 0);
}

TEST_F(help_test, show_window_writes_its_text_and_waits_for_space) {
    // The position is given as x, then y: the cursor is expected in column 12 of row 5, at the
    // player's place even while another window is shown.
    game.player.creature.location = {12, 5};
    clear_window(window_id::overlay);
    bool returned = false;
    // Two keys other than a space leave the window waiting, so the text and the cursor can be
    // checked in that state.
    run_with_keys("ab", [&] {
        show_window(window_id::overlay, "---More (level map)---");
        returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_EQ(trimmed(terminal.overlay_row(0)), "---More (level map)---");
    EXPECT_EQ(cursor_row(window_id::overlay), 5);
    EXPECT_EQ(cursor_col(window_id::overlay), 12);

    run_with_keys(" ", [&] {
        show_window(window_id::overlay, "again");
        returned = true;
    });
    EXPECT_TRUE(returned);
}

}  // namespace
