/*
 * Ties the files a game leaves in its player's folder to the row of that game, and reads them back
 * for the pages. While the row still says 'running', note_ending_files picks the newest files,
 * parses the head of the record and stores names and facts in the row. Later queries go by the row
 * alone, and only record_text opens the file again. A row whose record was never stored keeps NULL
 * there and appears in no listing, so that call has to come before the row is marked 'ended'.
 */
#include "archive.h"

#include <charconv>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grolt_server {
namespace {

// 1 << 20 is 1,048,576 bytes, the most that is kept of one file in memory.
constexpr std::size_t most_record_bytes = 1 << 20;
// The head is short; a record whose head runs on is damaged.
constexpr int most_head_lines = 40;
// A game's start is kept to the second, and its files are written after it.
constexpr std::int64_t start_slack_seconds = 1;

struct AddedColumn {
  const char* name;
  const char* definition;
};

// Added to the games table in this order; a database from before has none.
constexpr AddedColumn added_columns[] = {
    {"recording", "TEXT"}, {"record", "TEXT"},  {"result", "TEXT"},
    {"level", "INTEGER"},  {"gold", "INTEGER"}, {"hidden", "INTEGER NOT NULL DEFAULT 0"},
};
static_assert(std::size(added_columns) == 6);

// query_games reads these columns by position, 0 for id to 8 for gold, so a change of order here
// needs the same change there.
constexpr const char* game_columns = "id, player, started, ended, recording, record, result, level, gold";

// A file the game made directly in the player's folder: no path, no hidden
// name, nothing but the characters of the game's file names.
bool is_own_file_name(std::string_view name, std::string_view suffix) {
  // A name that is only the suffix is refused too: ".txt" has 4 characters, no more than its
  // suffix.
  if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix || name.front() == '.')
    return false;
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

// The newest plain file of FOLDER named *SUFFIX (and starting with PREFIX)
// modified at or after SINCE.
std::string newest_file(const std::filesystem::path& folder, std::string_view prefix, std::string_view suffix,
                        std::int64_t since) {
  std::string newest;
  std::int64_t newest_time = 0;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return newest;
  while (dirent* entry = ::readdir(listing)) {
    std::string_view name = entry->d_name;
    if (!is_own_file_name(name, suffix) || name.substr(0, prefix.size()) != prefix) continue;
    struct stat status {};
    // AT_SYMLINK_NOFOLLOW looks at a link itself and not at its target, so a link fails S_ISREG
    // and is passed over, as a folder is.
    if (::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
      continue;
    // Whole nanoseconds tell apart two files written within one second; on an exact tie the file
    // listed first stays.
    std::int64_t modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    if (status.st_mtim.tv_sec < since || (!newest.empty() && modified <= newest_time)) continue;
    newest = name;
    newest_time = modified;
  }
  ::closedir(listing);
  return newest;
}

std::optional<std::string> read_small_file(const std::filesystem::path& file) {
  // O_NOFOLLOW makes the open fail on a link put in the file's place, and O_NONBLOCK keeps a named
  // pipe from holding the caller until a writer comes. The type is then checked on the open
  // descriptor, so it is the type of the very file that is read.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[16384];
  ssize_t got = 0;
  while (text.size() < most_record_bytes && (got = ::read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  // The size is tested before each read, so after short reads the last one can carry the text past
  // the limit by less than one buffer; the rest is cut here.
  if (text.size() > most_record_bytes) text.resize(most_record_bytes);
  return text;
}

// The number a value starts with: "3 (deepest 4)" is 3.
template <class Number>
bool leading_number(std::string_view text, Number& number) {
  // from_chars stops at the first character that cannot belong to the number. It skips no blanks
  // and takes no plus sign, and a number too large for the type is an error, so all of these give
  // false.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end != text.data();
}

}  // namespace

std::string without_host_folders(std::string text, const std::filesystem::path& player_folder) {
  const std::pair<std::string, std::string_view> folders[] = {
      {player_folder.string(), "~"},
      {player_folder.parent_path().parent_path().string(), "(the host's folder)"},
  };
  // The player's folder goes first because it lies inside the host's. With /data/players/ann, the
  // text "/data/players/ann/a.txt" becomes "~/a.txt"; in the other order "/data" would be replaced
  // first and the longer path never found.
  for (const auto& [folder, shown] : folders) {
    if (folder.size() < 2) continue;  // "/" is in every path
    // The search goes on after the text just put in, so a replacement is never searched itself and
    // the loop ends.
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + shown.size()))
      text.replace(at, folder.size(), shown);
  }
  return text;
}

std::map<std::string, std::string> record_head(std::string_view text) {
  std::map<std::string, std::string> head;
  for (int line_number = 0; line_number < most_head_lines && !text.empty(); ++line_number) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line break takes all that is left, which empties the text and ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // The title line and the blank under it come before the keys.
    if (line.empty()) {
      // A title such as "Game: ann" holds ": " and counts as an entry, so one entry is not yet the
      // end of the head. From two entries on, a blank line closes it.
      if (head.size() > 1) break;
      continue;
    }
    std::size_t colon = line.find(": ");
    // A line without ": ", or with nothing before it, ends the head at once, even when it is the
    // first line.
    if (colon == std::string_view::npos || colon == 0) break;
    head.emplace(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
  }
  return head;
}

// Takes the three facts together or none: "Ended: quit", "Depth: 3 (deepest 4)" and "Gold: 120"
// give "quit", 3 and 120, while a depth that starts with a letter gives nothing at all.
std::optional<RecordFacts> record_facts(std::string_view text) {
  std::map<std::string, std::string> head = record_head(text);
  auto ended = head.find("Ended"), depth = head.find("Depth"), gold = head.find("Gold");
  if (ended == head.end() || depth == head.end() || gold == head.end()) return std::nullopt;
  RecordFacts facts;
  facts.result = ended->second;
  if (facts.result.empty() || !leading_number(depth->second, facts.level) || !leading_number(gold->second, facts.gold))
    return std::nullopt;
  return facts;
}

// The columns are added before any other method can run, because the queries below name them and
// would not prepare without them.
Archive::Archive(Database& db, std::filesystem::path players_folder)
    : db_(db), players_folder_(std::move(players_folder)) {
  add_missing_columns();
}

// SQLite refuses to add a column that exists, so the present names are gathered first (table_info
// gives the name at index 1) and only the others are added. Running this again on a complete table
// changes nothing. Names and definitions are joined into the SQL because a parameter can stand
// only for a value, and they come from the constant table above.
void Archive::add_missing_columns() {
  std::set<std::string> present;
  Statement columns = db_.prepare("PRAGMA table_info(games)");
  while (columns.step()) present.insert(columns.text(1));
  for (const AddedColumn& column : added_columns) {
    if (present.count(column.name) != 0) continue;
    db_.prepare(std::string("ALTER TABLE games ADD COLUMN ") + column.name + " " + column.definition).run();
  }
}

void Archive::note_ending_files(const std::string& player) {
  // Should a player have several running rows, the one with the highest id is taken and the others
  // are left as they are.
  Statement running = db_.prepare("SELECT id, started FROM games WHERE player = ? AND how = 'running' ORDER BY id DESC LIMIT 1");
  running.bind(1, player);
  if (!running.step()) return;
  std::int64_t id = running.number(0);
  // A game started at second 1000 takes files modified from second 999 on; older files belong to
  // earlier games.
  std::int64_t since = running.number(1) - start_slack_seconds;
  std::filesystem::path folder = players_folder_ / player;
  std::string recording = newest_file(folder, "grolt-", ".rec", since);
  std::string record = newest_file(folder, "", ".txt", since);
  // Without a record the row stays untouched, even if a recording was found, and so the game stays
  // out of the archive.
  if (record.empty()) return;
  std::optional<std::string> text = read_small_file(folder / record);
  std::optional<RecordFacts> facts = text ? record_facts(*text) : std::nullopt;
  if (!facts) return;
  Statement update = db_.prepare("UPDATE games SET recording = ?, record = ?, result = ?, level = ?, gold = ? WHERE id = ?");
  // A game without a recording (the folder was full, say) still has its record.
  update.bind(1, recording).bind(2, record).bind(3, facts->result).bind(4, static_cast<std::int64_t>(facts->level)).bind(5, facts->gold);
  update.bind(6, id).run();
}

// The query must select game_columns in their order; no row gives an empty list.
std::vector<ArchivedGame> Archive::query_games(Statement& query) {
  std::vector<ArchivedGame> games;
  while (query.step()) {
    ArchivedGame game;
    game.id = query.number(0);
    game.player = query.text(1);
    game.started = query.number(2);
    game.ended = query.number(3);
    game.recording = query.text(4);
    game.record = query.text(5);
    game.facts.result = query.text(6);
    game.facts.level = static_cast<int>(query.number(7));
    game.facts.gold = query.number(8);
    games.push_back(std::move(game));
  }
  return games;
}

// Games that ended in the same second are ordered by id, so the order is the same on each request.
std::vector<ArchivedGame> Archive::finished_games(const std::string& player) {
  Statement query = db_.prepare(std::string("SELECT ") + game_columns +
                                " FROM games WHERE player = ? AND how = 'ended' AND record IS NOT NULL AND hidden = 0"
                                " ORDER BY ended DESC, id DESC");
  query.bind(1, player);
  return query_games(query);
}

// The player is part of the condition, so the id of another player's game finds nothing, just as
// an unknown or hidden one does.
std::optional<ArchivedGame> Archive::finished_game(const std::string& player, std::int64_t id) {
  Statement query = db_.prepare(std::string("SELECT ") + game_columns +
                                " FROM games WHERE player = ? AND id = ? AND how = 'ended' AND record IS NOT NULL"
                                " AND hidden = 0");
  query.bind(1, player).bind(2, id);
  std::vector<ArchivedGame> games = query_games(query);
  if (games.empty()) return std::nullopt;
  return games.front();
}

std::vector<ArchivedGame> Archive::recent_endings(int count) {
  Statement query = db_.prepare(std::string("SELECT ") + game_columns +
                                " FROM games WHERE how = 'ended' AND record IS NOT NULL AND hidden = 0"
                                " ORDER BY ended DESC, id DESC LIMIT ?");
  query.bind(1, static_cast<std::int64_t>(count));
  return query_games(query);
}

bool Archive::is_playing(const std::string& player) {
  Statement query = db_.prepare("SELECT 1 FROM games WHERE player = ? AND how = 'running' LIMIT 1");
  query.bind(1, player);
  return query.step();
}

// The condition is the one finished_game uses, so only a game the archive shows can be hidden.
// Hiding it a second time matches no row and gives false.
bool Archive::hide(const std::string& player, std::int64_t id) {
  db_.prepare("UPDATE games SET hidden = 1 WHERE player = ? AND id = ? AND how = 'ended' AND record IS NOT NULL"
              " AND hidden = 0")
      .bind(1, player)
      .bind(2, id)
      .run();
  return db_.changes() > 0;
}

// The stored name passes the file name check again before it is joined to a path, so a value with
// a slash, or an empty one, opens nothing. The text is cut to its limit before the folders are
// replaced, so the result can be a little longer than the limit.
std::optional<std::string> Archive::record_text(const ArchivedGame& game) const {
  if (!is_own_file_name(game.record, ".txt")) return std::nullopt;
  std::optional<std::string> text = read_small_file(players_folder_ / game.player / game.record);
  if (!text) return std::nullopt;
  return without_host_folders(std::move(*text), players_folder_ / game.player);
}

}  // namespace grolt_server
