#include "status_fields.h"

#include <charconv>

namespace grolt_server {
namespace {

// Reads the text's pieces left to right; any piece that is not there makes
// the whole line unreadable.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  bool word(std::string_view text) {
    if (!rest_.starts_with(text)) return false;
    rest_.remove_prefix(text.size());
    return true;
  }
  void skip_blanks() {
    while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
  }
  // The fields are printed with padding to the left or right of the digits.
  template <class Number>
  bool number(Number& value) {
    skip_blanks();
    auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    if (error != std::errc()) return false;
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    skip_blanks();
    return true;
  }

 private:
  std::string_view rest_;
};

}  // namespace

std::optional<StatusFields> read_status_fields(std::string_view line) {
  LineReader reader(line);
  StatusFields fields;
  bool read = reader.word("Level:") && reader.number(fields.level) && reader.word("Gold:") &&
              reader.number(fields.gold) && reader.word("Hp:") && reader.number(fields.hit_points) &&
              reader.word("(") && reader.number(fields.max_hit_points) && reader.word(")");
  if (!read) return std::nullopt;
  return fields;
}

}  // namespace grolt_server
