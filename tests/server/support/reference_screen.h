// libvterm's own screen, fed the same bytes as a screen copy, to hold the
// copy's cells against what a complete terminal emulator keeps.
#pragma once

#include "screen_copy.h"

#include <string_view>

struct VTerm;
struct VTermScreen;

namespace grolt_server::testing {

class ReferenceScreen {
 public:
  ReferenceScreen(int columns, int lines);
  ~ReferenceScreen();
  ReferenceScreen(const ReferenceScreen&) = delete;
  ReferenceScreen& operator=(const ReferenceScreen&) = delete;

  void feed(std::string_view bytes);
  void resize(int columns, int lines);

  int columns() const { return columns_; }
  int lines() const { return lines_; }
  // As ScreenCopy::cell reads a cell.
  CellLook cell(int row, int column) const;
  CursorPlace cursor() const;

 private:
  int columns_, lines_;
  VTerm* terminal_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
};

}  // namespace grolt_server::testing
