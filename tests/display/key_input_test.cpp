/*
 * Feeds raw terminal bytes to read_key, read_char and wait_for_key and checks which keys come out.
 * read_key turns an escape sequence into one command letter, swallows it, or gives a plain escape
 * when it makes no sense. read_char adds the quit dialogue for Ctrl-C and the zero byte, and
 * wait_for_key drops keys until the wanted one comes. run_with_keys drives them all and returns
 * the exit status if the game ended, or an empty optional if the code under test simply returned.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <unistd.h>

#include "display/key_input.h"
#include "display/screen.h"
#include "support/game_fixture.h"

namespace {

class key_input_test : public game_fixture {
protected:
    // Every key read_key gives for the typed bytes, until the reader waits
    // for a key that is not there.
    std::string keys_read(const std::string& typed) {
        // Declared outside the lambda because the endless loop is left from within read_key when
        // the keys run out; what was read up to then must survive that.
        std::string got;
        run_with_keys(typed, [&] {
            for (;;) got += static_cast<char>(read_key());
        });
        return got;
    }
};

// One row of the table: a label for the failure trace, the bytes typed, and all the keys that
// read_key should give for them.
struct sequence_case {
    const char* what;
    std::string typed;
    std::string read;
};

// With keypad translation on, curses knows xterm's cursor keys as "\eO" and a
// letter; "\e[" and a letter reaches the reader raw.
TEST_F(key_input_test, sequences_become_command_letters) {
    // A key typed after a sequence shows how much the sequence used up: "\x1b[5xq" gives escape
    // and q, so the x is lost, while "\x1b[3~k" gives k alone. Literals such as "\x1b" "Fs" are
    // split because a hex escape would otherwise take the F as one more digit.
    const sequence_case cases[] = {
        {"up, as curses reports it", "\x1bOA", "k"},
        {"down", "\x1bOB", "j"},
        {"left", "\x1bOD", "h"},
        {"right", "\x1bOC", "l"},
        {"home", "\x1bOH", "y"},
        {"end", "\x1bOF", "b"},
        {"page up", "\x1b[5~", "u"},
        {"page down", "\x1b[6~", "n"},
        {"ctrl-left", "\x1b[1;5D", "H"},
        {"ctrl-right", "\x1b[1;5C", "L"},
        {"ctrl-up", "\x1b[1;5A", "K"},
        {"ctrl-down", "\x1b[1;5B", "J"},
        {"ctrl-home", "\x1b[1;5H", "Y"},
        {"ctrl-end", "\x1b[1;5F", "B"},
        {"ctrl-page-up", "\x1b[5;5~", "U"},
        {"ctrl-page-down", "\x1b[6;5~", "N"},
        {"alt-left", "\x1b[1;3D", "H"},
        {"alt-right", "\x1b[1;3C", "L"},
        {"alt-down", "\x1b[1;3B", "J"},
        {"alt-home", "\x1b[1;3H", "Y"},
        {"alt-end", "\x1b[1;3F", "B"},
        {"alt-page-up", "\x1b[5;3~", "U"},
        {"alt-page-down", "\x1b[6;3~", "N"},
        {"shift-up", "\x1b[1;2A", "K"},
        {"shift-down", "\x1b[1;2B", "J"},
        {"shift-left", "\x1b[1;2D", "H"},
        {"shift-right", "\x1b[1;2C", "L"},
        {"shift-home", "\x1b[1;2H", "Y"},
        {"shift-end", "\x1b[1;2F", "B"},
        {"shift-page-up", "\x1b[5;2~", "U"},
        {"shift-page-down", "\x1b[6;2~", "N"},
        {"keypad upper left", "\x1bOw", "y"},
        {"keypad upper right", "\x1bOy", "u"},
        {"keypad centre", "\x1bOu", "u"},
        {"keypad centre as begin key", "\x1bOE", "u"},
        {"keypad lower left", "\x1bOq", "b"},
        {"keypad lower right", "\x1bOs", "n"},
        {"keypad enter", "\x1bOM", "\n"},
        {"raw up", "\x1b[A", "K"},
        {"raw down", "\x1b[B", "J"},
        {"raw right", "\x1b[C", "L"},
        {"raw left", "\x1b[D", "H"},
        {"raw home", "\x1b[H", "y"},
        {"raw keypad centre", "\x1b[G", "."},
        {"keypad up", "\x1bOx", "k"},
        {"keypad left", "\x1bOt", "h"},
        {"keypad right", "\x1bOv", "l"},
        {"keypad down", "\x1bOr", "j"},
        {"raw keypad down", "\x1b[r", "j"},
        {"raw keypad lower right", "\x1b" "Fs", "n"},
        {"control letter after bracket", "\x1b[\x01", "K"},
        {"ctrl-s after bracket", "\x1b[\x13", "U"},
        {"backspace after bracket", "\x1b[\x7f", "Y"},
        {"escape [ Z", "\x1b[Z", "Z"},
        {"letter after bracket is kept", "\x1b[E", "E"},
        {"1 ~", "\x1b[1~", "y"},
        {"4 ~", "\x1b[4~", "b"},
        {"7 ~", "\x1b[7~", "y"},
        {"5 ^", "\x1b[5^", "U"},
        {"6 ^", "\x1b[6^", "N"},
        {"7 ^", "\x1b[7^", "Y"},
        {"two escapes and a cursor key", "\x1b\x1bOA", "K"},
        {"two escapes and page up", "\x1b\x1b[5~", "U"},
        {"two escapes and a raw sequence", "\x1b\x1b[D", "H"},
        {"two escapes, digit, any key", "\x1b\x1b[5x", "X"},
        {"digit and unknown key", "\x1b[5xq", "\x1bq"},
        {"escape and a key that starts nothing", "\x1bxq", "\x1bq"},
        {"lone escape", "\x1b", "\x1b"},
        {"delete key does nothing", "\x1b[3~k", "k"},
        {"insert key does nothing", "\x1b[2~k", "k"},
        {"function keys do nothing", "\x1bOP\x1b[19~\x1b[24~k", "k"},
        {"ctrl-function key does nothing", "\x1b[1;5Pk", "k"},
        {"alt-up, which no table knows, does nothing", "\x1b[1;3Ak", "k"},
        {"backspace", "\x7f", "\b"},
        {"plain keys", "a.\x03", "a.\x03"},
    };
    for (const sequence_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keys_read(c.typed), c.read);
    }
}

TEST_F(key_input_test, sequences_too_long_to_hold_give_escape_and_never_overrun) {
    // Five keys are held; the sixth gives up on the sequence and is dropped.
    // The sixth key, "[", is dropped; escape "[" "q" follows.
    EXPECT_EQ(keys_read("\x1b[\x1b[\x1b[\x1b[q"), "\x1b" "b");
    // Twelve escapes are two groups of six, five held and one dropped. Each group gives one
    // escape, and q then comes through as itself.
    EXPECT_EQ(keys_read(std::string(12, '\x1b') + "q"), "\x1b\x1bq");
    // Five escapes fill the buffer; escape "[" "5" "x" then stands alone.
    EXPECT_EQ(keys_read(std::string(7, '\x1b') + "[5xq"), "\x1b\x1bq");
}

TEST_F(key_input_test, terminal_resize_is_not_a_key) {
    // ncurses can report a changed window size as a key code of its own from the next read.
    // Expecting k alone means the reader has to skip that code.
    std::raise(SIGWINCH);
    EXPECT_EQ(keys_read("k"), "k");
}

// The hook for failed reads is a plain function without arguments, so its count and the terminal
// it types on are kept outside the fixture.
int failed_reads = 0;
virtual_terminal* typing_terminal = nullptr;

// Ten failures, then a key comes (curses may fail once more before it sees
// the key).
void count_failed_read() {
    // Compared with ==, so the key is typed once, however many failures follow.
    if (++failed_reads == 10) typing_terminal->type("k");
}

// Below 0 means that the key has not been read yet; the test sets it to 0 afterwards, and counting
// starts from there.
int failures_after_key = -1;

// Counts the failures once the key has come; the game must end at the
// twelfth, through the emergency save and its exit status 1.
void report_failed_read() {
    if (failures_after_key < 0) {
        count_failed_read();
        return;
    }
    // Written before the check below, so the last number on stderr tells how many failures there
    // were. A thirteenth ends the child with status 3 and fails the test.
    std::fprintf(stderr, "failure %d\n", ++failures_after_key);
    if (failures_after_key > 12) _exit(3);
}

TEST_F(key_input_test, twelfth_failed_read_in_a_row_saves_the_game) {
    // Failures before the key must not count towards the twelve after it. At least ten come first,
    // so a reader that did not start again at the key would end the game by the second failure
    // after it.
    failed_reads = 0;
    failures_after_key = -1;
    typing_terminal = &terminal;
    on_input_exhausted(report_failed_read);
    // The exit status tells which step went wrong: 2 for a wrong first key or too few failures, 3
    // for a thirteenth failure, 4 if the game did not end. The pattern ends in $, so nothing may
    // be printed after failure 12.
    EXPECT_EXIT(
        {
            // The emergency save ends the process through end_process, which
            // the fixture catches; its status becomes the child's.
            std::optional<int> ended = run_with_keys("", [&] {
                if (read_key() != 'k' || failed_reads < 10) _exit(2);
                failures_after_key = 0;
                read_key();
            });
            _exit(ended.value_or(4));
        },
        ::testing::ExitedWithCode(1), "failure 12\n$");
}

TEST_F(key_input_test, interrupt_key_asks_really_quit) {
    // read_key passes Ctrl-C on as an ordinary key, as the last row of the sequence table shows;
    // the question comes from read_char.
    run_with_keys("\x03", [] { read_char(); });
    EXPECT_EQ(message_line(), "Really quit?");
}

TEST_F(key_input_test, staying_in_the_game_gives_escape) {
    // The zero byte is built with a count because std::string("\0") would stop at the terminator
    // and be empty.
    for (const std::string& interrupt : {std::string("\x03"), std::string(1, '\0')}) {
        SCOPED_TRACE(static_cast<int>(interrupt[0]));
        int key = 0;
        EXPECT_FALSE(run_with_keys(interrupt + "n", [&] { key = read_char(); }).has_value());
        // The caller gets escape in place of the interrupt key, so a command that was waiting for
        // an answer is cancelled.
        EXPECT_EQ(key, ESCAPE);
        EXPECT_EQ(message_line(), "");
    }
}

// The reader calls whatever dialogue start-up gave it, with 0 for "a key".
TEST_F(key_input_test, quit_keys_call_the_registered_dialogue_with_zero) {
    // Static, so that the lambda can use it without a capture. It therefore outlives the test and
    // has to be cleared first.
    static std::string calls;
    calls.clear();
    on_quit_key([](int signal_number) { calls += std::to_string(signal_number) + ";"; });
    std::string keys;
    run_with_keys(std::string("a\x03") + '\0', [&] {
        for (;;) keys += std::to_string(read_char()) + ";";
    });
    EXPECT_EQ(calls, "0;0;");
    // 97 is a; each of the two quit keys gives 27, escape, once the dialogue has returned.
    EXPECT_EQ(keys, "97;27;27;");
}

TEST_F(key_input_test, answering_yes_ends_the_game) {
    // The value is the exit status of the ended game; had read_char returned, the optional would
    // be empty and the comparison would fail.
    EXPECT_EQ(run_with_keys("\x03y", [] { read_char(); }), 0);
}

TEST_F(key_input_test, read_char_passes_other_keys) {
    int key = 0;
    run_with_keys("\x1bOA", [&] { key = read_char(); });
    EXPECT_EQ(key, 'k');
}

TEST_F(key_input_test, wait_for_key_goes_on_after_the_quit_dialogue) {
    bool returned = false;
    // The n answers the dialogue and the wait goes on. No space follows, so wait_for_key does not
    // return.
    run_with_keys("ab\x03n", [&] {
        wait_for_key(window_id::main, ' ');
        returned = true;
    });
    EXPECT_FALSE(returned);

    int next = 0;
    // Only the keys up to and including the space may be used up; reading q next proves that
    // nothing more was taken.
    run_with_keys("x\x03n q", [&] {
        wait_for_key(window_id::main, ' ');
        next = read_key();
    });
    EXPECT_EQ(next, 'q');

    EXPECT_EQ(run_with_keys("a\x03y ", [] { wait_for_key(window_id::main, ' '); }), 0);
}

TEST_F(key_input_test, waiting_for_a_line_end_accepts_carriage_return) {
    int next = 0;
    run_with_keys("x\rq", [&] {
        wait_for_key(window_id::main, '\n');
        next = read_key();
    });
    EXPECT_EQ(next, 'q');
}

TEST_F(key_input_test, printable_form_uses_carets_for_control_keys) {
    // A control key is shown as a caret and the character 64 places higher: 1 becomes A (65) and
    // 27 becomes [ (91).
    EXPECT_STREQ(printable_form(CTRL('A')), "^A");
    EXPECT_STREQ(printable_form(ESCAPE), "^[");
    EXPECT_STREQ(printable_form('q'), "q");
}

}  // namespace
