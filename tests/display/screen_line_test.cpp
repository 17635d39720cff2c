// The line read through curses for the on-screen name and the score list's
// prompt: typed keys, erasing, and what the screen shows meanwhile.
#include <gtest/gtest.h>

#include <string>

#include "display/screen.h"
#include "support/game_fixture.h"

namespace {

class screen_line_test : public game_fixture {};

struct line_case {
    const char* keys;
    bool echo;
    int max_length;
    const char* text;
    const char* shown;
};

TEST_F(screen_line_test, keys_make_the_line_and_erasing_takes_them_back) {
    const line_case cases[] = {
        {"Ede\n", true, 7, "Ede", "> Ede"},
        {"Edx\bl\n", true, 7, "Edl", "> Edl"},
        {"ab\x7f\x7f\x7f" "c\r", true, 7, "c", "> c"},
        {"a\tb\x1b" "c\n", true, 7, "abc", "> abc"},
        {"names\n", false, 7, "names", ">"},
        {"toolong\n", true, 4, "tool", "> tool"},
    };
    for (const line_case& c : cases) {
        clear_window();
        put_text(3, 0, "> ");
        char text[8] = "unset";
        run_with_keys(c.keys, [&] { read_screen_line(text, c.max_length, c.echo); });
        EXPECT_STREQ(text, c.text) << c.keys;
        std::string shown = row(3);
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, c.shown) << c.keys;
    }
}

}  // namespace
