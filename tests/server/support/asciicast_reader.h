// An asciicast (version 2) as the archive serves it, read back by a test:
// the header's screen size and the output events' text, so that the cast
// can be drawn on a terminal copy.
#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace grolt_server::testing {

struct Asciicast {
  int width = 0, height = 0;
  std::string output;  // every "o" event's text, in order
};

inline void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

// The JSON string that starts at text[at] (its opening quote); at is left
// after the closing quote. Nothing for a malformed string.
inline std::optional<std::string> json_string_at(std::string_view text, std::size_t& at) {
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  std::string out;
  for (++at; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') {
      ++at;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++at >= text.size()) return std::nullopt;
    switch (text[at]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        if (at + 4 >= text.size()) return std::nullopt;
        unsigned code = std::stoul(std::string(text.substr(at + 1, 4)), nullptr, 16);
        at += 4;
        if (code >= 0xd800 && code < 0xdc00 && at + 6 < text.size() && text[at + 1] == '\\' && text[at + 2] == 'u') {
          unsigned low = std::stoul(std::string(text.substr(at + 3, 4)), nullptr, 16);
          code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          at += 6;
        }
        append_utf8(out, code);
        break;
      }
      default: out += text[at];
    }
  }
  return std::nullopt;
}

inline int header_number(std::string_view header, std::string_view key) {
  std::size_t at = header.find("\"" + std::string(key) + "\":");
  if (at == std::string_view::npos) return 0;
  return std::stoi(std::string(header.substr(at + key.size() + 3)));
}

// Nothing when the text is not a version 2 cast.
inline std::optional<Asciicast> read_asciicast(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line.find("\"version\": 2") == std::string::npos) return std::nullopt;
  Asciicast cast;
  cast.width = header_number(line, "width");
  cast.height = header_number(line, "height");
  while (std::getline(lines, line)) {
    std::size_t kind = line.find(", \"o\", ");
    if (kind == std::string::npos) continue;
    std::size_t at = kind + 7;
    std::optional<std::string> data = json_string_at(line, at);
    if (!data) return std::nullopt;
    cast.output += *data;
  }
  return cast;
}

}  // namespace grolt_server::testing
