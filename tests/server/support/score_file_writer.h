// A shared score file written by a test in the game's documented format, so
// that the real game's reader has entries of every ending to list: ten
// entries of an 80-byte name and a 100-byte text line, each scrambled on its
// own with the 40-byte file key.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace grolt_server::testing {

inline constexpr const char* test_file_key = "k3y-of-the-tests-f0rty-characters-long!!";
static_assert(std::char_traits<char>::length(test_file_key) == 40);
inline constexpr int ending_killed = 0;
inline constexpr int ending_quit = 1;
inline constexpr int ending_won = 2;

struct ScoreFileEntry {
  std::string name;
  int points = 0;
  int ending = 0;
  char cause = 0;  // a monster's letter for a death
  int depth = 1;
};

inline std::string scrambled(std::string bytes, const std::string& key) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
  return bytes;
}

// The entries best first; the places after them are empty (0 points).
inline void write_score_file(const std::filesystem::path& file, const std::string& key,
                             const std::vector<ScoreFileEntry>& entries) {
  constexpr int entry_count = 10, name_bytes = 80, text_bytes = 100, user_id = 42;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (int place = 0; place < entry_count; ++place) {
    ScoreFileEntry entry = place < static_cast<int>(entries.size()) ? entries[place] : ScoreFileEntry{};
    std::string name = entry.name;
    name.resize(name_bytes, '\0');
    char text[text_bytes] = {};
    std::snprintf(text, sizeof text, " %d %d %hd %hd %hd \n", entry.ending, user_id, static_cast<short>(entry.cause),
                  static_cast<short>(entry.points), static_cast<short>(entry.depth));
    out << scrambled(name, key) << scrambled(std::string(text, sizeof text), key);
  }
}

}  // namespace grolt_server::testing
