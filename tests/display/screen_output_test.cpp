// What a refresh sends to the terminal: one write however far the changes
// lie apart, keys typed ahead left alone, and nothing the screen does not
// need.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <functional>
#include <string>

#include "display/screen.h"
#include "support/game_fixture.h"
#include "support/terminal_output.h"

namespace {

bool counting_polls = false;
int polls_counted = 0;

}  // namespace

// Curses looks for typed-ahead keys with poll(); standing in for it here
// counts the looks made while a test watches.
extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    using poll_routine = int (*)(pollfd*, nfds_t, int);
    static auto system_poll = reinterpret_cast<poll_routine>(dlsym(RTLD_NEXT, "poll"));
    if (counting_polls) ++polls_counted;
    return system_poll(fds, count, timeout);
}

namespace {

class screen_output_test : public game_fixture {
protected:
    void SetUp() override {
        game_fixture::SetUp();
        output.keep_bytes(true);
        terminal.close();
        terminal.open(24, 80, output.stream());
        // The first refresh clears the terminal and sets it up.
        refresh_window();
        take_output();
    }

    // What reached the terminal since the last call: the number of writes
    // and their bytes.
    std::pair<long, std::string> take_output() {
        output.collect();
        long writes = output.writes() - writes_seen;
        std::string bytes = output.received().substr(bytes_seen);
        writes_seen = output.writes();
        bytes_seen = output.received().size();
        return {writes, bytes};
    }

    terminal_output output;
    long writes_seen = 0;
    std::size_t bytes_seen = 0;
};

struct update_case {
    const char* what;
    std::function<void()> draw;
    const char* shown;
};

TEST_F(screen_output_test, an_update_with_changes_far_apart_is_one_write) {
    const update_case cases[] = {
        {"the main window",
         [] {
             put_text(2, 5, "ab");
             put_text(10, 30, "cd");
             put_standout_char(20, 50, 'e');
             move_cursor(7, 7);
             refresh_window();
         },
         "cd"},
        {"the overlay",
         [] {
             clear_window(window_id::overlay);
             put_text(3, 3, "over", window_id::overlay);
             put_text(15, 60, "lay", window_id::overlay);
             refresh_window(window_id::overlay);
         },
         "lay"},
        {"a repaint of the whole screen, which shows the overlay last shown",
         [] { redraw_whole_screen(); },
         "over"},
    };
    for (const update_case& c : cases) {
        c.draw();
        auto [writes, bytes] = take_output();
        EXPECT_EQ(writes, 1) << c.what;
        EXPECT_NE(bytes.find(c.shown), std::string::npos) << c.what;
    }
}

TEST_F(screen_output_test, an_update_neither_looks_for_keys_typed_ahead_nor_takes_them) {
    terminal.type("kj");
    for (int line = 1; line < 23; ++line) put_text(line, line, "#####");
    polls_counted = 0;
    counting_polls = true;
    refresh_window();
    counting_polls = false;
    EXPECT_EQ(polls_counted, 0);
    auto [writes, bytes] = take_output();
    EXPECT_EQ(writes, 1);
    EXPECT_NE(bytes.find("#####"), std::string::npos);
    EXPECT_EQ(read_raw_key(), 'k');
    EXPECT_EQ(read_raw_key(), 'j');
}

TEST_F(screen_output_test, after_the_first_refresh_curses_knows_what_the_terminal_shows) {
    // Nothing changed: nothing is sent, not even when a key is read.
    refresh_window();
    terminal.type("x");
    EXPECT_EQ(read_raw_key(), 'x');
    EXPECT_EQ(take_output(), std::make_pair(0L, std::string()));
    // A change is sent as just that change, from where the cursor really is.
    put_text(5, 10, "ab");
    refresh_window();
    EXPECT_EQ(take_output(), std::make_pair(1L, std::string("\33[6;11Hab")));
}

}  // namespace
