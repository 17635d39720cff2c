#include "display/message_history.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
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

// A screen line of the history and the message it belongs to, counted from
// 1 for the oldest kept.
struct history_line {
    std::string text;
    int message;
};

std::vector<history_line> history_lines(std::size_t width) {
    std::vector<history_line> lines;
    std::vector<std::string> pieces;
    for (int i = 0; i < kept; ++i) {
        history_entry entry = history_at(i);
        std::string text = entry.text;
        if (entry.count > 1) text += " (x" + std::to_string(entry.count) + ")";
        pieces.clear();
        wrap_into(pieces, text, width);
        for (std::string& piece : pieces) lines.push_back({std::move(piece), i + 1});
    }
    return lines;
}

// What the viewer does with a key. The cursor and page keys arrive as the
// letters the key reader makes of them: Up "k", Down "j", Page Up "u",
// Page Down "n", Home "y", End "b". A space pages on too, and leaves from
// the newest page; Page Down stays there.
enum class viewer_move { none, line_back, line_on, page_back, page_on, page_on_or_leave, oldest, newest, leave };

struct viewer_key {
    int key;
    viewer_move move;
};

constexpr viewer_key viewer_keys[] = {
    {'k', viewer_move::line_back}, {'j', viewer_move::line_on}, {'u', viewer_move::page_back},
    {'n', viewer_move::page_on},   {' ', viewer_move::page_on_or_leave}, {'y', viewer_move::oldest},
    {'b', viewer_move::newest},    {ESCAPE, viewer_move::leave},
};
static_assert(std::size(viewer_keys) == 8);

viewer_move move_of(int key) {
    for (const viewer_key& row : viewer_keys)
        if (row.key == key) return row.move;
    return viewer_move::none;
}

// The lines from `top` down, the bottom line telling which messages they
// show. A history shorter than the page stands just above that line.
void draw_history_page(const std::vector<history_line>& lines, std::size_t top, std::size_t page_lines) {
    clear_window(window_id::overlay);
    int bottom = screen_lines() - 1;
    if (lines.empty()) {
        put_text(bottom - 1, 0, "No messages yet.", window_id::overlay);
        put_text(bottom, 0, "(space or Escape leaves)", window_id::overlay);
        refresh_window(window_id::overlay);
        return;
    }
    std::size_t count = std::min(lines.size() - top, page_lines);
    int first_row = static_cast<int>(page_lines - count);
    for (std::size_t i = 0; i < count; ++i)
        put_text(first_row + static_cast<int>(i), 0, lines[top + i].text.c_str(), window_id::overlay);
    // The keys' reminder fits the narrowest screen, 70 columns.
    const char* keys = top + count == lines.size() ? "arrows, PgUp, Home; space or Escape leaves"
                                                   : "arrows, PgUp, PgDn, space; Escape leaves";
    char where[96];
    std::snprintf(where, sizeof where, "messages %d-%d of %d (%s)", lines[top].message,
                  lines[top + count - 1].message, kept, keys);
    put_text(bottom, 0, where, window_id::overlay);
    refresh_window(window_id::overlay);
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

// It opens on the newest messages, as a player looks back from where the
// game stands; a space on that page leaves, as it always has.
void show_message_history() {
    std::size_t page_lines = static_cast<std::size_t>(screen_lines() - 1);
    std::vector<history_line> lines = history_lines(static_cast<std::size_t>(screen_cols()));
    std::size_t last_top = lines.size() > page_lines ? lines.size() - page_lines : 0;
    std::size_t top = last_top;
    for (;;) {
        draw_history_page(lines, top, page_lines);
        viewer_move move = move_of(read_char(window_id::overlay));
        if (move == viewer_move::leave || (move == viewer_move::page_on_or_leave && top == last_top)) break;
        switch (move) {
            case viewer_move::line_back: top = top > 0 ? top - 1 : 0; break;
            case viewer_move::line_on: top = std::min(top + 1, last_top); break;
            case viewer_move::page_back: top = top > page_lines ? top - page_lines : 0; break;
            case viewer_move::page_on:
            case viewer_move::page_on_or_leave: top = std::min(top + page_lines, last_top); break;
            case viewer_move::oldest: top = 0; break;
            case viewer_move::newest: top = last_top; break;
            case viewer_move::none:
            case viewer_move::leave: break;
        }
    }
    touch_window();
    clear_on_next_refresh();
    refresh_window();
}
