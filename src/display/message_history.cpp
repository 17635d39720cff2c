#include "display/message_history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "display/key_input.h"
#include "display/message_line.h"
#include "display/screen.h"

namespace {

// A ring of the newest texts, whole: a message longer than the line is kept
// as it was built.
char texts[HISTORY_LENGTH][MESSAGE_SIZE] = {};
int counts[HISTORY_LENGTH] = {};
int oldest = 0;
int kept = 0;

int slot_of(int index) { return (oldest + index) % HISTORY_LENGTH; }

constexpr const char* CONTINUE_PROMPT = "--Press space to continue--";

// Cuts a text into lines of at most `width` characters, at a blank where
// there is one.
void wrap_into(std::vector<std::string>& lines, const std::string& text, std::size_t width) {
    std::size_t start = 0;
    while (text.size() - start > width) {
        std::size_t cut = text.rfind(' ', start + width);
        if (cut == std::string::npos || cut <= start) cut = start + width;
        lines.push_back(text.substr(start, cut - start));
        start = cut;
        while (start < text.size() && text[start] == ' ') ++start;
    }
    if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
}

std::vector<std::string> history_lines(std::size_t width) {
    std::vector<std::string> lines;
    for (int i = 0; i < kept; ++i) {
        history_entry entry = history_at(i);
        std::string text = entry.text;
        if (entry.count > 1) text += " (x" + std::to_string(entry.count) + ")";
        wrap_into(lines, text, width);
    }
    if (lines.empty()) lines.emplace_back("No messages yet.");
    return lines;
}

// One page of lines, drawn so that its last line stands just above the
// prompt. False when the player leaves with Escape.
bool show_history_page(const std::vector<std::string>& lines, std::size_t first, int page_lines) {
    clear_window(window_id::overlay);
    std::size_t count = std::min(lines.size() - first, static_cast<std::size_t>(page_lines));
    int top = page_lines - static_cast<int>(count);
    for (std::size_t i = 0; i < count; ++i)
        put_text(top + static_cast<int>(i), 0, lines[first + i].c_str(), window_id::overlay);
    put_text(screen_lines() - 1, 0, CONTINUE_PROMPT, window_id::overlay);
    refresh_window(window_id::overlay);
    for (;;) {
        int key = read_char(window_id::overlay);
        if (key == ' ') return true;
        if (key == ESCAPE) return false;
    }
}

}  // namespace

void remember_message(const char* text) {
    if (text[0] == '\0') return;
    if (kept > 0) {
        int newest = slot_of(kept - 1);
        if (std::strcmp(texts[newest], text) == 0) {
            ++counts[newest];
            return;
        }
    }
    int slot;
    if (kept < HISTORY_LENGTH) {
        slot = slot_of(kept++);
    } else {
        slot = oldest;
        oldest = (oldest + 1) % HISTORY_LENGTH;
    }
    copy_text(texts[slot], text, MESSAGE_SIZE);
    counts[slot] = 1;
}

int history_size() { return kept; }

history_entry history_at(int index) {
    int slot = slot_of(index);
    return history_entry{texts[slot], counts[slot]};
}

void forget_message_history() {
    oldest = 0;
    kept = 0;
}

// The pages run from the oldest line; the last one is full and ends with the
// newest message, even when that repeats lines of the page before.
void show_message_history() {
    int page_lines = screen_lines() - 1;
    std::vector<std::string> lines = history_lines(static_cast<std::size_t>(screen_cols()));
    std::size_t last_first = lines.size() > static_cast<std::size_t>(page_lines) ? lines.size() - page_lines : 0;
    for (std::size_t first = 0;; first += static_cast<std::size_t>(page_lines)) {
        if (first > last_first) first = last_first;
        if (!show_history_page(lines, first, page_lines) || first == last_first) break;
    }
    touch_window();
    clear_on_next_refresh();
    refresh_window();
}
