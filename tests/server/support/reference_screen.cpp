/*
 * Runs a libvterm terminal and translates its state into CellLook and CursorPlace values. Bytes
 * from feed pass through the parser into the screen layer, where cell reads them back on request.
 * The cursor's position is asked of the state layer, but its visibility comes through a callback
 * that writes cursor_visible_ while bytes are parsed. libvterm takes rows before columns, the
 * reverse of the constructor's and resize's arguments.
 */
#include "reference_screen.h"

#include <vterm.h>

#include <string>
#include <utility>

namespace grolt_server::testing {

namespace {

// Encodes one code point in one to four bytes: 0x2502 takes the three-byte branch and becomes E2
// 94 82.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

CellColour colour_of(const VTermColor& colour, bool foreground) {
  // Asked first, because a default colour also carries an indexed or RGB value, which would
  // otherwise be reported as a chosen one.
  bool standard = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
  CellColour result;
  if (standard) return result;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    result.kind = CellColour::Kind::indexed;
    result.index = colour.indexed.idx;
  } else {
    result.kind = CellColour::Kind::rgb;
    result.red = colour.rgb.red;
    result.green = colour.rgb.green;
    result.blue = colour.rgb.blue;
  }
  return result;
}

int keep_cursor_visibility(VTermProp property, VTermValue* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean;
  return 1;
}

// The entries go by position, and the fourth is settermprop. libvterm keeps the pointer, so the
// table must outlive the screens that use it.
constexpr VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, keep_cursor_visibility, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

ReferenceScreen::ReferenceScreen(int columns, int lines)
    : columns_(columns), lines_(lines), terminal_(vterm_new(lines, columns)) {
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  // Set before the reset, so that the property values the reset announces reach cursor_visible_.
  vterm_screen_set_callbacks(screen_, &screen_callbacks, &cursor_visible_);
  // Without this, a program's switch to the alternate screen would draw over the main one.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

ReferenceScreen::~ReferenceScreen() { vterm_free(terminal_); }

void ReferenceScreen::feed(std::string_view bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

void ReferenceScreen::resize(int columns, int lines) {
  columns_ = columns;
  lines_ = lines;
  vterm_set_size(terminal_, lines, columns);
}

CellLook ReferenceScreen::cell(int row, int column) const {
  VTermScreenCell raw{};
  CellLook look;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &raw)) return look;
  if (raw.chars[0] == 0xFFFFFFFF) {
    look.width = 0;  // the right half of a double-width character
  } else {
    std::string text;
    // A cell holds a base character and its combining marks, ended by 0 unless the array is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) append_utf8(text, raw.chars[i]);
    look.text = text.empty() ? std::string(1, ' ') : std::move(text);
    look.width = raw.width;
  }
  look.bold = raw.attrs.bold;
  look.italic = raw.attrs.italic;
  look.blink = raw.attrs.blink;
  look.reverse = raw.attrs.reverse;
  look.strike = raw.attrs.strike;
  look.underline = static_cast<int>(raw.attrs.underline);
  look.font = static_cast<int>(raw.attrs.font);
  look.foreground = colour_of(raw.fg, true);
  look.background = colour_of(raw.bg, false);
  return look;
}

CursorPlace ReferenceScreen::cursor() const {
  VTermPos place;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &place);
  return {place.row, place.col, cursor_visible_};
}

}  // namespace grolt_server::testing
