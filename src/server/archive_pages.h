// The text of the score board and the archive: the main part of each page
// (the host's layout goes around it) and the score board's JSON. Every text
// from a game is escaped here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive.h"
#include "score_board.h"

namespace grolt_server {

struct ScoreRow {
  ScoreEntry entry;
  std::string account;  // the entry's player as an account of this host, or empty
};

// "2027-01-04 04:10 UTC"
std::string date_text(std::int64_t unix_seconds);

std::string scores_main(const ScoreListing& listing, const std::vector<ScoreRow>& rows);
std::string scores_json(const std::vector<ScoreRow>& rows);
std::string scores_unread_json();
// owner: the page is the signed-in player's own, which may hide games.
std::string player_main(std::string_view name, const std::vector<ArchivedGame>& games, bool playing, bool owner);
std::string game_main(const ArchivedGame& game, std::string_view record_text, bool owner);

std::string player_address(std::string_view name);
std::string game_address(const ArchivedGame& game);

}  // namespace grolt_server
