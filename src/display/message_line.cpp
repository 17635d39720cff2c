#include "display/message_line.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "core/game_state.h"
#include "core/text.h"
#include "display/key_input.h"
#include "display/message_history.h"
#include "display/screen.h"

int msg_column = 0;

namespace {

char message_text[MESSAGE_SIZE] = {};
int pending_length = 0;
char remembered[NAME_SIZE] = {};
// Set for a message whose first letter must stay as it is; the remembered
// message keeps that with its text, so Ctrl-R shows it as it was shown.
bool keep_first_letter = false;
bool remembered_as_typed = false;
void (*redraw_before_more)() = nullptr;

void append_message(const char* format, va_list args) {
    append_formatted(message_text, MESSAGE_SIZE, pending_length, format, args);
}

// The message line is one screen line: a longer message is shown cut and
// "--More--" is kept on the line, so nothing spills into the map, which the
// game reads back from the screen. (The line is cleared before it is
// written: a full line leaves the cursor at the start of the next one.)
constexpr const char* MORE_PROMPT = "--More--";
constexpr int MORE_WIDTH = 8;

int more_column() {
    int last = screen_cols() - MORE_WIDTH;
    return msg_column < last ? msg_column : last;
}

void put_message_line(const char* text) {
    char line[MAP_COLS + 1];
    copy_text(line, text, static_cast<std::size_t>(screen_cols()) + 1);
    put_text(0, 0, line);
}

}  // namespace

void show_message(const char* format, ...) {
    if (format[0] == '\0') {
        clear_line(0);
        msg_column = 0;
        return;
    }
    va_list args;
    va_start(args, format);
    append_message(format, args);
    va_end(args);
    end_message();
}

void add_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append_message(format, args);
    va_end(args);
}

void end_message() {
    // Taken at once: a quit question opened at the "--More--" below is a
    // message of its own and keeps the usual rule.
    bool keep_case = keep_first_letter;
    keep_first_letter = false;
    if (game.keep_last_message) {
        std::strncpy(remembered, message_text, NAME_SIZE - 1);
        remembered[NAME_SIZE - 1] = '\0';
        remembered_as_typed = keep_case;
    }
    if (msg_column != 0) {
        if (redraw_before_more != nullptr) redraw_before_more();
        put_text(0, more_column(), MORE_PROMPT);
        refresh_window();
        wait_for_key(window_id::main, ' ');
    }
    unsigned char first = static_cast<unsigned char>(message_text[0]);
    if (std::islower(first) && message_text[1] != ')' && !keep_case)
        message_text[0] = static_cast<char>(std::toupper(first));
    clear_line(0);
    put_message_line(message_text);
    remember_message(message_text);
    msg_column = static_cast<int>(std::strlen(message_text));
    pending_length = 0;
    message_text[0] = '\0';
    refresh_window();
}

void show_plain_message(const char* text) { show_message("%s", text); }

void show_message_as_typed(const char* text) {
    keep_first_letter = true;
    show_plain_message(text);
}

const char* last_message() { return remembered; }

void repeat_last_message() {
    char copy[NAME_SIZE];
    std::strcpy(copy, remembered);
    if (remembered_as_typed)
        show_message_as_typed(copy);
    else
        show_plain_message(copy);
}

held_message take_pending_message() {
    held_message held{};
    std::memcpy(held.text, message_text, sizeof held.text);
    held.length = pending_length;
    pending_length = 0;
    message_text[0] = '\0';
    return held;
}

void put_back_pending_message(const held_message& held) {
    std::memcpy(message_text, held.text, sizeof message_text);
    pending_length = held.length;
}

void reset_message_line() {
    msg_column = 0;
    pending_length = 0;
    message_text[0] = '\0';
    remembered[0] = '\0';
    remembered_as_typed = false;
    keep_first_letter = false;
    forget_message_history();
}

void on_more_pause(void (*redraw)()) { redraw_before_more = redraw; }
