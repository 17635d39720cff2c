#include "display/screen.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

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

}  // namespace

int screen_lines() { return capped_lines; }
int screen_cols() { return capped_cols; }

void set_screen_size(int lines, int cols) {
    capped_lines = lines > 32 ? 32 : lines;
    capped_cols = cols > 80 ? 80 : cols;
}

void put_char(int row, int col, char ch, window_id w) {
    mvwaddch(win(w), row, col, static_cast<unsigned char>(ch));
}

void put_text(int row, int col, const char* text, window_id w) { mvwaddstr(win(w), row, col, text); }

void put_standout_char(int row, int col, char ch, window_id w) {
    wstandout(win(w));
    mvwaddch(win(w), row, col, static_cast<unsigned char>(ch));
    wstandend(win(w));
}

char char_at(int row, int col, window_id w) { return static_cast<char>(cell_at(row, col, w) & A_CHARTEXT); }

bool standout_at(int row, int col, window_id w) { return (cell_at(row, col, w) & A_STANDOUT) != 0; }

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
void refresh_window(window_id w) { wrefresh(win(w)); }
void touch_window(window_id w) { touchwin(win(w)); }

void redraw_whole_screen() {
    clearok(curscr, TRUE);
    wrefresh(curscr);
}

void clear_on_next_refresh() { clearok(stdscr, TRUE); }
void ring_bell() { beep(); }

void set_echo(bool on) {
    if (on)
        echo();
    else
        noecho();
}

void read_screen_line(char* target, int max_length) {
    if (wgetnstr(stdscr, target, max_length) == ERR) target[0] = '\0';
}

int read_raw_key(window_id w) {
    int key = wgetch(win(w));
    if (key == ERR && input_exhausted != nullptr && !is_nodelay(win(w))) input_exhausted();
    return key == ERR ? -1 : key;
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

void start_curses() {
    // A lone Escape must come back at once; the key reader tells sequences
    // apart itself.
    set_escdelay(25);
    modes_saved = tcgetattr(STDIN_FILENO, &modes_before_curses) == 0;
    initscr();
}

void restore_terminal_from_handler() {
    if (!modes_saved) return;
    tcflow(STDIN_FILENO, TCOON);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes_before_curses);
}

void start_curses_on(const char* terminal_type, std::FILE* output, std::FILE* input) {
    set_escdelay(25);
    test_screen = newterm(terminal_type, output, input);
    set_term(test_screen);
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

void resume_screen() {
    noecho();
    cbreak();
    clearok(stdscr, TRUE);
}
