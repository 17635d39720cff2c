/*
 * Turns a game's recording into a cast file by running the game's program in replay mode, then
 * cleans the output and keeps it in the player's folder. Requests go through a map of casts being
 * made, so the first caller for a game does the work and later ones wait on its shared future. A
 * finished cast is found on disk before a run is considered. New output passes through two
 * temporary names, and only a complete file gets the final one. The mutex guards the map and the
 * run counter, and is not held while a replay runs.
 */
#include "cast_maker.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive.h"
#include "tool_run.h"

namespace grolt_server {
namespace beast = boost::beast;
namespace {

constexpr std::string_view recording_prefix = "grolt-";
constexpr std::string_view recording_suffix = ".rec";
// A game's cast is no larger than the files a game may write.
constexpr std::size_t most_cast_bytes = 64 << 20;

// lstat does not follow links, so a symbolic link is not a plain file here, even when it points to
// one.
bool is_plain_file(const std::filesystem::path& file) {
  struct stat status {};
  return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The cache folder, made private; a link or a file in its place is refused.
bool ready_cache_folder(const std::filesystem::path& folder, std::string& reason) {
  // EEXIST is no failure yet: the lstat below decides whether what already stands there is a real
  // folder.
  if (::mkdir(folder.c_str(), private_folder_mode) != 0 && errno != EEXIST) {
    reason = std::string("cannot make the cast folder: ") + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    reason = "the cast folder is not a folder";
    return false;
  }
  return true;
}

std::vector<std::string> replay_environment(const GameSettings& settings, const std::string& player) {
  std::vector<std::string> environment = {
      "LANG=C.UTF-8",
      "PATH=/usr/bin:/bin",
      "HOME=" + player_folder(settings, player).string(),
  };
  if (!settings.file_key.empty()) environment.push_back("GROLT_FILE_KEY=" + settings.file_key);
  return environment;
}

// O_EXCL makes this fail when the name already exists, so the caller must unlink a leftover first.
// A write may take only part of the text; the loop goes on with the rest.
bool write_new_file(const std::filesystem::path& file, std::string_view text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  while (!text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  // The close comes first in the condition so that the descriptor is released even after a failed
  // write, which shows as text left over.
  return ::close(fd) == 0 && text.empty();
}

}  // namespace

std::string without_screen_switches(std::string_view text) {
  // Both of one length.
  constexpr std::string_view switches[] = {"\\u001b[?1049h", "\\u001b[?1049l"};
  std::string kept;
  kept.reserve(text.size());
  std::size_t backslashes = 0;  // in a row, just before here
  while (!text.empty()) {
    bool is_switch = false;
    for (std::string_view one : switches) is_switch = is_switch || text.substr(0, one.size()) == one;
    if (is_switch && backslashes % 2 == 0) {
      text.remove_prefix(switches[0].size());
      backslashes = 0;
      continue;
    }
    backslashes = text.front() == '\\' ? backslashes + 1 : 0;
    kept += text.front();
    text.remove_prefix(1);
  }
  return kept;
}

std::optional<std::string> read_cast_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  ssize_t got = 0;
  // May overshoot the limit by up to one buffer before it stops; the check after the loop then
  // refuses the whole file instead of returning a cut one.
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= most_cast_bytes)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  if (got < 0 || text.size() > most_cast_bytes) return std::nullopt;
  return text;
}

std::optional<beast::file> open_cast_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  beast::file opened;
  // From here the beast file owns the descriptor and closes it, also on the early return below.
  opened.native_handle(fd);
  struct stat status {};
  // Asks about the open descriptor, not the path, so the answer holds for the very file that will
  // be sent even if the name is replaced meanwhile.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > most_cast_bytes)
    return std::nullopt;
  return opened;
}

bool is_recording_name(std::string_view name) {
  // Something must stand between prefix and suffix: "grolt-.rec" has 10 characters, 6 + 4, and is
  // refused.
  if (name.size() <= recording_prefix.size() + recording_suffix.size()) return false;
  if (name.substr(0, recording_prefix.size()) != recording_prefix) return false;
  if (name.substr(name.size() - recording_suffix.size()) != recording_suffix) return false;
  // With no slash among the allowed characters, the name cannot lead out of the folder the replay
  // runs in.
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

CastMaker::CastMaker(GameSettings settings, std::chrono::milliseconds deadline)
    : settings_(std::move(settings)), deadline_(deadline) {}

CastResult CastMaker::cast_of(const std::string& player, std::int64_t game_id, const std::string& recording_name) {
  std::string key = player + "/" + std::to_string(game_id);
  std::promise<CastResult> promise;
  std::shared_future<CastResult> pending;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = making_.find(key);
    if (found != making_.end()) {
      pending = found->second;
    } else {
      making_.emplace(key, promise.get_future().share());
    }
  }
  // Only a caller that found an entry has a valid future. It waits without the mutex, which the
  // maker needs to remove the entry.
  if (pending.valid()) return pending.get();
  CastResult result = make(player, game_id, recording_name);
  // The result is set before the entry goes. A caller that comes after the erase starts anew: it
  // finds the cast on disk if this one succeeded, and tries again if it failed, since failures are
  // not kept.
  promise.set_value(result);
  std::lock_guard<std::mutex> hold(mutex_);
  making_.erase(key);
  return result;
}

// Called by cast_of, which lets only one call per player and game run at a time; the fixed
// temporary names below depend on that.
CastResult CastMaker::make(const std::string& player, std::int64_t game_id, const std::string& recording_name) {
  CastResult result;
  if (!is_player_name(player) || !is_recording_name(recording_name)) {
    result.reason = "not a recording of a player's folder";
    return result;
  }
  std::filesystem::path folder = player_folder(settings_, player);
  std::filesystem::path cache = folder / cast_cache_folder;
  std::string name = "game-" + std::to_string(game_id);
  std::filesystem::path cast = cache / (name + ".cast");
  if (is_plain_file(cast)) {
    result.file = cast;
    return result;
  }
  if (!ready_cache_folder(cache, result.reason)) return result;
  // The game writes no file over another: a part left by a host that
  // stopped while it made it goes first.
  std::string part = std::string(cast_cache_folder) + "/" + name + ".part";
  ::unlink((folder / part).c_str());
  ToolPlan plan;
  plan.program = settings_.grolt_program;
  // The part's path is relative, such as ".casts/game-7.part", because the tool runs in the
  // player's folder; the host itself reaches it as folder / part.
  plan.arguments = {"--replay", recording_name, "--asciicast", part};
  plan.environment = replay_environment(settings_, player);
  plan.working_folder = folder;
  plan.limits = settings_.limits;
  plan.deadline = deadline_;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ++runs_;
  }
  ToolResult run = run_tool(plan);
  // Success alone is not enough: the run must also have left a plain file, not a link, under the
  // name it was given.
  if (!run.succeeded() || !is_plain_file(folder / part)) {
    ::unlink((folder / part).c_str());
    result.reason = "grolt --replay: " + (run.reason.empty() ? "exit status " + std::to_string(run.status) : run.reason);
    return result;
  }
  std::optional<std::string> text = read_cast_file(folder / part);
  ::unlink((folder / part).c_str());
  std::filesystem::path ready = cache / (name + ".ready");
  ::unlink(ready.c_str());
  // The cleaned text is written in full under the .ready name and then renamed within the same
  // folder, so a reader of the .cast name never meets a half-written file.
  if (!text || !write_new_file(ready, without_host_folders(without_screen_switches(*text), folder)) || ::rename(ready.c_str(), cast.c_str()) != 0) {
    result.reason = std::string("cannot keep the cast: ") + std::strerror(errno);
    ::unlink(ready.c_str());
    return result;
  }
  result.file = cast;
  return result;
}

int CastMaker::runs() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return runs_;
}

}  // namespace grolt_server
