// A copy of a game's screen, kept by a terminal emulator from the game's
// output, that can be painted again on a blank terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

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
  // Whether any row shows that text.
  bool shows(std::string_view text) const;

 private:
  std::string answer_to_key(int key) const;

  int columns_, lines_;
  VTerm* terminal_;
  VTermScreen* screen_;
  ShownProperties shown_;
  // What the emulator would send for a key; only asked for to read its
  // key modes, which it does not otherwise show.
  mutable std::string answer_;
};

}  // namespace grolt_server
