/*
 * Plays scripted keys against the message line and reads the screen back, to pin how messages are
 * capitalised, joined, cut, repeated and held at --More--. While msg_column is above zero a
 * message is standing and the next one pauses first; setting it to 0 skips that pause.
 * run_with_keys stops the call when its keys run out, so an empty key string leaves the screen as
 * it was at the prompt.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/game_state.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "support/game_fixture.h"

namespace {

class message_line_test : public game_fixture {};

TEST_F(message_line_test, first_letter_is_capitalised_unless_an_inventory_line) {
    struct case_row { const char* text; const char* shown; };
    // A letter before a parenthesis is an inventory letter and must keep its case. The
    // one-character text has nothing after its letter to examine.
    for (case_row c : {case_row{"you feel better", "You feel better"}, case_row{"a) some food", "a) some food"},
                       case_row{"42 hits", "42 hits"}, case_row{"x", "X"}}) {
        msg_column = 0;
        show_message("%s", c.text);
        EXPECT_EQ(message_line(), c.shown);
        EXPECT_EQ(msg_column, static_cast<int>(std::string(c.text).size()));
    }
}

TEST_F(message_line_test, second_message_waits_at_more_for_a_space) {
    show_message("the bat hits");
    std::optional<int> ended = run_with_keys("xy ", [] { show_message("the bat misses"); });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(message_line(), "The bat misses");
}

TEST_F(message_line_test, more_prompt_stands_right_after_the_first_message) {
    show_message("the bat hits");
    run_with_keys("", [] { show_message("again"); });
    EXPECT_EQ(message_line(), "The bat hits--More--");
}

// The pause shows the squares around the player as they are now, not as
// the last full redraw left them.
TEST_F(message_line_test, more_prompt_comes_after_the_view_is_redrawn) {
    make_one_room_level();
    show_message("the bat hits");
    EXPECT_EQ(row(8).substr(9, 3), "   ");
    run_with_keys("", [] { show_message("again"); });
    EXPECT_EQ(message_line(), "The bat hits--More--");
    EXPECT_EQ(row(7).substr(9, 3), "...");
    EXPECT_EQ(row(8).substr(9, 3), ".@.");
}

TEST_F(message_line_test, a_message_longer_than_the_line_never_spills_into_the_map) {
    make_one_room_level();
    put_text(1, 0, "#####");
    std::string long_text(100, 'w');
    show_message("%s", long_text.c_str());
    EXPECT_EQ(row(0), std::string("W") + std::string(79, 'w'));
    // An uncut text would put its last 20 characters over these marks.
    EXPECT_EQ(row(1).substr(0, 6), "##### ");
    run_with_keys("", [] { show_message("next"); });
    // After a full line the prompt has no room, so it covers the end: 72 + 8 = 80 columns.
    EXPECT_EQ(row(0), std::string("W") + std::string(71, 'w') + "--More--");
    EXPECT_EQ(row(1).substr(0, 6), "##### ");
}

TEST_F(message_line_test, built_up_text_is_shown_once_and_survives_a_clear) {
    add_message("you hit ");
    // An empty message clears the line but leaves the gathered text waiting for the next real one.
    show_message("");
    EXPECT_EQ(message_line(), "");
    add_message("the %s", "kobold");
    EXPECT_EQ(message_line(), "");
    show_message(" twice");
    EXPECT_EQ(message_line(), "You hit the kobold twice");
}

TEST_F(message_line_test, over_long_text_is_cut_and_remembered_message_is_79_characters) {
    std::string piece(100, 'a');
    for (int i = 0; i < 8; ++i) add_message("%s", piece.c_str());
    show_message("%s", "tail");
    // Eight pieces and the tail make 804 characters, more than are kept.
    EXPECT_EQ(msg_column, MESSAGE_SIZE - 1);
    EXPECT_EQ(std::string(last_message()), std::string(79, 'a'));
}

TEST_F(message_line_test, repeat_shows_a_percent_sign_literally) {
    show_message("%s", "100% sure");
    msg_column = 0;
    show_message("other");
    msg_column = 0;
    game.keep_last_message = false;
    show_message("not kept");
    game.keep_last_message = true;
    msg_column = 0;
    repeat_last_message();
    EXPECT_EQ(message_line(), "Other");
    msg_column = 0;
    // The remembered text must not serve as a format when repeated, or %d would look for an
    // argument nobody passed.
    show_message("%s", "50%d done");
    msg_column = 0;
    repeat_last_message();
    EXPECT_EQ(message_line(), "50%d done");
}

}  // namespace
