#include "display/playback_screen.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "display/colours.h"

namespace {

// What an asciicast is written for: an xterm with colours and the
// alternate screen but without the repeat-character sequence, which many
// players and emulators drop. It comes with every system's curses.
constexpr const char* HEADLESS_TERMINAL = "xterm-xfree86";

std::FILE* headless_output = nullptr;
std::FILE* headless_input = nullptr;

void close_headless_files() {
    if (headless_output != nullptr) std::fclose(headless_output);
    if (headless_input != nullptr) std::fclose(headless_input);
    headless_output = headless_input = nullptr;
}

}  // namespace

bool start_headless_screen(int lines, int cols, int output_fd) {
    close_headless_files();
    int fd = output_fd >= 0 ? dup(output_fd) : -1;
    headless_output = fd >= 0 ? fdopen(fd, "w") : std::fopen("/dev/null", "w");
    headless_input = std::fopen("/dev/null", "r");
    if (headless_output == nullptr || headless_input == nullptr) {
        close_headless_files();
        return false;
    }
    // Curses takes the size of a screen that is no terminal from these.
    setenv("LINES", std::to_string(lines).c_str(), 1);
    setenv("COLUMNS", std::to_string(cols).c_str(), 1);
    start_curses_on(HEADLESS_TERMINAL, headless_output, headless_input);
    if (!curses_active()) {
        close_headless_files();
        return false;
    }
    start_colours();
    return true;
}

void flush_headless_output() {
    if (headless_output != nullptr) std::fflush(headless_output);
}

void close_headless_screen() {
    if (curses_active()) std::fflush(headless_output);
    close_curses_screen();
    stop_colours();
    close_headless_files();
}

std::string shown_line(int row) {
    std::string text;
    for (int col = 0; col < screen_cols(); ++col) {
        chtype cell = mvwinch(curscr, row, col);
        char ch = static_cast<char>(cell & A_CHARTEXT);
        text += ch >= ' ' && ch <= '~' ? ch : ' ';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void show_viewer_line(int row, int width, const std::string& text) {
    WINDOW* line = newwin(1, width, row, 0);
    if (line == nullptr) return;
    int cursor_y = -1;
    int cursor_x = -1;
    getsyx(cursor_y, cursor_x);
    wattrset(line, A_REVERSE);
    mvwaddnstr(line, 0, 0, text.c_str(), width);
    wnoutrefresh(line);
    // The cursor stays where the game put it.
    setsyx(cursor_y, cursor_x);
    doupdate();
    delwin(line);
}

// A terminal that has gone answers every poll at once: taken for no key, it
// would keep the viewer's loop turning at full speed.
int viewer_key(int timeout_ms) {
    pollfd waiting{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&waiting, 1, timeout_ms);
    if (ready < 0) return errno == EINTR ? NO_VIEWER_KEY : VIEWER_GONE;
    if (ready == 0) return NO_VIEWER_KEY;
    if ((waiting.revents & POLLIN) == 0) return VIEWER_GONE;
    unsigned char key = 0;
    ssize_t got = read(STDIN_FILENO, &key, 1);
    if (got == 1) return key;
    return got < 0 && (errno == EINTR || errno == EAGAIN) ? NO_VIEWER_KEY : VIEWER_GONE;
}
