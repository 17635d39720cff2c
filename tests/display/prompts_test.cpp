/*
 * Feeds typed keys to the text and number prompts and checks the answer, the result code, the
 * screen and the cursor together. Most tests go through ask(), which draws a prompt, sets
 * msg_column to the column where the answer starts and runs get_text on a guarded buffer. Keys
 * that end without a return or an escape stop the prompt halfway, which is how the tests look at a
 * line still being edited. Hosted mode and the home folder outlast a prompt, so they are reset
 * after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/file_paths.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/prompts.h"
#include "display/screen.h"
#include "platform/hosted_mode.h"
#include "support/game_fixture.h"

namespace {

class prompts_test : public game_fixture {
protected:
    void TearDown() override {
        set_hosted_mode(false);
        set_home_folder("");
        game_fixture::TearDown();
    }

    // A target of 51 bytes followed by guard bytes that must stay untouched.
    struct guarded_text {
        // Fifty characters and the terminating null. The guard follows directly, so a write past
        // the limit lands in it.
        char text[51];
        char guard[13];
    };

    // Asks on the message line after "Name: ", as a prompt would.
    int ask(const std::string& typed, guarded_text& target) {
        put_text(0, 0, "Name: ");
        // The answer starts after the six columns of "Name: ", and the expected columns below
        // count from here.
        msg_column = 6;
        // Stays -1 when the keys run out before the prompt returns.
        int result = -1;
        run_with_keys(typed, [&] { result = get_text(target.text); });
        return result;
    }

    static guarded_text holding(const char* text) {
        guarded_text target;
        // Filling the whole struct sets the guard bytes as well. The text copied in afterwards
        // must be at most 50 characters, or it would damage the guard itself.
        std::memset(&target, '#', sizeof target);
        std::strcpy(target.text, text);
        return target;
    }

    static bool guard_intact(const guarded_text& target) {
        for (char ch : target.guard)
            if (ch != '#') return false;
        return true;
    }
};

TEST_F(prompts_test, line_editing) {
    struct edit_case {
        const char* what;
        std::string typed;
        const char* answer;
        int result;
    };
    // Some literals are split after a hex escape, as in "\x7f" "c", because the compiler would
    // otherwise read the c as one more hex digit.
    const edit_case cases[] = {
        {"typed and returned", "abc\r", "abc", TEXT_ACCEPTED},
        {"line feed ends too", "abc\n", "abc", TEXT_ACCEPTED},
        {"backspace erases", "abx\bc\r", "abc", TEXT_ACCEPTED},
        {"backspace key erases", "abx\x7f" "c\r", "abc", TEXT_ACCEPTED},
        {"erasing past the start", "ab\b\b\bcd\r", "cd", TEXT_ACCEPTED},
        {"kill character", "abc\x15xy\r", "xy", TEXT_ACCEPTED},
        {"only return keeps the old text", "\r", "old", TEXT_ACCEPTED},
        {"escape quits, keeping what was typed", "ab\x1b", "ab", TEXT_QUIT},
        {"escape at once keeps the old text", "\x1b", "old", TEXT_QUIT},
        {"control keys are not added", "a\x01" "b\r", "ab", TEXT_ACCEPTED},
        {"minus first on the message line is a character", "-x\r", "-x", TEXT_ACCEPTED},
        {"tilde later is a character", "a~\r", "a~", TEXT_ACCEPTED},
        {"cursor keys are letters", "\x1bOA\r", "k", TEXT_ACCEPTED},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from "old" tells an answer left alone from one that was emptied. The first
        // character typed replaces the old text as a whole.
        guarded_text target = holding("old");
        EXPECT_EQ(ask(c.typed, target), c.result);
        EXPECT_STREQ(target.text, c.answer);
        EXPECT_EQ(message_line(), std::string("Name: ") + c.answer);
        // An answer on the message line leaves the cursor at the start of the row below, after an
        // escape as well as after a return.
        EXPECT_EQ(cursor_row(), 1);
        EXPECT_EQ(cursor_col(), 0);
    }
}

TEST_F(prompts_test, message_column_advances_by_the_characters_typed) {
    guarded_text target = holding("old");
    ask("abcd\r", target);
    EXPECT_EQ(msg_column, 10);
    // The target still holds "abcd", which is kept and shown, but only typed characters move the
    // column, so it stays at 6.
    ask("\r", target);
    EXPECT_EQ(msg_column, 6);
}

TEST_F(prompts_test, erase_and_kill_move_the_cursor_back) {
    guarded_text target = holding("");
    // No return is typed, so the screen is seen in mid-edit: three characters less one leave the
    // cursor at 6 + 2 = 8.
    ask("abx\b", target);
    EXPECT_EQ(message_line(), "Name: ab");
    EXPECT_EQ(cursor_col(), 8);

    ask("abc\x15", target);
    // The blank after the colon is missing because message_line() drops trailing blanks; the
    // cursor column shows that the answer still starts at 6.
    EXPECT_EQ(message_line(), "Name:");
    EXPECT_EQ(cursor_col(), 6);
}

TEST_F(prompts_test, fifty_characters_at_most) {
    guarded_text target = holding("");
    EXPECT_EQ(ask(std::string(55, 'a') + "\r", target), TEXT_ACCEPTED);
    EXPECT_EQ(std::string(target.text), std::string(50, 'a'));
    EXPECT_TRUE(guard_intact(target));
    // Only the 50 accepted characters count, 6 + 50 = 56; the five refused ones do not move the
    // column.
    EXPECT_EQ(msg_column, 56);

    // Room comes back after an erase.
    EXPECT_EQ(ask(std::string(50, 'a') + "\bz\r", target), TEXT_ACCEPTED);
    EXPECT_EQ(std::string(target.text), std::string(49, 'a') + "z");
}

TEST_F(prompts_test, on_a_narrow_screen_the_answer_stops_before_the_line_end) {
    terminal.close();
    terminal.open(22, 70);
    // Stands in for the map, so an answer running over the line end would show here.
    put_text(1, 0, "|....|");
    put_text(0, 0, "What do you want to call it? ");
    msg_column = 29;
    guarded_text target = holding("");
    int result = -1;
    run_with_keys(std::string(50, 'a') + "\r", [&] { result = get_text(target.text); });
    EXPECT_EQ(result, TEXT_ACCEPTED);
    // The prompt takes 29 of the 70 columns and the last column stays blank, so 40 characters fit
    // and the screen, not the buffer, sets the limit.
    EXPECT_EQ(std::string(target.text), std::string(40, 'a'));
    EXPECT_EQ(row(0), "What do you want to call it? " + std::string(40, 'a') + " ");
    EXPECT_EQ(row(1).substr(0, 6), "|....|");
}

TEST_F(prompts_test, tilde_first_inserts_the_home_folder) {
    set_home_folder("/home/tester/");
    guarded_text target = holding("");
    ask("~games\r", target);
    EXPECT_STREQ(target.text, "/home/tester/games");
    EXPECT_EQ(message_line(), "Name: /home/tester/games");
}

// A hosted game shows no folder of the host, and works in the player's
// folder: "~" shows as "~/" and the name typed after it is a plain name there,
// however long the host's path to the folder is.
TEST_F(prompts_test, tilde_first_in_a_hosted_game_shows_the_home_folder_as_tilde) {
    // This path is 84 characters long, more than a target can hold, so the answers below come out
    // whole only if the path takes no room in them.
    std::string home = "/" + std::string(70, 'h') + "/players/Ede/";
    set_home_folder(home.c_str());
    set_hosted_mode(true);
    struct hosted_case {
        const char* what;
        std::string typed;
        const char* answer;
        const char* shown;
    };
    const hosted_case cases[] = {
        {"a name after the tilde", "~games\r", "games", "Name: ~/games"},
        {"the slash after the tilde is already there", "~/games\r", "games", "Name: ~/games"},
        {"as are more slashes, as in an option's value", "~//games\r", "games", "Name: ~/games"},
        {"erasing the tilde takes its slash too", "~\bgames\r", "games", "Name: games"},
        {"the tilde alone keeps the old text", "~\r", "old", "Name: ~/old"},
        {"kill takes the tilde", "~ab\x15x\r", "x", "Name: x"},
        {"a tilde later is a character", "a~\r", "a~", "Name: a~"},
    };
    for (const hosted_case& c : cases) {
        SCOPED_TRACE(c.what);
        guarded_text target = holding("old");
        EXPECT_EQ(ask(c.typed, target), TEXT_ACCEPTED);
        EXPECT_STREQ(target.text, c.answer);
        EXPECT_EQ(message_line(), c.shown);
        EXPECT_EQ(message_line().find("hhh"), std::string::npos);
    }
    // While typing, too, the line never shows the host's folder.
    guarded_text target = holding("");
    ask("~gam", target);
    EXPECT_EQ(message_line(), "Name: ~/gam");
    EXPECT_EQ(cursor_col(), 11);
    // The column moves on only when the answer is finished. It then counts what is shown: 6 + 2
    // for "~/" + 3 for the name = 11.
    EXPECT_EQ(msg_column, 6);
    ask("~gam\r", target);
    EXPECT_EQ(msg_column, 11);
    set_hosted_mode(false);
}

TEST_F(prompts_test, long_home_folder_is_cut_at_the_limit) {
    std::string home = "/" + std::string(70, 'h') + "/";
    set_home_folder(home.c_str());
    guarded_text target = holding("");
    ask("~x\r", target);
    // The folder has 72 characters, so its first 50 fill the target and the typed x finds no room.
    EXPECT_EQ(std::string(target.text), home.substr(0, 50));
    EXPECT_TRUE(guard_intact(target));
}

TEST_F(prompts_test, minus_first_in_a_window_goes_back) {
    guarded_text target = holding("old");
    msg_column = 3;
    // In a window the answer starts wherever that window's cursor stands, so the cursor is placed
    // before each prompt.
    move_cursor(5, 10, window_id::overlay);
    int result = -1;
    // The minus ends the prompt at once, without a return, but only as the first key; after the
    // "a" below it is an ordinary character.
    run_with_keys("-", [&] { result = get_text(target.text, window_id::overlay); });
    EXPECT_EQ(result, TEXT_BACK);
    EXPECT_STREQ(target.text, "old");
    EXPECT_EQ(terminal.overlay_row(5).substr(10, 3), "old");
    // A prompt in a window leaves the message line's column alone.
    EXPECT_EQ(msg_column, 3);

    move_cursor(5, 10, window_id::overlay);
    run_with_keys("a-\r", [&] { result = get_text(target.text, window_id::overlay); });
    EXPECT_EQ(result, TEXT_ACCEPTED);
    EXPECT_STREQ(target.text, "a-");
    EXPECT_EQ(msg_column, 3);
}

TEST_F(prompts_test, numbers) {
    struct number_case {
        std::string typed;
        int16_t value;
        int result;
    };
    // Reading stops at the first character that is no digit, and no digits at all give 0. A value
    // too large wraps to 16 bits: 70000 - 65536 = 4464. An escape leaves the caller's number as it
    // was, here 7.
    const number_case cases[] = {
        {"42\r", 42, TEXT_ACCEPTED},   {"-12\r", -12, TEXT_ACCEPTED},   {"12ab\r", 12, TEXT_ACCEPTED},
        {"\r", 0, TEXT_ACCEPTED},      {"abc\r", 0, TEXT_ACCEPTED},     {"70000\r", 4464, TEXT_ACCEPTED},
        {"5\x1b", 7, TEXT_QUIT},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.typed);
        int16_t number = 7;
        int result = -1;
        run_with_keys(c.typed, [&] { result = get_number(&number); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(number, c.value);
    }
}

TEST_F(prompts_test, copy_printable_keeps_printable_characters_up_to_fifty) {
    struct copy_case {
        std::string source;
        int length;
        std::string copied;
    };
    // The length counts source characters, dropped ones included: six are read from the second
    // source and four copied. Bytes from 0x80 up are dropped too, whether char is signed or not.
    const copy_case cases[] = {
        {"abc", 3, "abc"},
        {"a\tb\x7f" "c~", 6, "abc~"},
        {"abcdef", 3, "abc"},
        {"abc", 0, ""},
        {std::string(60, 'x'), 60, std::string(50, 'x')},
        {"a\x80\xff" "b", 4, "ab"},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.source);
        guarded_text target = holding("old");
        copy_printable(target.text, c.source.c_str(), c.length);
        EXPECT_EQ(std::string(target.text), c.copied);
        EXPECT_TRUE(guard_intact(target));
    }
}

}  // namespace
