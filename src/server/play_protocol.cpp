/*
 * Turns one text frame of a page into a size or key message, or into a refusal with its reason,
 * and builds the text frames that go back. parse_page_message checks the length, then chooses by
 * the leading word; parse_size cuts what follows at its first blank and reads both halves with
 * read_number. Nothing is remembered between calls, so it is PlaySocket::take_message that insists
 * on a size before keys.
 */
#include "play_protocol.h"

namespace grolt_server {
namespace {

constexpr std::string_view size_word = "size ";
constexpr std::string_view key_word = "key ";
// Far beyond any terminal, and small enough never to overflow.
constexpr std::size_t max_size_digits = 4;

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// A decimal number without sign or blanks; false for anything else.
bool read_number(std::string_view digits, int& number) {
  // Zero and leading zeros pass: "0" gives 0 and "0080" gives 80, while "10000" is refused for its
  // fifth digit.
  if (digits.empty() || digits.size() > max_size_digits) return false;
  number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

ParsedPageMessage refused(std::string_view fault) { return {false, {}, fault}; }

ParsedPageMessage parse_size(std::string_view rest) {
  std::size_t blank = rest.find(' ');
  if (blank == std::string_view::npos) return refused("size needs columns and rows");
  PageMessage message;
  message.kind = PageMessage::Kind::size;
  // A further blank stays in the second half: "size 80 24 1" leaves "24 1", which read_number
  // refuses.
  if (!read_number(rest.substr(0, blank), message.columns) || !read_number(rest.substr(blank + 1), message.lines))
    return refused("size takes two decimal numbers");
  return {true, message, {}};
}

}  // namespace

ParsedPageMessage parse_page_message(std::string_view text) {
  if (text.size() > max_page_message_bytes) return refused("message too long");
  if (starts_with(text, size_word)) return parse_size(text.substr(size_word.size()));
  if (starts_with(text, key_word)) {
    std::string_view keys = text.substr(key_word.size());
    if (keys.empty()) return refused("key without text");
    PageMessage message;
    message.kind = PageMessage::Kind::key;
    // The keys still point into the caller's text, which must outlive the message.
    message.keys = keys;
    return {true, message, {}};
  }
  return refused("not a message of the play protocol");
}

std::string state_message(std::string_view word, std::string_view text) {
  std::string message = "state ";
  message += word;
  if (!text.empty()) {
    message += ' ';
    message += text;
  }
  return message;
}

std::string watchers_message(std::size_t watchers) { return "watchers " + std::to_string(watchers); }

}  // namespace grolt_server
