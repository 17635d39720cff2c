// What a player's game is started with: the settings of the host, the
// player's folder, the clean environment, the command line and the lock
// that tells a game still running from none.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace grolt_server {

// What one game may use; a game over a limit is stopped by the kernel.
// Zero leaves a limit as the host has it.
struct ResourceLimits {
  long cpu_seconds = 3600;
  long file_size_bytes = 64L * 1024 * 1024;
  long open_files = 64;
#ifdef GROLT_SANITIZE
  // The sanitizers reserve terabytes of address space for their shadow
  // memory, so a sanitized game cannot start under the usual limit.
  long address_space_bytes = 0;
#else
  long address_space_bytes = 512L * 1024 * 1024;
#endif
};

struct GameSettings {  // all from the command line
  std::filesystem::path grolt_program, data_folder;
  std::string file_key;  // empty: none
  int idle_minutes = 15;
  // Tests only: when above zero, a game with no page is hung up after this
  // many seconds instead of idle_minutes.
  int idle_seconds = 0;
  int max_games = 100;
  ResourceLimits limits;
  // How long a hung-up game may take to save and exit before it is killed.
  std::chrono::milliseconds exit_grace{std::chrono::seconds(10)};
  // How long an attach waits for an old game (of a host that crashed) that
  // still holds the player's lock, before it gives up with "error".
  std::chrono::milliseconds old_game_wait{std::chrono::seconds(30)};
};

// The files of a game are the player's own; nobody else on the host reads them.
constexpr mode_t private_folder_mode = 0700;

// Everything the child needs, prepared before the fork so that the child
// only makes system calls.
struct LaunchPlan {
  std::filesystem::path program;
  std::vector<std::string> arguments;    // without the program's own name
  std::vector<std::string> environment;  // NAME=VALUE, and nothing else
  std::filesystem::path working_folder;
  ResourceLimits limits;
  int inherited_fd = -1;  // becomes the game's fd 3; -1 for none
  int columns = 80, lines = 24;
};

// Letters, digits, '-' and '_', 1 to 20 of them: a name that is safe as a
// folder's name.
bool is_player_name(std::string_view name);

std::filesystem::path player_folder(const GameSettings& settings, const std::string& name);
std::filesystem::path score_folder(const GameSettings& settings);
std::filesystem::path save_file(const GameSettings& settings, const std::string& name);

// Makes the players' folder, the player's folder and the score folder
// (mode 0700) where missing. Throws std::system_error.
void make_game_folders(const GameSettings& settings, const std::string& name);

// The exact environment of a player's game: nothing of the host's own.
std::vector<std::string> game_environment(const GameSettings& settings, const std::string& name);

// The flock()ed ".running" file of the player's folder, held by the game for
// as long as it runs. Empty when another process holds it (an old game still
// saving itself). Throws std::system_error when it cannot be opened.
class RunningLock {
 public:
  static std::optional<RunningLock> take(const GameSettings& settings, const std::string& name);
  RunningLock(RunningLock&& other) noexcept;
  RunningLock& operator=(RunningLock&& other) noexcept;
  RunningLock(const RunningLock&) = delete;
  RunningLock& operator=(const RunningLock&) = delete;
  ~RunningLock();
  int fd() const { return fd_; }

 private:
  explicit RunningLock(int fd) : fd_(fd) {}
  int fd_;
};

// The game of that player: `grolt -r` when the save exists, else `grolt`.
LaunchPlan game_launch_plan(const GameSettings& settings, const std::string& name, const RunningLock& lock,
                            int columns, int lines);

}  // namespace grolt_server
