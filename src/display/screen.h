// The one place the game touches curses. The main window holds what the
// player has seen and is read back by the game; the overlay is the
// full-screen window for help, inventories and the wizard's map.
#pragma once

#include <cstdint>
#include <cstdio>

enum class window_id : uint8_t { main, overlay };

// Size of the playing screen, capped at 80 columns and 32 lines.
int screen_lines();
int screen_cols();
void set_screen_size(int lines, int cols);

void put_char(int row, int col, char ch, window_id w = window_id::main);
void put_text(int row, int col, const char* text, window_id w = window_id::main);
void put_standout_char(int row, int col, char ch, window_id w = window_id::main);
// What the window shows at a square; the cursor stays where it was.
char char_at(int row, int col, window_id w = window_id::main);
// Whether the window draws that square in standout; the cursor stays too.
bool standout_at(int row, int col, window_id w = window_id::main);
// The colour a square is drawn in (a curses colour number), or -1 for the
// terminal's own; and whether it is drawn bold.
int colour_at(int row, int col, window_id w = window_id::main);
bool bold_at(int row, int col, window_id w = window_id::main);
void move_cursor(int row, int col, window_id w = window_id::main);
int cursor_row(window_id w = window_id::main);
int cursor_col(window_id w = window_id::main);
void add_text(const char* text, window_id w = window_id::main);
void add_char(char ch, window_id w = window_id::main);
void clear_to_line_end(window_id w = window_id::main);
void clear_line(int row, window_id w = window_id::main);
void clear_window(window_id w = window_id::main);
void refresh_window(window_id w = window_id::main);
// Paints a line again from the game's window last refreshed, over whatever
// was drawn on the terminal there since.
void repaint_line(int row);
// Marks every line of the window changed, for a full repaint.
void touch_window(window_id w = window_id::main);
// Clears the physical screen at the next refresh and paints everything again.
void redraw_whole_screen();
// The next refresh of the main window starts from a cleared terminal.
void clear_on_next_refresh();
void ring_bell();
// Reads a line of at most `max_length` printable characters, shown as typed
// when `echoed`; the erase and kill keys work on it.
void read_screen_line(char* target, int max_length, bool echoed);
// The keys that erase the last character typed, and the whole text.
bool is_erase_key(int key);
bool is_kill_key(int key);

// Raw key read from a window: the curses key code, -1 when the read fails,
// or READ_INTERRUPTED when a signal cut the wait short.
constexpr int READ_INTERRUPTED = -2;
int read_raw_key(window_id w = window_id::main);
// The refresh a key read makes first, for a playback that takes its keys
// from a recording instead of the terminal.
void refresh_as_a_read_would(window_id w);
// After a change of the terminal's size: while the terminal is smaller than
// the game's screen, a notice is shown and the game waits (keys typed then
// are dropped); then window `w` is painted again in full. The game's size
// never changes. True when the game had to wait.
bool fit_screen_to_terminal(window_id w);
// After the suspend key: puts the screen away, stops the game until the shell
// continues it, and paints window `w` again.
void suspend_on_request(window_id w);
// Called when a waiting read finds no more input (the tests' virtual terminal
// uses it to stop a scripted game once its keys run out).
void on_input_exhausted(void (*handler)());
void set_no_delay(bool on, window_id w = window_id::main);
void discard_typeahead();
int erase_char();
int kill_char();
int line_speed();
// The curses library's printable form of a key, such as "^A".
const char* key_name(int key);
// The key code curses gives the terminal's key of a terminfo capability
// (such as "kLFT5"); 0 when the terminal has no such key.
int named_key_code(const char* capability);
// The width of the window in columns.
int window_cols(window_id w = window_id::main);

// Curses life cycle.
void start_curses();
// Starts curses on given streams instead of the terminal (the tests' virtual
// terminal).
void start_curses_on(const char* terminal_type, std::FILE* output, std::FILE* input);
// Ends and frees the screen made by start_curses_on.
void close_curses_screen();
void create_overlay_window();
void enable_keypad();
void set_cbreak_noecho();
void end_curses();
// Safe inside a signal handler: puts back the terminal modes that start_curses
// found, leaves the full-screen mode and shows the cursor, without curses and
// without waiting on a stopped terminal.
void restore_terminal_from_handler();
// Why the game cannot run on this terminal (standard input or output that is
// no terminal, an unknown type, no cursor addressing); null when it can.
const char* terminal_refusal();
bool curses_active();
int terminal_lines();
int terminal_cols();
// Leaves curses for a shell escape and comes back to it.
void suspend_screen();
void resume_screen();
