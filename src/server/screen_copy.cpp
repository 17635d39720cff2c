#include "screen_copy.h"

#include <vterm.h>

namespace grolt_server {

namespace {

// libvterm marks the right half of a double-width character so.
constexpr uint32_t right_half_of_wide = 0xFFFFFFFF;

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

// The SGR parameters of a colour: base is 30 for the foreground, 40 for the
// background.
void append_colour(std::string& sgr, const CellColour& colour, int base) {
  switch (colour.kind) {
    case CellColour::Kind::standard:
      return;
    case CellColour::Kind::indexed:
      if (colour.index < 8) {
        sgr += ";" + std::to_string(base + colour.index);
      } else if (colour.index < 16) {
        sgr += ";" + std::to_string(base + 60 + colour.index - 8);
      } else {
        sgr += ";" + std::to_string(base + 8) + ";5;" + std::to_string(colour.index);
      }
      return;
    case CellColour::Kind::rgb:
      sgr += ";" + std::to_string(base + 8) + ";2;" + std::to_string(colour.red) + ";" +
             std::to_string(colour.green) + ";" + std::to_string(colour.blue);
      return;
  }
}

constexpr const char* underline_parameters[] = {"", ";4", ";21", ";4:3"};
static_assert(std::size(underline_parameters) == VTERM_UNDERLINE_CURLY + 1);

// One SGR sequence that sets exactly these attributes and colours.
std::string select_graphic_rendition(const CellLook& look) {
  std::string sgr = "\x1b[0";
  if (look.bold) sgr += ";1";
  if (look.italic) sgr += ";3";
  if (look.underline > 0 && look.underline <= VTERM_UNDERLINE_CURLY) sgr += underline_parameters[look.underline];
  if (look.blink) sgr += ";5";
  if (look.reverse) sgr += ";7";
  if (look.strike) sgr += ";9";
  if (look.font > 0) sgr += ";" + std::to_string(10 + look.font);
  append_colour(sgr, look.foreground, 30);
  append_colour(sgr, look.background, 40);
  return sgr + "m";
}

bool same_rendition(const CellLook& a, const CellLook& b) {
  return a.bold == b.bold && a.italic == b.italic && a.blink == b.blink && a.reverse == b.reverse &&
         a.strike == b.strike && a.underline == b.underline && a.font == b.font &&
         a.foreground == b.foreground && a.background == b.background;
}

bool is_plain_blank(const CellLook& look, bool reverse_video) {
  CellLook plain;
  plain.reverse = reverse_video;
  return look.text == " " && same_rendition(look, plain);
}

int keep_property(VTermProp property, VTermValue* value, void* user) {
  auto* shown = static_cast<ShownProperties*>(user);
  switch (property) {
    case VTERM_PROP_CURSORVISIBLE:
      shown->cursor_visible = value->boolean;
      break;
    case VTERM_PROP_ALTSCREEN:
      shown->alternate_screen = value->boolean;
      break;
    case VTERM_PROP_REVERSE:
      shown->reverse_video = value->boolean;
      break;
    default:
      break;
  }
  return 1;
}

constexpr VTermScreenCallbacks screen_callbacks = {
    nullptr, nullptr, nullptr, keep_property, nullptr, nullptr, nullptr, nullptr,
};

// Answers the terminal would send to the game (to a status query, say) are
// the page's to give; the copy only keeps them while it asks itself a key.
void keep_answer(const char* bytes, size_t length, void* user) {
  static_cast<std::string*>(user)->append(bytes, length);
}

}  // namespace

ScreenCopy::ScreenCopy(int columns, int lines)
    : columns_(columns), lines_(lines), terminal_(vterm_new(lines, columns)) {
  vterm_set_utf8(terminal_, 1);
  vterm_output_set_callback(terminal_, keep_answer, &answer_);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_set_callbacks(screen_, &screen_callbacks, &shown_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

ScreenCopy::~ScreenCopy() { vterm_free(terminal_); }

void ScreenCopy::feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
  answer_.clear();
}

void ScreenCopy::resize(int columns, int lines) {
  columns_ = columns;
  lines_ = lines;
  vterm_set_size(terminal_, lines, columns);
}

CellLook ScreenCopy::cell(int row, int column) const {
  VTermScreenCell raw{};
  CellLook look;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &raw)) return look;
  look.text.clear();
  if (raw.chars[0] == right_half_of_wide) {
    look.width = 0;
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) append_utf8(look.text, raw.chars[i]);
    if (look.text.empty()) look.text = " ";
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

CursorPlace ScreenCopy::cursor() const {
  VTermPos place;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &place);
  return {place.row, place.col, shown_.cursor_visible};
}

std::string ScreenCopy::answer_to_key(int key) const {
  answer_.clear();
  vterm_keyboard_key(terminal_, static_cast<VTermKey>(key), VTERM_MOD_NONE);
  std::string answer = answer_;
  answer_.clear();
  return answer;
}

// libvterm keeps the key modes to itself; what it would send for a key
// shows them.
TerminalModes ScreenCopy::modes() const {
  TerminalModes modes;
  modes.alternate_screen = shown_.alternate_screen;
  modes.reverse_video = shown_.reverse_video;
  modes.application_cursor_keys = answer_to_key(VTERM_KEY_UP) == "\x1bOA";
  modes.application_keypad = answer_to_key(VTERM_KEY_KP_0) == "\x1bOp";
  return modes;
}

CellLook ScreenCopy::pen() const {
  VTermState* state = vterm_obtain_state(terminal_);
  VTermValue value;
  CellLook look;
  look.text.clear();
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
  look.bold = value.boolean;
  vterm_state_get_penattr(state, VTERM_ATTR_ITALIC, &value);
  look.italic = value.boolean;
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
  look.blink = value.boolean;
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value);
  look.reverse = value.boolean;
  vterm_state_get_penattr(state, VTERM_ATTR_STRIKE, &value);
  look.strike = value.boolean;
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
  look.underline = value.number;
  vterm_state_get_penattr(state, VTERM_ATTR_FONT, &value);
  look.font = value.number;
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  look.foreground = colour_of(value.color, true);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  look.background = colour_of(value.color, false);
  return look;
}

std::string ScreenCopy::repaint() const {
  TerminalModes modes = this->modes();
  std::string out;
  out += modes.alternate_screen ? "\x1b[?1049h" : "\x1b[?1049l";
  out += "\x1b(B\x1b[r\x1b[?7h\x1b[0m\x1b[H\x1b[2J";
  CellLook drawn;  // the terminal's pen as the repaint has set it
  for (int row = 0; row < lines_; ++row) {
    int end = columns_;
    while (end > 0 && is_plain_blank(cell(row, end - 1), modes.reverse_video)) --end;
    if (end == 0) continue;
    out += "\x1b[" + std::to_string(row + 1) + "H";
    for (int column = 0; column < end; ++column) {
      CellLook look = cell(row, column);
      if (look.width == 0) continue;
      // The copy shows cells as the screen-wide reverse video turns them;
      // the terminal turns them again.
      if (modes.reverse_video) look.reverse = !look.reverse;
      if (!same_rendition(look, drawn)) out += select_graphic_rendition(look);
      drawn = look;
      out += look.text;
    }
  }
  out += modes.reverse_video ? "\x1b[?5h" : "\x1b[?5l";
  out += modes.application_cursor_keys ? "\x1b[?1h" : "\x1b[?1l";
  out += modes.application_keypad ? "\x1b=" : "\x1b>";
  out += select_graphic_rendition(pen());
  CursorPlace place = cursor();
  out += "\x1b[" + std::to_string(place.row + 1) + ";" + std::to_string(place.column + 1) + "H";
  out += place.visible ? "\x1b[?25h" : "\x1b[?25l";
  return out;
}

std::string ScreenCopy::row_text(int row) const {
  std::string text;
  if (row < 0 || row >= lines_) return text;
  for (int column = 0; column < columns_; ++column) text += cell(row, column).text;
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool ScreenCopy::shows(std::string_view text) const {
  for (int row = 0; row < lines_; ++row) {
    if (row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace grolt_server
