// A copy of a game's screen, kept from the game's output, that can be
// painted again on a blank terminal. libvterm reads the output and keeps the
// terminal's state (cursor, modes, pen, the answers of its keys); the copy
// keeps the cells it reports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;

namespace grolt_server {

struct CellColour {
  enum class Kind : std::uint8_t { standard, indexed, rgb };
  Kind kind = Kind::standard;  // standard: the terminal's own default
  std::uint8_t index = 0, red = 0, green = 0, blue = 0;
  bool operator==(const CellColour&) const = default;
};

// What one cell shows; a blank cell holds a space.
struct CellLook {
  std::string text;  // UTF-8
  int width = 1;
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0;  // 0 none, 1 single, 2 double, 3 curly
  int font = 0;
  CellColour foreground, background;
  bool operator==(const CellLook&) const = default;
};

struct CursorPlace {
  int row = 0, column = 0;
  bool visible = true;
  bool operator==(const CursorPlace&) const = default;
};

// The terminal's modes that change what its keys send or how it shows.
struct TerminalModes {
  bool alternate_screen = false, reverse_video = false;
  bool application_cursor_keys = false, application_keypad = false;
  bool operator==(const TerminalModes&) const = default;
};

// What the emulator reports through its property callback.
struct ShownProperties {
  bool cursor_visible = true, alternate_screen = false, reverse_video = false;
};

class ScreenCopy {
 public:
  ScreenCopy(int columns, int lines);
  ~ScreenCopy();
  ScreenCopy(const ScreenCopy&) = delete;
  ScreenCopy& operator=(const ScreenCopy&) = delete;

  void feed(std::string_view bytes);
  void resize(int columns, int lines);

  // Bytes that draw this screen on a blank xterm: the modes, every cell with
  // its attributes and colours, then the cursor.
  std::string repaint() const;

  int columns() const { return columns_; }
  int lines() const { return lines_; }
  CellLook cell(int row, int column) const;
  CursorPlace cursor() const;
  TerminalModes modes() const;
  // The attributes and colours the next character would be written with.
  CellLook pen() const;
  // The row's characters, trailing blanks dropped; "" outside the screen.
  std::string row_text(int row) const;
  // row_text(row).starts_with(text), without making the row's text.
  bool row_starts_with(int row, std::string_view text) const;
  // Whether any row shows that text.
  bool shows(std::string_view text) const;

 private:
  // What a cell is drawn with, packed: libvterm's own screen spends 36 bytes
  // on a cell, and a host keeps two screens for every game it runs.
  struct Pen {
    std::uint8_t bold : 1 = 0, italic : 1 = 0, blink : 1 = 0, reverse : 1 = 0, strike : 1 = 0;
    // Kept against a selective erase, as the terminal's DECSCA asks.
    std::uint8_t protected_cell : 1 = 0;
    std::uint8_t underline : 2 = 0;
    std::uint8_t font : 4 = 0;
    std::uint8_t foreground_kind : 2 = 0, background_kind : 2 = 0;  // CellColour::Kind
    // An index in the first byte, or red, green, blue.
    std::uint8_t foreground[3] = {}, background[3] = {};
  };
  struct Cell {
    // A code point; 0 for a blank; right_half_of_wide behind a double-width
    // character; combined_mark | n for the base and marks in combined_[n].
    std::uint32_t character = 0;
    Pen pen;
  };
  static_assert(sizeof(Cell) == 12);
  using Buffer = std::vector<Cell>;
  struct StateEvents;
  friend struct StateEvents;

  Buffer& shown() { return buffers_[shown_.alternate_screen ? 1 : 0]; }
  const Buffer& shown() const { return buffers_[shown_.alternate_screen ? 1 : 0]; }
  Cell* cell_at(int row, int column);
  const Cell* cell_at(int row, int column) const;
  void put_glyph(const std::uint32_t* characters, int width, bool protected_cell, int row, int column);
  void move_cells(int to_row, int to_column, int from_row, int from_column, int lines, int columns);
  void erase_cells(int start_row, int end_row, int start_column, int end_column, bool selective);
  int rows_to_scroll_away(int new_lines) const;
  void take_size(int columns, int lines);
  std::uint32_t combined_character(const std::uint32_t* characters, int count);
  void forget_unused_combinations();
  std::string_view text_of(const Cell& cell, char (&bytes)[24]) const;
  std::string answer_to_key(int key) const;

  int columns_, lines_;
  Buffer buffers_[2];  // the primary screen and the alternate one
  Pen pen_;
  ShownProperties shown_;
  // A base character and its combining marks, for the cells that show one;
  // the game draws none, so this stays empty.
  std::vector<std::array<std::uint32_t, 6>> combined_;
  VTerm* terminal_;
  // What the emulator would send for a key; only asked for to read its
  // key modes, which it does not otherwise show.
  mutable std::string answer_;
};

}  // namespace grolt_server
