// A finished game's recording as an asciicast, for the archive's player in
// the page: made by `grolt --replay REC --asciicast OUT` on first request,
// into a cache folder of the player's folder, and kept. Requests for the
// same cast at once make it once.
#pragma once

#include <boost/beast/core/file.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "game_launch.h"

namespace grolt_server {

struct CastResult {
  std::optional<std::filesystem::path> file;  // nothing: it could not be made
  std::string reason;                         // why not, for the host's log
};

// The cache folder of a player's folder; a hidden name, which no file name a
// player types in a hosted game can be.
inline constexpr const char* cast_cache_folder = ".casts";

// A recording's file name as the games table keeps it: directly in the
// player's folder, "grolt-...rec", nothing that could lead elsewhere.
bool is_recording_name(std::string_view name);

// The game's cast leaves the alternate screen at its end, as a terminal
// that plays it needs; the page's player has no other screen to go back
// to, so its switches of screen are left out and the cast ends on the
// game's last screen. TEXT is the cast's JSON lines; only escapes that
// are escapes (not an escaped backslash before "u001b") are taken.
std::string without_screen_switches(std::string_view text);

// A cast as it is on disk; nothing when it cannot be read, is a link, or
// is larger than a game may write.
std::optional<std::string> read_cast_file(const std::filesystem::path& file);
// The same cast opened to be sent as it is read.
std::optional<boost::beast::file> open_cast_file(const std::filesystem::path& file);

class CastMaker {
 public:
  explicit CastMaker(GameSettings settings, std::chrono::milliseconds deadline = std::chrono::seconds(120));

  // Blocks while the game plays the recording through (on a worker thread,
  // never on the one that serves connections); any thread may ask.
  CastResult cast_of(const std::string& player, std::int64_t game_id, const std::string& recording_name);
  // How many times the game was run, for tests of the cache.
  int runs() const;

 private:
  CastResult make(const std::string& player, std::int64_t game_id, const std::string& recording_name);

  GameSettings settings_;
  std::chrono::milliseconds deadline_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_future<CastResult>> making_;
  int runs_ = 0;
};

}  // namespace grolt_server
