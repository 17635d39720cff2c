// The key reader: terminal escape sequences, keypad and cursor keys become
// the game's command letters.
#pragma once

#include "display/screen.h"

constexpr int ESCAPE = 27;
constexpr int CTRL(char letter) { return letter & 0x1f; }

// The next key, translated; always a 7-bit value.
int read_key(window_id w = window_id::main);
// A key for a command or an answer; Ctrl-C and the null key open the quit
// dialogue and, if the player stays, give Escape.
int read_char(window_id w = window_id::main);
// The quit dialogue those keys open, called with 0.
void on_quit_key(void (*dialogue)(int signal_number));
// What ends the game when the keyboard fails twelve reads in a row (the
// emergency save), called with 0; the process ends with status 1 after it.
void on_lost_keyboard(void (*save)(int signal_number));
// Reads keys until `key` comes ("\n" accepts "\r" too).
void wait_for_key(window_id w, int key);
void flush_typeahead();
// The text a key is shown as, such as "^A".
const char* printable_form(int key);
// Forgets held keys and counters (a new game, or a test).
void reset_key_reader();
