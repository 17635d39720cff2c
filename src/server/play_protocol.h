// The words of the play WebSocket. A page sends text frames:
//   "size COLS ROWS"  the page's terminal size (the first message; later ones resize)
//   "key TEXT"        TEXT's bytes are typed into the game
// and the host answers with binary frames (the game's terminal output) and
// the text frames "state WORD[ TEXT]" and "watchers N". The parser is pure,
// so it can be tested and fuzzed on its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace grolt_server {

inline constexpr std::size_t max_page_message_bytes = 4096;

struct PageMessage {
  enum class Kind { size, key };
  Kind kind = Kind::size;
  int columns = 0;
  int lines = 0;
  std::string_view keys;  // a part of the parsed text
};

struct ParsedPageMessage {
  bool ok = false;
  PageMessage message;
  std::string_view fault;  // why a message is not the protocol
};

ParsedPageMessage parse_page_message(std::string_view text);

std::string state_message(std::string_view word, std::string_view text);
std::string watchers_message(std::size_t watchers);

}  // namespace grolt_server
