/*
 * Runs the game as a tool to list the scores, parses its output strictly and keeps the last good
 * listing. ScoreBoard::listing compares a stamp of the score file with the one stored beside the
 * cache; only when they differ does it run the tool and pass the output to parse_score_lines. One
 * mutex guards the cache, its stamp and the run counter.
 */
#include "score_board.h"

#include <charconv>

namespace grolt_server {
namespace {

constexpr std::size_t score_fields = 6;
// The game keeps ten; a list much longer is no list of the game's.
constexpr std::size_t most_entries = 100;
constexpr const char* score_file_name = "grolt52.scr";

template <class Number>
bool read_number(std::string_view text, Number& number) {
  // from_chars stops at the first character that does not fit, so the end is compared as well:
  // "12x" is refused, and so is a number too large for its type.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    std::size_t tab = line.find('\t');
    // Without a tab the count is npos and substr takes the whole rest. Empty fields are kept: two
    // tabs in a row yield an empty one between them, so later fields keep their places.
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

ScoreListing refused(std::string reason) {
  ScoreListing listing;
  listing.reason = "the score list is not as expected: " + std::move(reason);
  return listing;
}

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

ScoreListing parse_score_lines(std::string_view text) {
  ScoreListing listing;
  // This also guarantees that the loop finds a newline each time; otherwise end + 1 would wrap to
  // 0 and the loop would never advance. Empty text passes, as a list without entries.
  if (!text.empty() && text.back() != '\n') return refused("its last line is cut short");
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::string where = "line " + std::to_string(listing.entries.size() + 1);
    if (listing.entries.size() == most_entries) return refused("more than " + std::to_string(most_entries) + " lines");
    std::vector<std::string_view> fields = split_tabs(line);
    if (fields.size() < score_fields) return refused(where + " has too few fields");
    ScoreEntry entry;
    // With two entries already stored, only rank 3 is accepted, so a gap or a repeated rank
    // refuses the list.
    if (!read_number(fields[0], entry.rank) || entry.rank != static_cast<int>(listing.entries.size()) + 1)
      return refused(where + " has a wrong rank");
    if (!read_number(fields[1], entry.score)) return refused(where + " has no score");
    if (!read_number(fields[4], entry.level)) return refused(where + " has no level");
    if (fields[3].empty()) return refused(where + " has no ending");
    entry.name = fields[2];
    entry.ending = fields[3];
    entry.result = fields[5];
    listing.entries.push_back(std::move(entry));
  }
  listing.read = true;
  return listing;
}

std::vector<std::string> score_list_environment(const GameSettings& settings) {
  std::vector<std::string> environment = {
      "LANG=C.UTF-8",
      "PATH=/usr/bin:/bin",
      "GROLT_SCORE_DIR=" + score_folder(settings).string(),
  };
  if (!settings.file_key.empty()) environment.push_back("GROLT_FILE_KEY=" + settings.file_key);
  return environment;
}

ScoreBoard::ScoreBoard(GameSettings settings, std::chrono::milliseconds deadline)
    : settings_(std::move(settings)), deadline_(deadline) {}

ScoreBoard::FileStamp ScoreBoard::stamp_now() const {
  struct stat status {};
  FileStamp stamp;
  // When stat fails the stamp keeps its defaults. Two such stamps are equal, so a listing made
  // without a score file can be cached as well.
  if (::stat((score_folder(settings_) / score_file_name).c_str(), &status) != 0) return stamp;
  stamp.exists = true;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modified_ns = nanoseconds(status.st_mtim);
  // The change time moves even when a program sets the modification time back.
  stamp.changed_ns = nanoseconds(status.st_ctim);
  return stamp;
}

ScoreListing ScoreBoard::listing() {
  // Held while the tool runs: a second caller waits and then usually finds the fresh cache,
  // instead of starting another run.
  std::lock_guard<std::mutex> hold(mutex_);
  // Taken before the run, so that the comparison afterwards can show a change made meanwhile.
  FileStamp stamp = stamp_now();
  if (cached_stamp_ && *cached_stamp_ == stamp) return cached_;
  ToolPlan plan;
  plan.program = settings_.grolt_program;
  plan.arguments = {"--score-list"};
  plan.environment = score_list_environment(settings_);
  plan.working_folder = score_folder(settings_);
  plan.limits = settings_.limits;
  plan.deadline = deadline_;
  ++runs_;
  ToolResult result = run_tool(plan);
  // A failed run leaves cache and stamp alone, so the next call with a differing stamp tries
  // again.
  if (!result.succeeded()) {
    ScoreListing failed;
    failed.reason = "grolt --score-list: " + (result.reason.empty() ? "exit status " + std::to_string(result.status)
                                                                    : result.reason);
    return failed;
  }
  ScoreListing parsed = parse_score_lines(result.output);
  // A file that changed while the game read it is read again next time.
  if (parsed.read && stamp_now() == stamp) {
    cached_stamp_ = stamp;
    cached_ = parsed;
  }
  return parsed;
}

int ScoreBoard::runs() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return runs_;
}

}  // namespace grolt_server
