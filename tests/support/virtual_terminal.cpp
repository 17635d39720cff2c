/*
 * Gives curses a pipe as its keyboard and reads the screen back cell by cell. open() has to come
 * before typing or reading rows, and close() undoes it. The pipe's read end is kept file-wide
 * because the input hook takes no object, so the hook looks at the terminal opened last.
 */
#include "support/virtual_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "display/colours.h"
#include "display/screen.h"

namespace {

int input_read_fd = -1;

bool input_waiting() {
    int waiting = 0;
    return ioctl(input_read_fd, FIONREAD, &waiting) == 0 && waiting > 0;
}

// After a failed read curses may fail once more although keys have come
// since; only an empty pipe means the script has run out.
void throw_keys_exhausted() {
    if (!input_waiting()) throw keys_exhausted{};
}

std::string read_row(int line, window_id w) {
    std::string text;
    for (int col = 0; col < screen_cols(); ++col) text += char_at(line, col, w);
    return text;
}

}  // namespace

void virtual_terminal::open(int lines, int cols, std::FILE* output) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    // Without O_NONBLOCK a read from the empty pipe would hang the test instead of failing and
    // reaching the hook.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    input_write_fd_ = fds[1];
    input_read_fd = fds[0];
    input_ = fdopen(fds[0], "r");
    owns_output_ = output == nullptr;
    output_ = owns_output_ ? std::fopen("/dev/null", "w") : output;
    // Curses takes its size from these variables, so they must be set before it starts.
    setenv("LINES", std::to_string(lines).c_str(), 1);
    setenv("COLUMNS", std::to_string(cols).c_str(), 1);
    start_curses_on("xterm", output_, input_);
    set_screen_size(lines, cols);
    set_cbreak_noecho();
    create_overlay_window();
    enable_keypad();
    on_input_exhausted(throw_keys_exhausted);
}

void virtual_terminal::close() {
    // The write end doubles as the open flag: closing twice, or before open(), does nothing.
    if (input_write_fd_ < 0) return;
    on_input_exhausted(nullptr);
    stop_colours();
    close_curses_screen();
    ::close(input_write_fd_);
    input_write_fd_ = -1;
    // This also closes the pipe's read end, which the stream took over in fdopen().
    std::fclose(input_);
    if (owns_output_) std::fclose(output_);
    input_ = output_ = nullptr;
}

void virtual_terminal::type(const std::string& keys) {
    std::size_t done = 0;
    while (done < keys.size()) {
        ssize_t n = write(input_write_fd_, keys.data() + done, keys.size() - done);
        if (n <= 0) throw std::runtime_error("typing into the virtual terminal failed");
        done += static_cast<std::size_t>(n);
    }
}

bool virtual_terminal::keys_waiting() const { return input_waiting(); }

std::string virtual_terminal::row(int line) const { return read_row(line, window_id::main); }
std::string virtual_terminal::overlay_row(int line) const { return read_row(line, window_id::overlay); }

std::string virtual_terminal::screen() const {
    std::string text;
    for (int line = 0; line < screen_lines(); ++line) {
        std::string one = row(line);
        // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased.
        one.erase(one.find_last_not_of(' ') + 1);
        text += one + "\n";
    }
    return text;
}
