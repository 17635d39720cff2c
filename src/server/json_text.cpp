/*
 * Turns values into JSON text. json_string walks its input one UTF-8 sequence at a time and
 * copies, escapes or replaces it, while JsonWriter appends tokens to one growing string. Opening a
 * bracket and writing a key or value go through before_value, which decides on the comma from a
 * stack holding one flag for each open bracket. The writer does not check nesting: callers must
 * pair begin and end calls and follow each key with a value.
 */
#include "json_text.h"

#include <array>

namespace grolt_server {
namespace {

constexpr std::string_view replacement = "\\ufffd";
constexpr std::array<char, 16> hex_digits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// Writes exactly four digits, so CODE must be at most 0xffff. For 0x2028 the shifts 12, 8, 4 and 0
// pick 2, 0, 2 and 8.
void add_unicode_escape(std::string& out, unsigned code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(code >> shift) & 0xf];
}

// The length of the well-formed UTF-8 sequence at the start of TEXT (no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0; CODE gets
// its code point.
std::size_t utf8_sequence(std::string_view text, unsigned& code) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned first = byte(0);
  std::size_t length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xe ? 3 : (first >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || length > text.size()) return 0;
  // The mask drops the length marker of the first byte. For c3 a9 it is 0x1f and leaves 3; the
  // next byte adds its low six bits, (3 << 6) | 0x29 = 0xe9.
  code = length == 1 ? first : first & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3f);
  }
  // Indexed by length. The bytes c0 80 decode to 0, which is below 0x80, so this overlong form is
  // refused.
  constexpr std::array<unsigned, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    unsigned code = 0;
    std::size_t length = utf8_sequence(text, code);
    if (length == 0) {
      out += replacement;
      // Skips one byte only, so a good sequence right after a bad byte survives. A cut-off e2 82
      // gives two replacements.
      text.remove_prefix(1);
      continue;
    }
    if (code == '"') {
      out += "\\\"";
    } else if (code == '\\') {
      out += "\\\\";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\t') {
      out += "\\t";
    } else if (code < 0x20 || code == 0x7f || code == '<' || code == '>' || code == '&' || code == 0x2028 ||
               code == 0x2029) {
      add_unicode_escape(out, code);
    } else {
      out += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  out += '"';
  return out;
}

void JsonWriter::before_value() {
  // The key has already placed the comma for its member, so its value only clears the flag.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_items_.empty()) {
    if (has_items_.back()) text_ += ',';
    has_items_.back() = true;
  }
}

void JsonWriter::open(char bracket) {
  // The bracket is itself a value of the enclosing container, so this must come before the push,
  // or the new container's flag would be read instead.
  before_value();
  text_ += bracket;
  has_items_.push_back(false);
}

void JsonWriter::close(char bracket) {
  if (!has_items_.empty()) has_items_.pop_back();
  text_ += bracket;
}

JsonWriter& JsonWriter::begin_object() {
  open('{');
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  close('}');
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  open('[');
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  close(']');
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  text_ += json_string(name);
  text_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  before_value();
  text_ += json_string(text);
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  before_value();
  text_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(bool truth) {
  before_value();
  text_ += truth ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  text_ += "null";
  return *this;
}

}  // namespace grolt_server
