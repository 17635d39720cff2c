#include "screen_copy.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace grolt_server {

namespace {

// Characters in a cell: the code point, or one of these above them all.
constexpr std::uint32_t right_half_of_wide = 0xFFFFFFFF;
constexpr std::uint32_t combined_mark = 0x80000000;
// As many as libvterm's own screen keeps: a base and five marks.
constexpr int most_characters_per_cell = 6;
// A few combinations are kept before the unused ones are looked for.
constexpr std::size_t combinations_before_sweep = 64;

bool is_combined(std::uint32_t character) {
  return character != right_half_of_wide && (character & combined_mark) != 0;
}

std::size_t put_utf8(char* out, std::uint32_t code) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

CellColour::Kind kind_of(const VTermColor& colour, bool foreground) {
  bool standard = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour);
  if (standard) return CellColour::Kind::standard;
  return VTERM_COLOR_IS_INDEXED(&colour) ? CellColour::Kind::indexed : CellColour::Kind::rgb;
}

CellColour colour_of(const VTermColor& colour, bool foreground) {
  CellColour result;
  result.kind = kind_of(colour, foreground);
  if (result.kind == CellColour::Kind::indexed) {
    result.index = colour.indexed.idx;
  } else if (result.kind == CellColour::Kind::rgb) {
    result.red = colour.rgb.red;
    result.green = colour.rgb.green;
    result.blue = colour.rgb.blue;
  }
  return result;
}

// The bytes a pen keeps of a colour; a standard one keeps none, so that
// equal pens are equal bytes.
void pack_colour(const VTermColor& colour, CellColour::Kind kind, std::uint8_t (&bytes)[3]) {
  bytes[0] = bytes[1] = bytes[2] = 0;
  if (kind == CellColour::Kind::indexed) {
    bytes[0] = colour.indexed.idx;
  } else if (kind == CellColour::Kind::rgb) {
    bytes[0] = colour.rgb.red;
    bytes[1] = colour.rgb.green;
    bytes[2] = colour.rgb.blue;
  }
}

CellColour unpack_colour(int kind, const std::uint8_t (&bytes)[3]) {
  CellColour colour;
  colour.kind = static_cast<CellColour::Kind>(kind);
  if (colour.kind == CellColour::Kind::indexed) {
    colour.index = bytes[0];
  } else if (colour.kind == CellColour::Kind::rgb) {
    colour.red = bytes[0];
    colour.green = bytes[1];
    colour.blue = bytes[2];
  }
  return colour;
}

// The SGR parameters of a colour: base is 30 for the foreground, 40 for the
// background.
void append_parameter(std::string& sgr, int value) {
  sgr += ';';
  sgr += std::to_string(value);
}

void append_colour(std::string& sgr, const CellColour& colour, int base) {
  switch (colour.kind) {
    case CellColour::Kind::standard:
      return;
    case CellColour::Kind::indexed:
      if (colour.index < 8) {
        append_parameter(sgr, base + colour.index);
      } else if (colour.index < 16) {
        append_parameter(sgr, base + 60 + colour.index - 8);
      } else {
        append_parameter(sgr, base + 8);
        append_parameter(sgr, 5);
        append_parameter(sgr, colour.index);
      }
      return;
    case CellColour::Kind::rgb:
      append_parameter(sgr, base + 8);
      append_parameter(sgr, 2);
      append_parameter(sgr, colour.red);
      append_parameter(sgr, colour.green);
      append_parameter(sgr, colour.blue);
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
  if (look.font > 0) append_parameter(sgr, 10 + look.font);
  append_colour(sgr, look.foreground, 30);
  append_colour(sgr, look.background, 40);
  return sgr + "m";
}

bool same_rendition(const CellLook& a, const CellLook& b) {
  return a.bold == b.bold && a.italic == b.italic && a.blink == b.blink && a.reverse == b.reverse &&
         a.strike == b.strike && a.underline == b.underline && a.font == b.font &&
         a.foreground == b.foreground && a.background == b.background;
}

// Answers the terminal would send to the game (to a status query, say) are
// the page's to give; the copy only keeps them while it asks itself a key.
void keep_answer(const char* bytes, size_t length, void* user) {
  static_cast<std::string*>(user)->append(bytes, length);
}

}  // namespace

// What libvterm's state reports, each kept on the copy's own cells as
// libvterm's screen would keep it.
struct ScreenCopy::StateEvents {
  static ScreenCopy& copy(void* user) { return *static_cast<ScreenCopy*>(user); }

  static int put_glyph(VTermGlyphInfo* info, VTermPos place, void* user) {
    copy(user).put_glyph(info->chars, info->width, info->protected_cell, place.row, place.col);
    return 1;
  }

  static int move_rectangle(VTermRect to, VTermRect from, void* user) {
    copy(user).move_cells(to.start_row, to.start_col, from.start_row, from.start_col, to.end_row - to.start_row,
                          to.end_col - to.start_col);
    return 1;
  }

  static int erase(VTermRect rectangle, int selective, void* user) {
    copy(user).erase_cells(rectangle.start_row, rectangle.end_row, rectangle.start_col, rectangle.end_col,
                           selective != 0);
    return 1;
  }

  static int set_pen_attribute(VTermAttr attribute, VTermValue* value, void* user) {
    Pen& pen = copy(user).pen_;
    switch (attribute) {
      case VTERM_ATTR_BOLD:
        pen.bold = value->boolean != 0;
        return 1;
      case VTERM_ATTR_UNDERLINE:
        pen.underline = static_cast<std::uint8_t>(value->number);
        return 1;
      case VTERM_ATTR_ITALIC:
        pen.italic = value->boolean != 0;
        return 1;
      case VTERM_ATTR_BLINK:
        pen.blink = value->boolean != 0;
        return 1;
      case VTERM_ATTR_REVERSE:
        pen.reverse = value->boolean != 0;
        return 1;
      case VTERM_ATTR_STRIKE:
        pen.strike = value->boolean != 0;
        return 1;
      case VTERM_ATTR_FONT:
        pen.font = static_cast<std::uint8_t>(value->number);
        return 1;
      case VTERM_ATTR_FOREGROUND: {
        CellColour::Kind kind = kind_of(value->color, true);
        pen.foreground_kind = static_cast<std::uint8_t>(kind);
        pack_colour(value->color, kind, pen.foreground);
        return 1;
      }
      case VTERM_ATTR_BACKGROUND: {
        CellColour::Kind kind = kind_of(value->color, false);
        pen.background_kind = static_cast<std::uint8_t>(kind);
        pack_colour(value->color, kind, pen.background);
        return 1;
      }
      default:
        return 0;
    }
  }

  static int set_property(VTermProp property, VTermValue* value, void* user) {
    ShownProperties& shown = copy(user).shown_;
    switch (property) {
      case VTERM_PROP_CURSORVISIBLE:
        shown.cursor_visible = value->boolean != 0;
        break;
      case VTERM_PROP_ALTSCREEN:
        // The state erases the alternate screen after it is shown.
        shown.alternate_screen = value->boolean != 0;
        break;
      case VTERM_PROP_REVERSE:
        shown.reverse_video = value->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }

  static int resize(int lines, int columns, VTermPos* delta, void* user) {
    ScreenCopy& screen = copy(user);
    // A primary screen that loses rows keeps its bottom rows that show
    // something, as a terminal does: the top ones go. The cursor goes up
    // with its row, but never above the screen.
    if (!screen.shown_.alternate_screen && lines < screen.lines_) {
      int scrolled = screen.rows_to_scroll_away(lines);
      if (scrolled > 0) {
        screen.move_cells(0, 0, scrolled, 0, screen.lines_ - scrolled, screen.columns_);
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(screen.terminal_), &cursor);
        delta->row -= std::min(scrolled, cursor.row);
      }
    }
    screen.take_size(columns, lines);
    return 1;
  }

  // A double-width line shows only its left half; libvterm's state sets
  // the line so only where the screen takes it.
  static int set_line_info(int row, const VTermLineInfo* now, const VTermLineInfo* before, void* user) {
    ScreenCopy& screen = copy(user);
    bool changed = now->doublewidth != before->doublewidth || now->doubleheight != before->doubleheight;
    if (changed && now->doublewidth) screen.erase_cells(row, row + 1, screen.columns_ / 2, screen.columns_, false);
    return 1;
  }

  static const VTermStateCallbacks table;
};

const VTermStateCallbacks ScreenCopy::StateEvents::table = {
    put_glyph,
    nullptr,  // the cursor is read from the state when asked for
    nullptr,  // the state scrolls by moving and erasing
    move_rectangle,
    erase,
    nullptr,  // the state sets every attribute of a new pen
    set_pen_attribute,
    set_property,
    nullptr,
    resize,
    set_line_info,
};

ScreenCopy::ScreenCopy(int columns, int lines)
    : columns_(columns), lines_(lines), terminal_(vterm_new(lines, columns)) {
  for (Buffer& buffer : buffers_) buffer.assign(static_cast<std::size_t>(columns) * lines, Cell{});
  vterm_set_utf8(terminal_, 1);
  vterm_output_set_callback(terminal_, keep_answer, &answer_);
  VTermState* state = vterm_obtain_state(terminal_);
  vterm_state_set_callbacks(state, &StateEvents::table, this);
  vterm_state_reset(state, 1);
}

ScreenCopy::~ScreenCopy() { vterm_free(terminal_); }

void ScreenCopy::feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
  answer_.clear();
}

void ScreenCopy::resize(int columns, int lines) { vterm_set_size(terminal_, lines, columns); }

ScreenCopy::Cell* ScreenCopy::cell_at(int row, int column) {
  if (row < 0 || row >= lines_ || column < 0 || column >= columns_) return nullptr;
  return &shown()[static_cast<std::size_t>(row) * columns_ + column];
}

const ScreenCopy::Cell* ScreenCopy::cell_at(int row, int column) const {
  if (row < 0 || row >= lines_ || column < 0 || column >= columns_) return nullptr;
  return &shown()[static_cast<std::size_t>(row) * columns_ + column];
}

// The right half of a double-width character keeps the look it had; only
// its mark changes.
void ScreenCopy::put_glyph(const std::uint32_t* characters, int width, bool protected_cell, int row, int column) {
  Cell* cell = cell_at(row, column);
  if (!cell) return;
  int count = 0;
  while (count < most_characters_per_cell && characters[count] != 0) ++count;
  cell->character = count > 1 ? combined_character(characters, count) : characters[0];
  cell->pen = pen_;
  cell->pen.protected_cell = protected_cell;
  for (int right = 1; right < width; ++right) {
    if (Cell* half = cell_at(row, column + right)) half->character = right_half_of_wide;
  }
}

// Rows are moved in the order that reads each before it is written over.
void ScreenCopy::move_cells(int to_row, int to_column, int from_row, int from_column, int lines, int columns) {
  if (lines <= 0 || columns <= 0) return;
  bool upward = from_row >= to_row;
  for (int step = 0; step < lines; ++step) {
    int offset = upward ? step : lines - 1 - step;
    Cell* to = cell_at(to_row + offset, to_column);
    const Cell* from = cell_at(from_row + offset, from_column);
    if (!to || !from) continue;
    std::memmove(to, from, sizeof(Cell) * static_cast<std::size_t>(columns));
  }
}

// Erased cells take the whole pen, its background among the rest.
void ScreenCopy::erase_cells(int start_row, int end_row, int start_column, int end_column, bool selective) {
  Cell blank{0, pen_};
  blank.pen.protected_cell = 0;
  for (int row = std::max(start_row, 0); row < std::min(end_row, lines_); ++row) {
    for (int column = std::max(start_column, 0); column < std::min(end_column, columns_); ++column) {
      Cell& cell = *cell_at(row, column);
      if (selective && cell.pen.protected_cell) continue;
      cell = blank;
    }
  }
}

// How many rows the top loses when the screen shrinks to NEW_LINES: enough
// to keep the last row that shows something, or holds the cursor.
int ScreenCopy::rows_to_scroll_away(int new_lines) const {
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &cursor);
  int row = lines_ - 1;
  for (; row >= new_lines; --row) {
    if (row == cursor.row) break;
    const Cell* cells = cell_at(row, 0);
    if (std::any_of(cells, cells + columns_, [](const Cell& cell) { return cell.character != 0; })) break;
  }
  return std::max(row + 1 - new_lines, 0);
}

// Both screens keep the cells that still fit; new ones are blanks in the pen.
void ScreenCopy::take_size(int columns, int lines) {
  for (Buffer& buffer : buffers_) {
    Buffer resized(static_cast<std::size_t>(columns) * lines, Cell{0, pen_});
    for (int row = 0; row < std::min(lines, lines_); ++row) {
      auto from = buffer.begin() + static_cast<std::ptrdiff_t>(row) * columns_;
      std::copy(from, from + std::min(columns, columns_), resized.begin() + static_cast<std::ptrdiff_t>(row) * columns);
    }
    buffer = std::move(resized);
  }
  columns_ = columns;
  lines_ = lines;
}

std::uint32_t ScreenCopy::combined_character(const std::uint32_t* characters, int count) {
  std::array<std::uint32_t, 6> combination{};
  std::copy(characters, characters + count, combination.begin());
  auto found = std::find(combined_.begin(), combined_.end(), combination);
  if (found == combined_.end()) {
    if (combined_.size() >= combinations_before_sweep && combined_.size() == combined_.capacity()) {
      forget_unused_combinations();
    }
    combined_.push_back(combination);
    found = combined_.end() - 1;
  }
  return combined_mark | static_cast<std::uint32_t>(found - combined_.begin());
}

// Combinations no cell of either screen shows any more are dropped, and the
// cells renumbered; the list keeps its room, so it grows only when full of
// ones in use.
void ScreenCopy::forget_unused_combinations() {
  std::vector<std::uint32_t> renumbered(combined_.size(), 0);
  std::vector<bool> used(combined_.size(), false);
  for (const Buffer& buffer : buffers_) {
    for (const Cell& cell : buffer) {
      if (is_combined(cell.character)) used[cell.character & ~combined_mark] = true;
    }
  }
  std::size_t kept = 0;
  for (std::size_t index = 0; index < combined_.size(); ++index) {
    if (!used[index]) continue;
    renumbered[index] = static_cast<std::uint32_t>(kept);
    combined_[kept++] = combined_[index];
  }
  combined_.resize(kept);
  for (Buffer& buffer : buffers_) {
    for (Cell& cell : buffer) {
      if (is_combined(cell.character)) cell.character = combined_mark | renumbered[cell.character & ~combined_mark];
    }
  }
}

// The cell's characters in UTF-8, in BYTES; a blank is a space, the right
// half of a double-width character nothing.
std::string_view ScreenCopy::text_of(const Cell& cell, char (&bytes)[24]) const {
  if (cell.character == right_half_of_wide) return {};
  if (cell.character == 0) return " ";
  if (!is_combined(cell.character)) return {bytes, put_utf8(bytes, cell.character)};
  std::size_t length = 0;
  for (std::uint32_t code : combined_[cell.character & ~combined_mark]) {
    if (code == 0) break;
    length += put_utf8(bytes + length, code);
  }
  return {bytes, length};
}

CellLook ScreenCopy::cell(int row, int column) const {
  CellLook look;
  const Cell* kept = cell_at(row, column);
  if (!kept) return look;
  char bytes[24];
  look.text = text_of(*kept, bytes);
  if (kept->character == right_half_of_wide) {
    look.width = 0;
  } else {
    const Cell* next = cell_at(row, column + 1);
    look.width = next && next->character == right_half_of_wide ? 2 : 1;
  }
  const Pen& pen = kept->pen;
  look.bold = pen.bold;
  look.italic = pen.italic;
  look.blink = pen.blink;
  // The screen-wide reverse video turns every cell.
  look.reverse = pen.reverse != shown_.reverse_video;
  look.strike = pen.strike;
  look.underline = pen.underline;
  look.font = pen.font;
  look.foreground = unpack_colour(pen.foreground_kind, pen.foreground);
  look.background = unpack_colour(pen.background_kind, pen.background);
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
  // A blank in the terminal's own colours is what the erase left; the
  // screen-wide reverse video is set again at the end.
  auto plain_blank = [](const Cell& cell) {
    Pen plain;
    plain.protected_cell = cell.pen.protected_cell;
    return (cell.character == 0 || cell.character == ' ') && std::memcmp(&cell.pen, &plain, sizeof plain) == 0;
  };
  CellLook drawn;  // the terminal's pen as the repaint has set it
  for (int row = 0; row < lines_; ++row) {
    const Cell* cells = cell_at(row, 0);
    int end = columns_;
    while (end > 0 && plain_blank(cells[end - 1])) --end;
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
  text.reserve(static_cast<std::size_t>(columns_));
  char bytes[24];
  const Cell* cells = cell_at(row, 0);
  for (int column = 0; column < columns_; ++column) text += text_of(cells[column], bytes);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool ScreenCopy::row_starts_with(int row, std::string_view text) const {
  if (row < 0 || row >= lines_) return text.empty();
  // row_text drops the trailing blanks: a text that ends in a blank starts
  // the row only when something other than blanks follows it.
  bool needs_more = !text.empty() && text.back() == ' ';
  std::size_t matched = 0;
  char bytes[24];
  const Cell* cells = cell_at(row, 0);
  for (int column = 0; column < columns_; ++column) {
    std::string_view piece = text_of(cells[column], bytes);
    if (matched < text.size()) {
      std::size_t length = std::min(piece.size(), text.size() - matched);
      if (text.substr(matched, length) != piece.substr(0, length)) return false;
      matched += length;
      piece.remove_prefix(length);
    }
    if (matched == text.size() && (!needs_more || piece.find_first_not_of(' ') != std::string_view::npos)) return true;
  }
  return matched == text.size() && !needs_more;
}

bool ScreenCopy::shows(std::string_view text) const {
  std::string line;
  line.reserve(static_cast<std::size_t>(columns_));
  char bytes[24];
  for (int row = 0; row < lines_; ++row) {
    line.clear();
    const Cell* cells = cell_at(row, 0);
    for (int column = 0; column < columns_; ++column) line += text_of(cells[column], bytes);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace grolt_server
