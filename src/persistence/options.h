// The player's options: the options file, the GROLTOPTS string and the
// options screen.
#pragma once

#include <cstdint>

#include "display/screen.h"

enum option_index : int8_t {
    OPT_TERSE, OPT_FLUSH, OPT_JUMP, OPT_STEP, OPT_ASKME, OPT_PASSGO, OPT_NAME, OPT_FRUIT, OPT_FILE,
    OPTION_COUNT
};

enum class option_kind : uint8_t { switch_option, text_option };

struct option_row {
    const char* name;
    const char* prompt;
    option_kind kind;
};

// In the order of the options screen and of matching in an options string.
inline constexpr option_row option_table[] = {
    {"terse", "Terse output: ", option_kind::switch_option},
    {"flush", "Flush typeahead during battle: ", option_kind::switch_option},
    {"jump", "Show position only at end of run: ", option_kind::switch_option},
    {"step", "Do inventories one line at a time: ", option_kind::switch_option},
    {"askme", "Ask me about unidentified things: ", option_kind::switch_option},
    {"passgo", "Follow turnings in passageways: ", option_kind::switch_option},
    {"name", "Name: ", option_kind::text_option},
    {"fruit", "Fruit: ", option_kind::text_option},
    {"file", "Save file: ", option_kind::text_option},
};
static_assert(sizeof option_table / sizeof option_table[0] == OPTION_COUNT);

// The options file holds the six switches and the name and fruit fields.
constexpr int OPTIONS_FILE_SIZE = 166;

// A missing file changes nothing; a short one sets what it holds.
void read_options_file();
// Ctrl-V.
void save_options_file();
// Applies an options string such as "terse,name=Bob,nojump".
void parse_options(const char* text);
// The "o" command.
void options_screen();
// Edits a switch on the window with "t" or "f"; the result is that of
// get_text: accepted, quit the screen, or back to the option before.
int edit_switch(bool* value, window_id w);
