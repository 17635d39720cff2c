#include "persistence/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_paths.h"
#include "core/game_state.h"
#include "core/text.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/prompts.h"
#include "display/screen.h"
#include "persistence/scramble.h"
#include "platform/hosted_mode.h"
#include "platform/input_points.h"
#include "platform/playback_switch.h"

namespace {

constexpr int TEXT_VALUE_LIMIT = 50;

// Null for a text option. Callers therefore test the kind before they dereference the result, or
// stay within OPT_TERSE to OPT_PASSGO, which are the switches.
bool* switch_value(int index) {
    switch (index) {
        case OPT_TERSE: return &game.terse;
        case OPT_FLUSH: return &game.flush;
        case OPT_JUMP: return &game.jump;
        case OPT_STEP: return &game.step;
        case OPT_ASKME: return &game.askme;
        case OPT_PASSGO: return &game.passgo;
        default: return nullptr;
    }
}

struct text_field {
    char* text;
    std::size_t size;
};

// An index other than the name or the fruit yields the save file path, so a switch's index must
// not be passed here.
text_field text_value(int index) {
    switch (index) {
        case OPT_NAME: return {game.player_name, sizeof game.player_name};
        case OPT_FRUIT: return {game.fruit_name, sizeof game.fruit_name};
        default: return {save_file_path, sizeof save_file_path};
    }
}

bool is_letter(char ch) { return std::isalpha(static_cast<unsigned char>(ch)) != 0; }

// "ju" fits "jump", while "jumps" fails on the length test.
bool begins(const char* name, const char* word, std::size_t length) {
    return std::strlen(name) >= length && std::strncmp(name, word, length) == 0;
}

struct option_match {
    int index;
    bool value;
};

option_match match_word(const char* word, std::size_t length) {
    for (int i = 0; i < OPTION_COUNT; ++i) {
        const option_row& row = option_table[i];
        if (begins(row.name, word, length)) return {i, true};
        // A bare "no" names no switch: its empty rest would begin them all.
        if (row.kind == option_kind::switch_option && length > 2 && std::strncmp(word, "no", 2) == 0 &&
            begins(row.name, word + 2, length - 2))
            return {i, false};
    }
    return {-1, false};
}

// Sets a text option from the value at `value`; returns where the value
// ends. A word with nothing after it sets nothing.
const char* set_text_option(int index, const char* value) {
    while (*value == '=') ++value;
    if (*value == '\0') return value;
    // The value runs on to a comma or the end of the string, so it may hold spaces: "fruit=ripe
    // mango,terse" gives "ripe mango", and the returned pointer stands on the comma.
    const char* end = value + 1;
    while (*end != '\0' && *end != ',') ++end;
    char typed[TEXT_VALUE_LIMIT + 1];
    text_field field = text_value(index);
    if (*value == '~') {
        // "~/saves/one" loses the tilde and the slashes after it, and "saves/one" is joined to the
        // home folder path with nothing put in between.
        const char* rest = value + 1;
        while (rest < end && *rest == '/') ++rest;
        copy_printable(typed, rest, static_cast<int>(end - rest));
        // The home folder may be longer than the field: the value is cut.
        std::snprintf(field.text, field.size, "%s%s", home_folder_path(), typed);
    } else {
        copy_printable(typed, value, static_cast<int>(end - value));
        copy_text(field.text, typed, field.size);
    }
    return end;
}

void show_value(int index) {
    if (option_table[index].kind == option_kind::switch_option)
        add_text(*switch_value(index) ? "True" : "False", window_id::overlay);
    else if (index == OPT_FILE)
        add_text(shown_path(save_file_path).c_str(), window_id::overlay);
    else
        add_text(text_value(index).text, window_id::overlay);
}

// The bytes are scrambled in a local copy, so the live option stays readable. That copy limits
// `size` to NAME_SIZE. A partial write counts as a failure.
bool write_field(int fd, const void* bytes, std::size_t size) {
    uint8_t buffer[NAME_SIZE];
    std::memcpy(buffer, bytes, size);
    scramble_bytes(buffer, size);
    return write(fd, buffer, size) == static_cast<ssize_t>(size);
}

// The target is touched only after a complete read, so an option keeps its value when the file
// ends early.
bool read_field(int fd, void* target, std::size_t size) {
    uint8_t buffer[NAME_SIZE];
    if (read(fd, buffer, size) != static_cast<ssize_t>(size)) return false;
    scramble_bytes(buffer, size);
    std::memcpy(target, buffer, size);
    return true;
}

// The options screen's own line for a refused file name, under the options.
constexpr int REFUSAL_ROW = OPTION_COUNT + 1;

// A hosted player's "file" keeps only a name of the player's folder: a new
// value that is refused goes back to the one before, and is asked again.
int edit_save_file(text_field field) {
    const int row = cursor_row(window_id::overlay);
    const int col = cursor_col(window_id::overlay);
    char before[SAVE_PATH_SIZE];
    copy_text(before, field.text, sizeof before);
    bool refused = false;
    for (;;) {
        int result = get_text(field.text, window_id::overlay);
        const char* refusal = std::strcmp(field.text, before) == 0 ? nullptr : refusal_of_typed_name(field.text);
        if (refusal == nullptr) {
            const int next_row = cursor_row(window_id::overlay);
            if (refused) clear_line(REFUSAL_ROW, window_id::overlay);
            // The line editor shows the path as kept; a hosted screen shows
            // none of the host's folders.
            if (hosted_mode()) {
                move_cursor(row, col, window_id::overlay);
                add_text(shown_path(field.text).c_str(), window_id::overlay);
                clear_to_line_end(window_id::overlay);
            }
            move_cursor(next_row, 0, window_id::overlay);
            return result;
        }
        copy_text(field.text, before, field.size);
        // Worded as on the message line, which starts it with a capital.
        std::string shown = refusal;
        shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
        put_text(REFUSAL_ROW, 0, shown.c_str(), window_id::overlay);
        clear_to_line_end(window_id::overlay);
        refused = true;
        move_cursor(row, col, window_id::overlay);
        add_text(shown_path(before).c_str(), window_id::overlay);
        clear_to_line_end(window_id::overlay);
        move_cursor(row, col, window_id::overlay);
    }
}

int edit_text(int index) {
    text_field field = text_value(index);
    if (index == OPT_FILE) return edit_save_file(field);
    return get_text(field.text, window_id::overlay);
}

int edit_option(int index) {
    if (option_table[index].kind == option_kind::switch_option) return edit_switch(switch_value(index), window_id::overlay);
    return edit_text(index);
}

void edit_all_options() {
    // Going back returns to the line the previous option was edited on: a
    // text's editor has already ended its line when it hands back "-", a
    // switch's has not, so the cursor alone cannot say where that is.
    int option_row[OPTION_COUNT] = {};
    move_cursor(0, 0, window_id::overlay);
    for (int index = 0; index < OPTION_COUNT;) {
        option_row[index] = cursor_row(window_id::overlay);
        add_text(option_table[index].prompt, window_id::overlay);
        int result = edit_option(index);
        if (result == TEXT_QUIT) return;
        if (result != TEXT_BACK) {
            ++index;
        } else if (index == 0) {
            ring_bell();
            move_cursor(0, 0, window_id::overlay);
        } else {
            --index;
            move_cursor(option_row[index], 0, window_id::overlay);
        }
    }
}

// The folder the options file names, one level only: a settings folder that
// a new account lacks, never a whole invented path.
bool make_options_folder() {
    char folder[OPTIONS_PATH_SIZE];
    copy_text(folder, options_file_path, OPTIONS_PATH_SIZE);
    char* last_separator = std::strrchr(folder, '/');
    // With no separator, or only the leading one, there is no folder to make.
    if (last_separator == nullptr || last_separator == folder) return false;
    *last_separator = '\0';
    // Also false when the folder already exists or its parent is missing; the caller then does not
    // open the file a second time.
    return mkdir(folder, 0700) == 0;
}

}  // namespace

int edit_switch(bool* value, window_id w) {
    int row = cursor_row(w);
    int col = cursor_col(w);
    add_text(*value ? "True" : "False", w);
    // Enter accepts the value as it stands, while t and f set it and accept at once. Other keys,
    // apart from those that quit or go back, bring up the hint and wait again.
    for (;;) {
        move_cursor(row, col, w);
        refresh_window(w);
        int key = read_char(w);
        if (key == 't' || key == 'T') *value = true;
        if (key == 'f' || key == 'F') *value = false;
        if (key == 't' || key == 'T' || key == 'f' || key == 'F' || key == '\n' || key == '\r') {
            move_cursor(row, col, w);
            add_text(*value ? "True" : "False", w);
            // Leaves the cursor on the next option's line, as edit_all_options expects.
            add_char('\n', w);
            return TEXT_ACCEPTED;
        }
        if (key == ESCAPE || key == CTRL('G')) return TEXT_QUIT;
        // The cursor is still on this option's row, from which edit_all_options steps up by one.
        if (key == '-') return TEXT_BACK;
        put_text(row, col + 10, "(T or F)", w);
    }
}

void read_options_file() {
    int fd = open(options_file_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    bool more = true;
    // The file has no marks between its fields, so they are read in the order and sizes that
    // save_options_file writes. The first short read stops the rest: a file of three bytes sets
    // terse, flush and jump only.
    for (int index = OPT_TERSE; more && index <= OPT_PASSGO; ++index) {
        uint8_t flag = 0;
        more = read_field(fd, &flag, 1);
        if (more) *switch_value(index) = flag != 0;
    }
    if (more) more = read_field(fd, game.player_name, NAME_SIZE);
    if (more) read_field(fd, game.fruit_name, NAME_SIZE);
    // A file from elsewhere may leave a field without its end.
    game.player_name[NAME_SIZE - 1] = '\0';
    game.fruit_name[NAME_SIZE - 1] = '\0';
    close(fd);
}

namespace {

// A name that begins with a blank or "!" is not kept.
void forget_marked_name() {
    if (game.player_name[0] == ' ' || game.player_name[0] == '!') game.player_name[0] = '\0';
}

// The switches, the name and the fruit, as the options file keeps them.
options_outcome write_options_file() {
    int fd = open(options_file_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A new account may have no settings folder yet; make it rather than lose
    // the options without a word.
    if (fd < 0 && errno == ENOENT && make_options_folder())
        fd = open(options_file_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return OPTIONS_UNOPENED;
    forget_marked_name();
    bool written = true;
    for (int index = OPT_TERSE; index <= OPT_PASSGO; ++index) {
        uint8_t flag = *switch_value(index) ? 1 : 0;
        written = write_field(fd, &flag, 1) && written;
    }
    written = write_field(fd, game.player_name, NAME_SIZE) && written;
    written = write_field(fd, game.fruit_name, NAME_SIZE) && written;
    written = close(fd) == 0 && written;
    return written ? OPTIONS_WRITTEN : OPTIONS_FAILED;
}

}  // namespace

void save_options_file() {
    // A playback writes no file: it takes what the recorded game's write did.
    int outcome = outside_outcome(input_point::options_written,
                                  playback_running() ? OPTIONS_UNOPENED : write_options_file());
    if (outcome == OPTIONS_UNOPENED) return;
    if (playback_running()) forget_marked_name();
    show_message(outcome == OPTIONS_WRITTEN ? "you save the current options in a file"
                                            : "the options file could not be written");
}

// In "terse,name=Bob,nojump" the first word turns terse on. "name" stops at the '=', and
// set_text_option takes over behind it and returns at the next comma. "nojump" then turns jump
// off. A word that fits no option is passed over.
void parse_options(const char* text) {
    const char* at = text;
    while (*at != '\0') {
        const char* word = at;
        while (is_letter(*at)) ++at;
        option_match match = match_word(word, static_cast<std::size_t>(at - word));
        if (match.index >= 0) {
            if (option_table[match.index].kind == option_kind::switch_option)
                *switch_value(match.index) = match.value;
            else if (*at != '\0')
                at = set_text_option(match.index, at + 1);
        }
        while (*at != '\0' && !is_letter(*at)) ++at;
    }
}

void options_screen() {
    clear_window(window_id::overlay);
    move_cursor(0, 0, window_id::overlay);
    for (int index = 0; index < OPTION_COUNT; ++index) {
        add_text(option_table[index].prompt, window_id::overlay);
        show_value(index);
        add_char('\n', window_id::overlay);
    }
    edit_all_options();
    put_text(screen_lines() - 1, 0, "--Press space to continue--", window_id::overlay);
    refresh_window(window_id::overlay);
    wait_for_key(window_id::overlay, ' ');
    // The overlay has covered the main window, so all of that window is marked for redrawing;
    // otherwise remains of the options could stay on the screen.
    clear_on_next_refresh();
    touch_window();
}
