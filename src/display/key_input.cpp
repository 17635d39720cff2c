// Placeholder key reader: plain keys only.
#include "display/key_input.h"

#include "core/startup.h"

int read_key(window_id w) {
    int key;
    while ((key = read_raw_key(w)) == -1) {
    }
    return key & 0x7f;
}

int read_char(window_id w) {
    int key = read_key(w);
    if (key == CTRL('C') || key == 0) {
        quit_game(0);
        return ESCAPE;
    }
    return key;
}

void wait_for_key(window_id w, int key) {
    for (;;) {
        int got = read_char(w);
        if (got == key || (key == '\n' && got == '\r')) return;
    }
}

void flush_typeahead() { discard_typeahead(); }
const char* printable_form(int key) { return key_name(key); }
void reset_key_reader() {}
