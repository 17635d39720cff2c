#include "cast_maker.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tool_run.h"

namespace grolt_server {
namespace {

constexpr std::string_view recording_prefix = "grolt-";
constexpr std::string_view recording_suffix = ".rec";

bool is_plain_file(const std::filesystem::path& file) {
  struct stat status {};
  return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The cache folder, made private; a link or a file in its place is refused.
bool ready_cache_folder(const std::filesystem::path& folder, std::string& reason) {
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

}  // namespace

bool is_recording_name(std::string_view name) {
  if (name.size() <= recording_prefix.size() + recording_suffix.size()) return false;
  if (name.substr(0, recording_prefix.size()) != recording_prefix) return false;
  if (name.substr(name.size() - recording_suffix.size()) != recording_suffix) return false;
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
  if (pending.valid()) return pending.get();
  CastResult result = make(player, game_id, recording_name);
  promise.set_value(result);
  std::lock_guard<std::mutex> hold(mutex_);
  making_.erase(key);
  return result;
}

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
  if (!run.succeeded() || !is_plain_file(folder / part)) {
    ::unlink((folder / part).c_str());
    result.reason = "grolt --replay: " + (run.reason.empty() ? "exit status " + std::to_string(run.status) : run.reason);
    return result;
  }
  if (::rename((folder / part).c_str(), cast.c_str()) != 0) {
    result.reason = std::string("cannot keep the cast: ") + std::strerror(errno);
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
