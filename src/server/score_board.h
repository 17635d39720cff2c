// The shared score list of the host's games, as the game itself reads it:
// `grolt --score-list` run as a tool (read-only, the file's lock rules are
// the game's), its lines parsed with care, and kept until the score file
// changes.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "game_launch.h"
#include "tool_run.h"

namespace grolt_server {

struct ScoreEntry {
  int rank = 0;
  std::int64_t score = 0;  // the gold
  std::string name;
  std::string ending;  // "killed", "quit", "won", or "ended"
  int level = 0;
  std::string result;  // "killed on level 3 by a hobgoblin"
};

struct ScoreListing {
  bool read = false;  // false: the list could not be read just now
  std::vector<ScoreEntry> entries;
  std::string reason;  // why not, for the host's log (it may name folders)
};

// The lines of `grolt --score-list`: rank, score, name, ending, level and
// result between tabs, one entry a line, ranks counting from 1. Fields past
// the sixth are left for later versions of the game. Anything else refuses
// the whole list, with the reason.
ScoreListing parse_score_lines(std::string_view text);

// The environment of the score list's tool: the shared score folder, the
// file key when there is one, nothing of the host's.
std::vector<std::string> score_list_environment(const GameSettings& settings);

class ScoreBoard {
 public:
  explicit ScoreBoard(GameSettings settings, std::chrono::milliseconds deadline = std::chrono::seconds(10));

  // Blocks while the game runs (on a worker thread, never on the one that
  // serves connections); any thread may ask. The game runs only when the
  // score file is not as it was at the last reading.
  ScoreListing listing();
  // How many times the game was run, for tests of the cache.
  int runs() const;

 private:
  struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0, changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  FileStamp stamp_now() const;

  GameSettings settings_;
  std::chrono::milliseconds deadline_;
  mutable std::mutex mutex_;
  std::optional<FileStamp> cached_stamp_;
  ScoreListing cached_;
  int runs_ = 0;
};

}  // namespace grolt_server
