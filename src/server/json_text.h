// A small JSON writer for the host's answers to tools and scripts: objects,
// arrays, strings, numbers and booleans, with the commas put in for the
// caller. Strings are escaped so that the text is always valid JSON and
// valid UTF-8, and safe to place inside an HTML page as well.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grolt_server {

// TEXT as a JSON string, quotes included. Bytes that are not UTF-8 become
// U+FFFD; control characters, '<', '>', '&', U+2028 and U+2029 are written
// as \u escapes.
std::string json_string(std::string_view text);

class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // The name of the next member of the open object.
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  JsonWriter& value(bool truth);
  JsonWriter& null();

  const std::string& text() const { return text_; }

 private:
  // A comma before every value but the first of its object or array, and
  // none after a key.
  void before_value();
  void open(char bracket);
  void close(char bracket);

  std::string text_;
  std::vector<bool> has_items_;
  bool after_key_ = false;
};

}  // namespace grolt_server
