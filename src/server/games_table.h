// One row per game the host started: its player, when it started and
// ended, and how: "running", "saved", "ended" or "killed".
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "unix_clock.h"

namespace grolt_server {

struct GameRow {
  std::int64_t id = 0;
  std::string player;
  std::int64_t started = 0;
  std::string how;
};

class GamesTable {
 public:
  GamesTable(Database& db, UnixClock clock) : db_(db), clock_(std::move(clock)) {}

  // What the game hub tells: "started", "restored", "saved", "ended", "killed".
  void record(std::string_view player, std::string_view event);
  // At start-up, before any game runs: a game still marked running belongs
  // to a host that went away. It is marked saved when the player's save is
  // there, else ended; an old game that still holds the player's lock is
  // waited for (at most `wait`) first.
  void recover(const std::filesystem::path& players_folder, std::chrono::milliseconds wait);
  std::vector<GameRow> games_of(std::string_view player);

 private:
  void finish_running(std::string_view player, std::string_view how);
  Database& db_;
  UnixClock clock_;
};

}  // namespace grolt_server
