// The viewer's keys of a playback, read straight from the terminal: a key,
// no key in time, or a terminal that has gone for good.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "display/playback_screen.h"

namespace {

// Puts a pipe where the standard input was, for as long as it lives.
class piped_input {
public:
    piped_input() : saved_(dup(STDIN_FILENO)) {
        EXPECT_EQ(pipe(ends_), 0);
        dup2(ends_[0], STDIN_FILENO);
        close(ends_[0]);
    }
    ~piped_input() {
        close_writer();
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    piped_input(const piped_input&) = delete;
    piped_input& operator=(const piped_input&) = delete;

    void type(char key) { EXPECT_EQ(write(ends_[1], &key, 1), 1); }
    void close_writer() {
        if (ends_[1] >= 0) close(ends_[1]);
        ends_[1] = -1;
    }

private:
    int saved_;
    int ends_[2] = {-1, -1};
};

TEST(playback_screen, the_viewer_key_tells_a_key_from_none_and_from_a_terminal_gone) {
    piped_input input;
    EXPECT_EQ(viewer_key(10), NO_VIEWER_KEY);
    input.type('q');
    EXPECT_EQ(viewer_key(10), 'q');
    EXPECT_EQ(viewer_key(10), NO_VIEWER_KEY);
    // A key typed before the terminal went is still read; then nothing can come.
    input.type('+');
    input.close_writer();
    EXPECT_EQ(viewer_key(10), '+');
    EXPECT_EQ(viewer_key(10), VIEWER_GONE);
    EXPECT_EQ(viewer_key(10), VIEWER_GONE);
}

TEST(playback_screen, a_closed_standard_input_is_a_terminal_gone) {
    int saved = dup(STDIN_FILENO);
    close(STDIN_FILENO);
    int key = viewer_key(10);
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(key, VIEWER_GONE);
}

}  // namespace
