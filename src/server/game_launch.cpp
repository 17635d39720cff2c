/*
 * Prepares the launch of one player's game: its folders, the lock that keeps a second game out,
 * and the plan a process is started from. Every path derives from the data folder, with the save
 * and the lock in the player's own folder and the scores in one shared by all players. The order
 * matters: the folders must exist before the lock file can be opened in one of them, and the lock
 * must be held before a plan can carry its descriptor.
 */
#include "game_launch.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grolt_server {

namespace {

constexpr std::size_t longest_player_name = 20;

std::system_error system_failure(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

void make_private_folder(const std::filesystem::path& folder) {
  // A folder that already exists passes, so each launch may call this again. mkdir makes one level
  // only, so the parent must be there first.
  if (::mkdir(folder.c_str(), private_folder_mode) != 0 && errno != EEXIST) {
    throw system_failure("cannot make the folder " + folder.string());
  }
}

}  // namespace

bool is_player_name(std::string_view name) {
  if (name.empty() || name.size() > longest_player_name) return false;
  // Dots and slashes fail here, so a name like ".." cannot lead out of the players' folder.
  for (char c : name) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit && c != '-' && c != '_') return false;
  }
  return true;
}

std::filesystem::path player_folder(const GameSettings& settings, const std::string& name) {
  return settings.data_folder / "players" / name;
}

std::filesystem::path score_folder(const GameSettings& settings) { return settings.data_folder / "scores"; }

std::filesystem::path save_file(const GameSettings& settings, const std::string& name) {
  return player_folder(settings, name) / "grolt52.sav";
}

void make_game_folders(const GameSettings& settings, const std::string& name) {
  make_private_folder(settings.data_folder / "players");
  make_private_folder(player_folder(settings, name));
  make_private_folder(score_folder(settings));
}

std::vector<std::string> game_environment(const GameSettings& settings, const std::string& name) {
  std::string folder = player_folder(settings, name).string();
  std::vector<std::string> environment = {
      "TERM=xterm-256color",
      "LANG=C.UTF-8",
      "PATH=/usr/bin:/bin",
      "HOME=" + folder,
      "LOGNAME=" + name,
      "USER=" + name,
      "XDG_CONFIG_HOME=" + folder,
      "GROLT_RECORD=" + folder,
      "GROLT_DUMP_DIR=" + folder,
      "GROLT_SCORE_DIR=" + score_folder(settings).string(),
      "GROLT_HOSTED=" + folder,
  };
  if (!settings.file_key.empty()) environment.push_back("GROLT_FILE_KEY=" + settings.file_key);
  return environment;
}

std::optional<RunningLock> RunningLock::take(const GameSettings& settings, const std::string& name) {
  std::filesystem::path file = player_folder(settings, name) / ".running";
  // O_NOFOLLOW makes the open fail if the file is a symbolic link, and O_CLOEXEC keeps this
  // descriptor number from leaking into programs the host executes.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw system_failure("cannot open the lock " + file.string());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may change errno, so the value from flock is kept and put back for system_failure,
    // which reads errno.
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    errno = error;
    throw system_failure("cannot lock " + file.string());
  }
  return RunningLock(fd);
}

// The source is left with -1, so just one object closes the descriptor.
RunningLock::RunningLock(RunningLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RunningLock& RunningLock::operator=(RunningLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// Closing the host's copy leaves the lock to the game, which holds it through
// its inherited descriptor until it exits.
RunningLock::~RunningLock() {
  if (fd_ >= 0) ::close(fd_);
}

LaunchPlan game_launch_plan(const GameSettings& settings, const std::string& name, const RunningLock& lock,
                            int columns, int lines) {
  LaunchPlan plan;
  plan.program = settings.grolt_program;
  std::error_code ignored;
  // A check that fails counts as no save: the game then starts without "-r" instead of the call
  // throwing.
  if (std::filesystem::exists(save_file(settings, name), ignored)) plan.arguments = {"-r"};
  plan.environment = game_environment(settings, name);
  plan.working_folder = player_folder(settings, name);
  plan.limits = settings.limits;
  // Just the number is copied; the lock object still owns the descriptor and must outlive the
  // start of the child.
  plan.inherited_fd = lock.fd();
  plan.columns = columns;
  plan.lines = lines;
  return plan;
}

}  // namespace grolt_server
