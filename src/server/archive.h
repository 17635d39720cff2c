// The archive of finished games: which recording and ending's record in the
// player's folder belong to each game the host ran, what the record says of
// the ending, and which games their players hid. It adds its columns to the
// games table, and keeps databases made before them working.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"

namespace grolt_server {

// What the head of an ending's record says: its first "Key: value" lines.
struct RecordFacts {
  std::string result;  // "Ended": "killed by a bat", "quit", "won"
  int level = 0;       // the dungeon level of "Depth"
  std::int64_t gold = 0;
};

// The "Key: value" lines at the head of a record, up to its first blank
// line after them; a key seen twice keeps its first value.
std::map<std::string, std::string> record_head(std::string_view text);
// Nothing when the head lacks the ending, the depth or the gold.
std::optional<RecordFacts> record_facts(std::string_view text);

// A record or cast as the archive shows it: the game names files by their
// full path (the save question in the last messages, say), and no page
// shows the host's folders, so the player's folder reads "~" and the rest
// of the data folder "(the host's folder)".
std::string without_host_folders(std::string text, const std::filesystem::path& player_folder);

struct ArchivedGame {
  std::int64_t id = 0;
  std::string player;
  std::int64_t started = 0, ended = 0;  // seconds since 1970
  std::string recording, record;        // file names in the player's folder
  RecordFacts facts;
};

class Archive {
 public:
  Archive(Database& db, std::filesystem::path players_folder);

  // When the hub reports that the player's game ended, before the games
  // table marks its row: the newest recording and record of the player's
  // folder written since the game started are the game's.
  void note_ending_files(const std::string& player);

  // The player's finished games that have a record, newest first, without
  // the hidden ones.
  std::vector<ArchivedGame> finished_games(const std::string& player);
  std::optional<ArchivedGame> finished_game(const std::string& player, std::int64_t id);
  // The last COUNT finished games of every player, newest first.
  std::vector<ArchivedGame> recent_endings(int count);
  bool is_playing(const std::string& player);
  // False when the player has no such finished game.
  bool hide(const std::string& player, std::int64_t id);

  // The game's record as it is on disk (at most a megabyte); nothing when
  // it is gone.
  std::optional<std::string> record_text(const ArchivedGame& game) const;

 private:
  void add_missing_columns();
  std::vector<ArchivedGame> query_games(Statement& query);

  Database& db_;
  std::filesystem::path players_folder_;
};

}  // namespace grolt_server
