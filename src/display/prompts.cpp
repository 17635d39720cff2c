// The line editor behind names, option values and numbers.
#include "display/prompts.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/file_paths.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "platform/hosted_mode.h"

namespace {

constexpr int TEXT_LIMIT = 50;

bool is_printable(int ch) { return ch >= 32 && ch <= 126; }

int shown_width(char ch) {
    return static_cast<int>(std::strlen(printable_form(static_cast<unsigned char>(ch))));
}

// The answer stays on the prompt's line: a character that would reach the
// line's last column is refused, since the cursor would then wrap and the
// line below (the map, on the main screen) would be written over.
bool fits_on_line(int width, window_id w) { return cursor_col(w) + width < window_cols(w); }

void show_typed(char ch, window_id w) { add_text(printable_form(static_cast<unsigned char>(ch)), w); }

// Shows as much of a text as fits on the rest of the line.
void show_fitting(const char* text, window_id w) {
    for (; *text != '\0' && fits_on_line(shown_width(*text), w); ++text) show_typed(*text, w);
}

// Steps the cursor back over shown text, onto the line above when the text
// had wrapped.
void move_cursor_back(int width, window_id w) {
    int row = cursor_row(w);
    int col = cursor_col(w) - width;
    int line_width = window_cols(w);
    while (col < 0 && row > 0 && line_width > 0) {
        col += line_width;
        --row;
    }
    move_cursor(row, col < 0 ? 0 : col, w);
}

// The decimal value of a leading number (blanks and a sign allowed); 0 when
// there are no digits. Long numbers wrap as the 16-bit target does.
int16_t decimal_value(const char* text) {
    while (*text == ' ') ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = static_cast<uint16_t>(value * 10 + (*text - '0'));
    return static_cast<int16_t>(negative ? static_cast<uint16_t>(0u - value) : value);
}

}  // namespace

void copy_printable(char* target, const char* source, int length) {
    int n = 0;
    for (int i = 0; i < length && i < TEXT_LIMIT && source[i] != '\0'; ++i)
        if (is_printable(static_cast<unsigned char>(source[i]))) target[n++] = source[i];
    target[n] = '\0';
}

// Where "~" stands for the home folder and how a hosted game shows it: there
// no folder of the host may show, and the player's folder is the working
// folder, so "~" shows as "~/" and names the folder without a path.
constexpr char HOSTED_HOME[] = "~/";
constexpr int HOSTED_HOME_WIDTH = 2;

int get_text(char* target, window_id w) {
    int start_row = cursor_row(w);
    int start_col = cursor_col(w);
    char typed[TEXT_LIMIT + 1] = {};
    int count = 0;
    bool hosted_home = false;  // "~/" shown before what is typed
    int result = TEXT_ACCEPTED;
    refresh_window(w);
    // read_char never fails: the key reader retries failed reads itself.
    for (int key = read_char(w); key != '\n'; key = read_char(w)) {
        if (key == '\r') break;
        if (key == ESCAPE) {
            result = TEXT_QUIT;
            break;
        }
        bool nothing_typed = count == 0 && !hosted_home;
        if (is_erase_key(key)) {
            if (count > 0) {
                move_cursor_back(shown_width(typed[--count]), w);
            } else if (hosted_home) {
                move_cursor_back(HOSTED_HOME_WIDTH, w);
                hosted_home = false;
            }
        } else if (is_kill_key(key)) {
            count = 0;
            hosted_home = false;
            move_cursor(start_row, start_col, w);
        } else if (nothing_typed && key == '-' && w != window_id::main) {
            result = TEXT_BACK;
            break;
        } else if (nothing_typed && key == '~' && hosted_mode()) {
            if (fits_on_line(HOSTED_HOME_WIDTH, w)) {
                add_text(HOSTED_HOME, w);
                hosted_home = true;
            } else {
                ring_bell();
            }
        } else if (hosted_home && count == 0 && key == '/') {
            // "~/" shows its "/" already; further ones name the same folder.
        } else if (nothing_typed && key == '~') {
            const char* home = home_folder_path();
            while (count < TEXT_LIMIT && home[count] != '\0' && fits_on_line(shown_width(home[count]), w)) {
                typed[count] = home[count];
                show_typed(typed[count++], w);
            }
        } else if (count < TEXT_LIMIT && is_printable(key) && fits_on_line(1, w)) {
            typed[count++] = static_cast<char>(key);
            show_typed(static_cast<char>(key), w);
        } else {
            ring_bell();
        }
        clear_to_line_end(w);
        refresh_window(w);
    }
    if (count > 0) copy_printable(target, typed, count);
    move_cursor(start_row, start_col, w);
    show_fitting(hosted_home ? (HOSTED_HOME + std::string(target)).c_str() : target, w);
    add_char('\n', w);
    refresh_window(w);
    if (w == window_id::main) msg_column += count + (hosted_home ? HOSTED_HOME_WIDTH : 0);
    return result;
}

int get_number(int16_t* target, window_id w) {
    char answer[TEXT_LIMIT + 1] = {};
    int result = get_text(answer, w);
    if (result == TEXT_ACCEPTED) *target = decimal_value(answer);
    return result;
}
