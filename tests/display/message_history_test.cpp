// The message history: what it keeps, the "M" window on the virtual terminal,
// and that looking back changes nothing of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_state.h"
#include "display/message_history.h"
#include "display/message_line.h"
#include "display/screen.h"
#include "persistence/save_game.h"
#include "support/game_fixture.h"

namespace {

class message_history_test : public game_fixture {
protected:
    // Each message shown on a free line, as the command loop shows the first
    // message of a turn.
    static void show_each(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            msg_column = 0;
            show_message("%s", text.c_str());
        }
    }

    std::string overlay_line(int line) const {
        std::string text = terminal.overlay_row(line);
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    // The whole state as the save file holds it, screen included.
    static std::vector<uint8_t> state_image() {
        std::size_t size = 0;
        const uint8_t* data = save_image(-1, size);
        return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>{};
    }

    struct game_outcome {
        std::vector<uint8_t> image;
        std::string screen;
        int32_t generator;
    };

    // The player may start blind or held, as the case asks.
    game_outcome play_from_start(const std::string& keys, uint16_t flags, bool wizard) {
        terminal.close();
        reset_game_state();
        reset_message_line();
        terminal.open();
        start_new_game(1234);
        game.player.creature.flags |= flags;
        if (flags & CR_HELD) game.fungus_grip = 1;
        game.wizard_mode = wizard;
        play(keys);
        return {state_image(), terminal.screen(), game.rng_seed};
    }
};

TEST_F(message_history_test, keeps_every_shown_text_and_counts_repeats_in_a_row) {
    show_each({"the bat hits", "the bat hits", "the bat hits", "you feel better", "the bat hits"});
    // Shown at "--More--", and replaced without it: both count.
    run_with_keys(" ", [] { show_message("the bat misses"); });
    msg_column = 0;
    show_message("the kobold hits");
    ASSERT_EQ(history_size(), 5);
    const std::vector<std::pair<std::string, int>> expected = {
        {"The bat hits", 3}, {"You feel better", 1}, {"The bat hits", 1}, {"The bat misses", 1}, {"The kobold hits", 1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(history_at(i).text, expected[i].first) << i;
        EXPECT_EQ(history_at(i).count, expected[i].second) << i;
    }
}

TEST_F(message_history_test, keeps_the_newest_hundred_and_clearing_the_line_is_no_message) {
    for (int i = 1; i <= HISTORY_LENGTH + 5; ++i) {
        show_each({"message " + std::to_string(i)});
        show_message("");
    }
    ASSERT_EQ(history_size(), HISTORY_LENGTH);
    EXPECT_STREQ(history_at(0).text, "Message 6");
    EXPECT_STREQ(history_at(HISTORY_LENGTH - 1).text, "Message 105");
}

TEST_F(message_history_test, window_pages_from_the_oldest_and_ends_with_the_newest_at_the_bottom) {
    std::vector<std::string> texts;
    for (int i = 1; i <= 30; ++i) texts.push_back("message " + std::to_string(i));
    texts.push_back("message 30");
    show_each(texts);
    std::string before = terminal.screen();
    // The first page: the oldest 23 lines, the prompt on the bottom line;
    // keys other than space and Escape do not turn it.
    run_with_keys("xq", [] { show_message_history(); });
    for (int line = 0; line < 23; ++line) EXPECT_EQ(overlay_line(line), "Message " + std::to_string(line + 1));
    EXPECT_EQ(overlay_line(23), "--Press space to continue--");
    // The last page is full and ends with the newest message, its repeat
    // counted.
    run_with_keys(" ", [] { show_message_history(); });
    EXPECT_EQ(overlay_line(0), "Message 8");
    EXPECT_EQ(overlay_line(22), "Message 30 (x2)");
    // The second space leaves, and the game's screen is as it was.
    std::optional<int> ended = run_with_keys("  ", [] { show_message_history(); });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(terminal.screen(), before);
}

TEST_F(message_history_test, a_short_history_stands_above_the_prompt_and_escape_leaves_at_once) {
    show_each({"one", "two"});
    std::optional<int> ended = run_with_keys("\x1b", [] { show_message_history(); });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(overlay_line(20), "");
    EXPECT_EQ(overlay_line(21), "One");
    EXPECT_EQ(overlay_line(22), "Two");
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
        if (shown.empty()) continue;
        if (!joined.empty()) joined += " ";
        joined += shown;
    }
    text[0] = 'T';
    EXPECT_EQ(joined, text);
}

TEST_F(message_history_test, looking_back_changes_nothing_of_the_game) {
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
        EXPECT_FALSE(plain.image.empty());
        EXPECT_EQ(plain.image, looked.image) << c.looking_back;
        EXPECT_EQ(plain.screen, looked.screen) << c.looking_back;
        EXPECT_EQ(plain.generator, looked.generator) << c.looking_back;
    }
}

}  // namespace
