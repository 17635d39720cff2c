#include "display/screen.h"

#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/text.h"
#include "display/colours.h"
#include "platform/signals.h"

namespace {

SCREEN* test_screen = nullptr;
WINDOW* overlay_win = nullptr;
int capped_lines = 24;
int capped_cols = 80;
void (*input_exhausted)() = nullptr;
// The terminal's modes as the game found them, for a signal handler to put
// back without going through curses.
struct termios modes_before_curses {};
bool modes_saved = false;
// What leaves the full-screen mode and shows the cursor again, taken from the
// terminal's description while curses starts, so a handler can write it.
constexpr std::size_t LEAVING_SIZE = 64;
char leaving_text[LEAVING_SIZE] = {};
std::size_t leaving_length = 0;
// A terminal that fails this many reads in a row while the game is paused
// has gone away.
constexpr int PAUSED_READ_LIMIT = 12;
constexpr int NOTICE_WIDTH = 60;
// The descriptor curses writes to, and whether its output has been settled
// (see settle_curses_output).
int output_fd = STDOUT_FILENO;
bool output_settled = false;
// The game's window the terminal shows, as far as the game last refreshed
// one, for a line drawn over it to be put back.
window_id window_shown = window_id::main;

WINDOW* win(window_id w) { return w == window_id::overlay && overlay_win != nullptr ? overlay_win : stdscr; }

// A square's character and attributes, read without moving the cursor.
chtype cell_at(int row, int col, window_id w) {
    WINDOW* window = win(w);
    int y = getcury(window);
    int x = getcurx(window);
    chtype shown = mvwinch(window, row, col);
    wmove(window, y, x);
    return shown;
}

// Until a screen has once been ended and resumed, curses' cursor-motion
// routine flushes the output buffer after every move, so one refresh reached
// the terminal in as many writes as it had jumps. Ending and resuming once
// leaves that state for good, but both steps write (and the resume does not
// repeat the start-up sequence of the first refresh), so it is done right
// after the first refresh with the output pointed nowhere: the terminal
// already shows what the resume repaints, and keeps its modes, which curses
// then fails to set on /dev/null (it takes that for no terminal, which only
// matters to a line read in cooked mode; the game always reads in cbreak
// mode). No signal handler may write meanwhile.
void settle_curses_output() {
    if (output_settled) return;
    output_settled = true;
    int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere < 0) return;
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int terminal = dup(output_fd);
    if (terminal >= 0 && dup2(nowhere, output_fd) >= 0) {
        endwin();
        doupdate();
        // The keypad's mode too: the end turned it off, and the next read
        // would otherwise turn it on again on the terminal.
        keypad(stdscr, is_keypad(stdscr));
        dup2(terminal, output_fd);
    }
    if (terminal >= 0) close(terminal);
    close(nowhere);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

void show_window(WINDOW* window) {
    wrefresh(window);
    settle_curses_output();
}

// Keys are read by the game, which drops typed-ahead ones itself where it
// must; curses' own check for them polled the keyboard twice in a refresh.
void finish_curses_start(int fd) {
    typeahead(-1);
    output_fd = fd;
    output_settled = false;
}

}  // namespace

int screen_lines() { return capped_lines; }
int screen_cols() { return capped_cols; }

void set_screen_size(int height, int width) {
    capped_lines = height > 32 ? 32 : height;
    capped_cols = width > 80 ? 80 : width;
}

void put_char(int row, int col, char ch, window_id w) {
    chtype colour = w == window_id::main ? map_colour(row, ch) : 0;
    mvwaddch(win(w), row, col, static_cast<unsigned char>(ch) | colour);
}

void put_text(int row, int col, const char* text, window_id w) { mvwaddstr(win(w), row, col, text); }

void put_standout_char(int row, int col, char ch, window_id w) {
    wstandout(win(w));
    mvwaddch(win(w), row, col, static_cast<unsigned char>(ch));
    wstandend(win(w));
}

char char_at(int row, int col, window_id w) { return static_cast<char>(cell_at(row, col, w) & A_CHARTEXT); }

bool standout_at(int row, int col, window_id w) { return (cell_at(row, col, w) & A_STANDOUT) != 0; }

int colour_at(int row, int col, window_id w) {
    int pair = PAIR_NUMBER(cell_at(row, col, w));
    short foreground = -1;
    short background = -1;
    if (pair == 0 || pair_content(static_cast<short>(pair), &foreground, &background) != OK) return -1;
    return foreground;
}

bool bold_at(int row, int col, window_id w) { return (cell_at(row, col, w) & A_BOLD) != 0; }

void move_cursor(int row, int col, window_id w) { wmove(win(w), row, col); }
int cursor_row(window_id w) { return getcury(win(w)); }
int cursor_col(window_id w) { return getcurx(win(w)); }
void add_text(const char* text, window_id w) { waddstr(win(w), text); }
void add_char(char ch, window_id w) { waddch(win(w), static_cast<unsigned char>(ch)); }
void clear_to_line_end(window_id w) { wclrtoeol(win(w)); }

void clear_line(int row, window_id w) {
    wmove(win(w), row, 0);
    wclrtoeol(win(w));
}

void clear_window(window_id w) { wclear(win(w)); }
void refresh_window(window_id w) {
    window_shown = w;
    show_window(win(w));
}

void repaint_line(int row) {
    WINDOW* window = win(window_shown);
    touchline(window, row, 1);
    wrefresh(window);
}
void touch_window(window_id w) { touchwin(win(w)); }

void redraw_whole_screen() {
    clearok(curscr, TRUE);
    show_window(curscr);
}

void clear_on_next_refresh() { clearok(stdscr, TRUE); }
void ring_bell() { beep(); }

// Terminals differ in what the backspace key sends, so both backspace codes
// erase besides the terminal's own erase character (the key reader hands
// KEY_BACKSPACE on as the backspace code). Likewise Ctrl-U, the usual kill
// character, also kills: a terminal may report none.
bool is_erase_key(int key) { return key == erase_char() || key == '\b' || key == 127; }
bool is_kill_key(int key) { return key == kill_char() || key == ('U' & 0x1f); }

// The library's own line reader turns the terminal's signals off while it
// reads, so Ctrl-C could not end the program at the score list's prompt; this
// one reads key by key in the game's modes and echoes by itself.
void read_screen_line(char* target, int max_length, bool echoed) {
    int length = 0;
    // After a hang-up or termination the terminal is gone or put back:
    // reading stops with what was typed so far.
    while (!ending_cut_short()) {
        errno = 0;
        int key = wgetch(stdscr);
        if (key == ERR && errno == EINTR) continue;
        if (key == ERR || key == '\n' || key == '\r' || key == KEY_ENTER) break;
        int row = getcury(stdscr);
        int col = getcurx(stdscr);
        if (key == KEY_BACKSPACE || is_erase_key(key)) {
            if (length == 0) continue;
            --length;
            if (echoed) {
                mvwaddch(stdscr, row, col - 1, ' ');
                wmove(stdscr, row, col - 1);
            }
        } else if (is_kill_key(key)) {
            if (echoed) {
                mvwhline(stdscr, row, col - length, ' ', length);
                wmove(stdscr, row, col - length);
            }
            length = 0;
        } else if (key >= ' ' && key <= '~' && length < max_length) {
            target[length++] = static_cast<char>(key);
            if (echoed) waddch(stdscr, static_cast<chtype>(key));
        }
        show_window(stdscr);
    }
    target[length] = '\0';
}

int read_raw_key(window_id w) {
    errno = 0;
    int key = wgetch(win(w));
    if (key == ERR && errno == EINTR) return READ_INTERRUPTED;
    if (key == ERR && input_exhausted != nullptr && !is_nodelay(win(w))) input_exhausted();
    return key == ERR ? -1 : key;
}

void refresh_as_a_read_would(window_id w) {
    WINDOW* window = win(w);
    if (!is_wintouched(window) && (window->_flags & _HASMOVED) == 0) return;
    window_shown = w;
    wrefresh(window);
}

void on_input_exhausted(void (*handler)()) { input_exhausted = handler; }

void set_no_delay(bool on, window_id w) { nodelay(win(w), on ? TRUE : FALSE); }
void discard_typeahead() { flushinp(); }
int erase_char() { return static_cast<unsigned char>(erasechar()); }
int kill_char() { return static_cast<unsigned char>(killchar()); }
int line_speed() { return baudrate(); }

const char* key_name(int key) {
    const char* name = keyname(key);
    return name != nullptr ? name : "";
}

int named_key_code(const char* capability) {
    const char* sequence = tigetstr(capability);
    // tigetstr marks a capability that is no string with (char*)-1.
    if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return 0;
    int code = key_defined(sequence);
    return code > 0 ? code : 0;
}

int window_cols(window_id w) { return getmaxx(win(w)); }

namespace {

void add_leaving_capability(const char* capability) {
    const char* text = tigetstr(capability);
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
    std::size_t length = std::strlen(text);
    if (leaving_length + length >= LEAVING_SIZE) return;
    std::memcpy(leaving_text + leaving_length, text, length);
    leaving_length += length;
}

// However the process ends, the terminal is left as it was found.
void end_curses_at_exit() { end_curses(); }

}  // namespace

void start_curses() {
    // A lone Escape must come back at once; the key reader tells sequences
    // apart itself.
    set_escdelay(25);
    modes_saved = tcgetattr(STDIN_FILENO, &modes_before_curses) == 0;
    // Installed before curses starts, so that curses leaves size changes to
    // the game (it would otherwise cut the screen the game reads back) and
    // the suspend key too (its handler would run curses inside a signal).
    record_window_size_changes();
    record_suspend_requests();
    initscr();
    start_colours();
    finish_curses_start(STDOUT_FILENO);
    leaving_length = 0;
    add_leaving_capability("sgr0");
    add_leaving_capability("cnorm");
    add_leaving_capability("rmcup");
    std::atexit(end_curses_at_exit);
}

void restore_terminal_from_handler() {
    if (!modes_saved) return;
    // Output stopped with Ctrl-S must not hold the process: turning the
    // flow control off starts it again. Then the modes go back, and the
    // write never waits.
    struct termios flowing = modes_before_curses;
    flowing.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(STDIN_FILENO, TCSANOW, &flowing);
    tcflow(STDOUT_FILENO, TCOON);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_curses);
    int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags == -1) return;
    fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, leaving_text, leaving_length);
    written = write(STDOUT_FILENO, "\r\n", 2);
    fcntl(STDOUT_FILENO, F_SETFL, flags);
}

const char* terminal_refusal() {
    static char reason[160];
    if (isatty(STDIN_FILENO) != 1) return "the standard input is not a terminal";
    if (isatty(STDOUT_FILENO) != 1) return "the standard output is not a terminal";
    const char* type = std::getenv("TERM");
    if (type == nullptr || type[0] == '\0') return "no terminal type is set (TERM)";
    char shown[64];
    copy_printable_text(shown, type, sizeof shown);
    int error = 0;
    if (setupterm(type, STDOUT_FILENO, &error) != OK) {
        std::snprintf(reason, sizeof reason, "unknown terminal type \"%s\"", shown);
        return reason;
    }
    const char* addressing = tigetstr("cup");
    bool can_place_cursor = addressing != nullptr && addressing != reinterpret_cast<const char*>(-1);
    bool generic = tigetflag("gn") == 1 || tigetflag("hc") == 1;
    del_curterm(cur_term);
    if (!can_place_cursor || generic) {
        std::snprintf(reason, sizeof reason, "the terminal \"%s\" cannot place the cursor", shown);
        return reason;
    }
    return nullptr;
}

void start_curses_on(const char* terminal_type, std::FILE* output, std::FILE* input) {
    set_escdelay(25);
    test_screen = newterm(terminal_type, output, input);
    set_term(test_screen);
    finish_curses_start(fileno(output));
}

void close_curses_screen() {
    if (overlay_win != nullptr) delwin(overlay_win);
    overlay_win = nullptr;
    if (test_screen != nullptr) {
        endwin();
        delscreen(test_screen);
        test_screen = nullptr;
    }
}

void create_overlay_window() {
    if (overlay_win != nullptr) delwin(overlay_win);
    overlay_win = newwin(capped_lines, capped_cols, 0, 0);
}

void enable_keypad() {
    keypad(stdscr, TRUE);
    if (overlay_win != nullptr) keypad(overlay_win, TRUE);
}

void set_cbreak_noecho() {
    cbreak();
    noecho();
}

void end_curses() {
    if (isendwin() || stdscr == nullptr) return;
    endwin();
}

bool curses_active() { return stdscr != nullptr && !isendwin(); }
int terminal_lines() { return LINES; }
int terminal_cols() { return COLS; }

void suspend_screen() {
    wmove(stdscr, LINES - 1, 0);
    wrefresh(stdscr);
    endwin();
}

namespace {

// The real size of the terminal, which curses is no longer told about.
bool terminal_size_now(int& height, int& width) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    height = size.ws_row;
    width = size.ws_col;
    return true;
}

// The game keeps the size start-up chose for it.
bool terminal_holds_game(int height, int width) { return height >= capped_lines && width >= capped_cols; }

void show_too_small_notice(WINDOW* notice, int height, int width) {
    char text[3][NOTICE_WIDTH + 1];
    std::snprintf(text[0], sizeof text[0], "The terminal is too small: the game is paused.");
    std::snprintf(text[1], sizeof text[1], "Make it at least %d columns by %d lines.", capped_cols, capped_lines);
    std::snprintf(text[2], sizeof text[2], "(It has %d columns and %d lines now.)", width, height);
    werase(notice);
    int shown = std::min(width, NOTICE_WIDTH);
    for (int row = 0; row < 3 && row < height; ++row) {
        text[row][shown] = '\0';
        mvwaddstr(notice, row, 0, text[row]);
    }
    clearok(notice, TRUE);
    show_window(notice);
}

// Waits, dropping any keys, until the terminal is large enough again. False
// when the terminal stops answering.
bool pause_while_too_small(int height, int width) {
    WINDOW* notice = newwin(3, NOTICE_WIDTH, 0, 0);
    if (notice == nullptr) return true;
    show_too_small_notice(notice, height, width);
    int failed_reads = 0;
    bool answering = true;
    while (!terminal_holds_game(height, width)) {
        errno = 0;
        int key = wgetch(notice);
        if (key == ERR && errno != EINTR && ++failed_reads == PAUSED_READ_LIMIT) {
            answering = false;
            break;
        }
        if (key != ERR) failed_reads = 0;
        if (take_window_size_change() && terminal_size_now(height, width) && !terminal_holds_game(height, width))
            show_too_small_notice(notice, height, width);
    }
    delwin(notice);
    return answering;
}

// Whatever the terminal did to the old picture, it is painted again.
void repaint(window_id w) {
    window_shown = w;
    clearok(curscr, TRUE);
    touchwin(win(w));
    show_window(win(w));
}

}  // namespace

void suspend_on_request(window_id w) {
    if (!take_suspend_request()) return;
    suspend_screen();
    stop_until_continued();
    resume_screen();
    repaint(w);
}

bool fit_screen_to_terminal(window_id w) {
    if (!take_window_size_change()) return false;
    int height = capped_lines;
    int width = capped_cols;
    bool paused = terminal_size_now(height, width) && !terminal_holds_game(height, width);
    if (paused && !pause_while_too_small(height, width)) return true;
    repaint(w);
    return paused;
}

void resume_screen() {
    noecho();
    cbreak();
    clearok(stdscr, TRUE);
}
