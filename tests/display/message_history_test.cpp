// The message history: what it keeps, the "M" window on the virtual terminal,
// and that looking back changes nothing of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "display/key_input.h"
#include "display/message_history.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "persistence/save_game.h"
#include "support/game_fixture.h"

namespace {

// Helpers to fill the history, read the viewer's window and play a whole game from a fixed seed,
// so that two runs can be compared byte by byte.
class message_history_test : public game_fixture {
protected:
    // Each message shown on a free line, as the command loop shows the first
    // message of a turn.
    static void show_each(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            msg_column = 0;
            // Passed as an argument and not as the format, so a percent sign in a text would be
            // printed as it is.
            show_message("%s", text.c_str());
        }
    }

    // Drops the blanks that fill the row; a row of nothing but blanks becomes an empty string.
    std::string overlay_line(int line) const {
        std::string text = terminal.overlay_row(line);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    // The whole state as the save file holds it, screen included.
    static std::vector<uint8_t> state_image() {
        std::size_t size = 0;
        const uint8_t* data = save_image(-1, size);
        // Copies the bytes out, so that an image outlives the next save. A failed save gives an
        // empty vector.
        return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>{};
    }

    // What a finished run leaves behind. The generator's seed is kept apart from the image, so a
    // stray random draw shows up under its own name.
    struct game_outcome {
        std::vector<uint8_t> image;
        std::string screen;
        int32_t generator;
    };

    // The player may start blind or held, as the case asks.
    game_outcome play_from_start(const std::string& keys, uint16_t flags, bool wizard) {
        terminal.close();
        reset_game_state();
        // The message line has a reset of its own besides the game state's, and both are needed
        // for two runs to start alike.
        reset_message_line();
        terminal.open();
        start_new_game(1234);
        // The flags are added once the new game exists, since they belong to the player it sets
        // up. A held player also gets a grip of 1.
        game.player.creature.flags |= flags;
        if (flags & CR_HELD) game.fungus_grip = 1;
        game.wizard_mode = wizard;
        play(keys);
        return {state_image(), terminal.screen(), game.rng_seed};
    }
};

TEST_F(message_history_test, keeps_every_shown_text_and_counts_repeats_in_a_row) {
    // Only repeats in a row are counted together: the first three make one entry with count 3,
    // while the same text after another message starts a new entry.
    show_each({"the bat hits", "the bat hits", "the bat hits", "you feel better", "the bat hits"});
    // Shown at "--More--", and replaced without it: both count.
    run_with_keys(" ", [] { show_message("the bat misses"); });
    msg_column = 0;
    show_message("the kobold hits");
    // Stops the test here if the size is wrong, because the loop below reads five entries.
    ASSERT_EQ(history_size(), 5);
    const std::vector<std::pair<std::string, int>> expected = {
        {"The bat hits", 3}, {"You feel better", 1}, {"The bat hits", 1}, {"The bat misses", 1}, {"The kobold hits", 1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(history_at(i).text, expected[i].first) << i;
        EXPECT_EQ(history_at(i).count, expected[i].second) << i;
    }
}

TEST_F(message_history_test, keeps_the_newest_hundred_and_clearing_the_line_is_no_message) {
    // With room for 100, 105 different messages push out the first five, so 6 is the oldest left.
    // The empty message after each clears the line and must not take up an entry.
    for (int i = 1; i <= HISTORY_LENGTH + 5; ++i) {
        show_each({"message " + std::to_string(i)});
        show_message("");
    }
    ASSERT_EQ(history_size(), HISTORY_LENGTH);
    EXPECT_STREQ(history_at(0).text, "Message 6");
    EXPECT_STREQ(history_at(HISTORY_LENGTH - 1).text, "Message 105");
}

TEST_F(message_history_test, the_viewer_opens_on_the_newest_and_moves_both_ways) {
    std::vector<std::string> texts;
    for (int i = 1; i <= 100; ++i) texts.push_back("message " + std::to_string(i));
    // The repeat raises the count of the last entry instead of adding one, so the history holds
    // exactly 100 entries and the newest is marked "(x2)".
    texts.push_back("message 100");
    show_each(texts);
    // Taken before the viewer opens, to show later that leaving it restores the game's screen.
    std::string before = terminal.screen();
    const std::string newest_keys = " (arrows, PgUp, Home; space or Escape leaves)";
    const std::string other_keys = " (arrows, PgUp, PgDn, space; Escape leaves)";
    // Keys typed into the viewer, the message on its top line, and its
    // bottom line. Keys it does not know change nothing.
    struct case_row {
        const char* keys;
        int top;
        std::string bottom;
    };
    // 24 lines leave 23 for messages, so the newest page starts at 100 - 23 + 1 = 78. Going back
    // by pages gives 55, 32 and 9, and the fourth step stops at 1. Going forward from there gives
    // 24, 47 and 70, and the next step stops at 78 instead of 93.
    for (const case_row& c : {
             case_row{"", 78, "messages 78-100 of 100" + newest_keys},
             case_row{"xq", 78, "messages 78-100 of 100" + newest_keys},
             case_row{"k", 77, "messages 77-99 of 100" + other_keys},
             case_row{"\x1bOA\x1bOA", 76, "messages 76-98 of 100" + other_keys},
             case_row{"kkj", 77, "messages 77-99 of 100" + other_keys},
             case_row{"kkj\x1bOB", 78, "messages 78-100 of 100" + newest_keys},
             case_row{"j", 78, "messages 78-100 of 100" + newest_keys},
             case_row{"u", 55, "messages 55-77 of 100" + other_keys},
             case_row{"\x1b[5~u", 32, "messages 32-54 of 100" + other_keys},
             case_row{"uuuu", 1, "messages 1-23 of 100" + other_keys},
             case_row{"uuuuu", 1, "messages 1-23 of 100" + other_keys},
             case_row{"uuuuk", 1, "messages 1-23 of 100" + other_keys},
             case_row{"uuuu ", 24, "messages 24-46 of 100" + other_keys},
             case_row{"uuuu\x1b[6~", 24, "messages 24-46 of 100" + other_keys},
             case_row{"uuuu   ", 70, "messages 70-92 of 100" + other_keys},
             case_row{"uuuu    ", 78, "messages 78-100 of 100" + newest_keys},
             case_row{"\x1bOH", 1, "messages 1-23 of 100" + other_keys},
             case_row{"y\x1bOF", 78, "messages 78-100 of 100" + newest_keys},
             case_row{"yb", 78, "messages 78-100 of 100" + newest_keys},
         }) {
        SCOPED_TRACE(c.keys);
        std::optional<int> ended = run_with_keys(c.keys, [] { show_message_history(); });
        EXPECT_FALSE(ended.has_value());
        EXPECT_EQ(overlay_line(0), "Message " + std::to_string(c.top));
        for (int line = 1; line < 23; ++line) {
            // Every entry here fits on one line, so the number rises by one per row.
            std::string expected = "Message " + std::to_string(c.top + line);
            if (c.top + line == 100) expected += " (x2)";
            EXPECT_EQ(overlay_line(line), expected) << line;
        }
        EXPECT_EQ(overlay_line(23), c.bottom);
        reset_key_reader();
    }
    // A space on the newest page leaves, and so does Escape anywhere; the
    // game's screen is then as it was. Page Down stays on the newest page.
    struct leaving_row {
        const char* keys;
        bool leaves;
    };
    // In the second case the first space only returns to the newest page and the second one
    // leaves. Escape works from an older page too. The last three cases are still in the viewer
    // when their keys run out.
    for (const leaving_row& c : {leaving_row{" ", true}, leaving_row{"u  ", true}, leaving_row{"uuk\x1b", true},
                                 leaving_row{"\x1b[6~", false}, leaving_row{"n", false},
                                 leaving_row{"u\x1b[6~\x1b[6~", false}}) {
        bool returned = false;
        run_with_keys(c.keys, [&] {
            show_message_history();
            returned = true;
        });
        EXPECT_EQ(returned, c.leaves) << c.keys;
        // A viewer that is still open must show the newest page, which proves that paging down
        // there did not move it.
        if (c.leaves)
            EXPECT_EQ(terminal.screen(), before) << c.keys;
        else
            EXPECT_EQ(overlay_line(23), "messages 78-100 of 100" + newest_keys) << c.keys;
        reset_key_reader();
    }
}

TEST_F(message_history_test, a_message_cut_over_lines_counts_once_in_the_place_shown) {
    // The text grows to 3 + 12 x 13 = 159 characters. That would fit two lines of 80, but breaking
    // only between words needs three.
    std::string text = "the";
    while (text.size() < 150) text += " long message";
    std::vector<std::string> texts = {text};
    for (int i = 2; i <= 30; ++i) texts.push_back("message " + std::to_string(i));
    show_each(texts);
    // The first message takes the first three lines.
    struct case_row {
        const char* keys;
        const char* bottom;
    };
    // The view moves by screen lines, not by messages. At the top, three lines go to the first
    // message and 20 to the messages 2 to 21. Each step down brings in one more, and the first
    // message leaves the count only when its last line is gone, at the third step.
    for (case_row c : {case_row{"y", "messages 1-21 of 30 ("}, case_row{"yj", "messages 1-22 of 30 ("},
                       case_row{"yjj", "messages 1-23 of 30 ("}, case_row{"yjjj", "messages 2-24 of 30 ("}}) {
        run_with_keys(c.keys, [] { show_message_history(); });
        EXPECT_EQ(overlay_line(23).substr(0, 21), c.bottom) << c.keys;
        reset_key_reader();
    }
    run_with_keys("y", [] { show_message_history(); });
    EXPECT_EQ(overlay_line(0).substr(0, 13), "The long mess");
    EXPECT_EQ(overlay_line(3), "Message 2");
}

TEST_F(message_history_test, the_viewer_fits_the_smallest_screen) {
    terminal.close();
    // Leaves 21 lines for messages above the bottom line, and 70 columns for the hint about the
    // keys.
    terminal.open(22, 70);
    std::vector<std::string> texts;
    for (int i = 1; i <= 100; ++i) texts.push_back("message " + std::to_string(i));
    show_each(texts);
    // The newest page, one line back and the oldest page: these give both forms of the hint, with
    // numbers of different width.
    for (const char* keys : {"", "k", "y"}) {
        run_with_keys(keys, [] { show_message_history(); });
        std::string bottom = overlay_line(21);
        // The closing bracket proves that the hint was not cut off at the edge.
        EXPECT_LT(bottom.size(), 70u) << bottom;
        EXPECT_EQ(bottom.back(), ')') << bottom;
        reset_key_reader();
    }
    // These read the window the last case left behind, which is the oldest page.
    EXPECT_EQ(overlay_line(0), "Message 1");
    EXPECT_EQ(overlay_line(20), "Message 21");
}

TEST_F(message_history_test, an_empty_history_says_so) {
    std::optional<int> ended = run_with_keys(" ", [] { show_message_history(); });
    EXPECT_FALSE(ended.has_value());
    // The overlay can still be read after the space has closed the viewer, so the rows are those
    // it last showed.
    EXPECT_EQ(overlay_line(22), "No messages yet.");
    EXPECT_EQ(overlay_line(23), "(space or Escape leaves)");
}

TEST_F(message_history_test, a_short_history_stands_above_the_prompt_and_escape_leaves_at_once) {
    show_each({"one", "two"});
    std::optional<int> ended = run_with_keys("\x1b", [] { show_message_history(); });
    EXPECT_FALSE(ended.has_value());
    // Two messages fill the lines nearest the prompt, and the rows above them stay blank.
    EXPECT_EQ(overlay_line(20), "");
    EXPECT_EQ(overlay_line(21), "One");
    EXPECT_EQ(overlay_line(22), "Two");
    // The game's own message line is untouched by the viewer.
    EXPECT_EQ(message_line(), "Two");
}

TEST_F(message_history_test, a_message_longer_than_a_line_is_kept_whole_and_wrapped) {
    std::string text = "the";
    while (text.size() < 200) text += " very long message";
    show_each({text});
    EXPECT_EQ(std::string(history_at(0).text).size(), text.size());
    run_with_keys("\x1b", [] { show_message_history(); });
    std::string joined;
    for (int line = 0; line < 23; ++line) {
        std::string shown = overlay_line(line);
        EXPECT_LE(shown.size(), 80u);
        // A short history stands at the bottom, so the upper rows are blank and are passed over.
        if (shown.empty()) continue;
        // Wrapping uses up the blank at each break, so joining the rows with one blank must give
        // back the full text.
        if (!joined.empty()) joined += " ";
        joined += shown;
    }
    // The first letter is capitalised when a message is shown, and the expected text has to
    // follow.
    text[0] = 'T';
    EXPECT_EQ(joined, text);
}

TEST_F(message_history_test, looking_back_changes_nothing_of_the_game) {
    // The same moves typed twice, the second time with the viewer opened and closed in between.
    struct case_row {
        const char* plain;
        const char* looking_back;
        uint16_t flags;
        bool wizard;
    };
    // A short history is one page, which a space closes. (An Escape typed
    // together with the next key would read as one key sequence.)
    for (case_row c : {case_row{"hhjjs.llkk", "hM hjjM s.M llkM k", 0, false},
                       case_row{"5s3lhi l", "5M s3M lhM i l", 0, false},
                       case_row{"hjkl.s", "hM jkl.M s", CR_BLIND, false},
                       case_row{"hjkl.s", "hM jkl.M s", CR_HELD, false},
                       case_row{"lllj", "lM llj", 0, true},
                       case_row{"fh2fj", "fM h2M fM j", 0, false},
                       case_row{"lll", "lM ll M\x1b", 0, false}}) {
        game_outcome plain = play_from_start(c.plain, c.flags, c.wizard);
        game_outcome looked = play_from_start(c.looking_back, c.flags, c.wizard);
        // A failed save in both runs would give two equal, empty images.
        EXPECT_FALSE(plain.image.empty());
        EXPECT_EQ(plain.image, looked.image) << c.looking_back;
        EXPECT_EQ(plain.screen, looked.screen) << c.looking_back;
        EXPECT_EQ(plain.generator, looked.generator) << c.looking_back;
    }
}

}  // namespace
