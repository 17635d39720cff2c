// One player's game on the host: its process, its screen copy and the pages
// attached to it. Only the player's page types; the others only watch.
#pragma once

#include "game_hub.h"
#include "game_process.h"
#include "screen_copy.h"

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grolt_server {

// The sizes the game supports; a page's size is clamped to them.
constexpr int fewest_columns = 70, most_columns = 80;
constexpr int fewest_lines = 22, most_lines = 32;

// What the game's endings wait at once the score list is shown.
constexpr std::string_view ending_prompt = "[Press return to continue]";

class GameSession : public std::enable_shared_from_this<GameSession> {
 public:
  GameSession(GameHub& hub, std::string name, int columns, int lines);

  // Takes the player's lock and starts the game, or waits for an old game
  // that still holds the lock. False when it cannot (the page was told).
  bool begin();
  // The player's page; the page attached before is told where it went.
  void attach_player(std::shared_ptr<Viewer> viewer, std::string_view where, int columns, int lines);
  // A read-only page; see GameHub::attach_watcher and catch_up.
  void attach_watcher(std::shared_ptr<Viewer> viewer);
  void catch_up(const Viewer* viewer);
  void keys(const Viewer* viewer, std::string_view bytes);
  void resize(const Viewer* viewer, int columns, int lines);
  void detach(const Viewer* viewer);
  // For the host's stop: the game saves itself and leaves; no page is told.
  void hang_up_for_shut_down();
  bool running() const { return phase_ != Phase::waiting_for_lock; }
  std::string row_text(int row) const { return screen_.row_text(row); }
  std::string status_line() const { return screen_.row_text(screen_.lines() - 1); }
  std::chrono::steady_clock::time_point last_key() const { return last_key_; }
  std::size_t watcher_count() const;

 private:
  enum class Phase { waiting_for_lock, running, hanging_up };
  struct Attached {
    std::shared_ptr<Viewer> viewer;
    bool player;
  };

  bool start(const RunningLock& lock);
  void wait_for_lock(std::chrono::steady_clock::time_point deadline);
  void show_output(std::string_view bytes);
  // status as waitpid gives it
  void game_exited(int status);
  std::optional<std::filesystem::file_time_type> save_time() const;
  void send_screen(Viewer& viewer);
  void tell_watcher_count();
  void hang_up();
  void answer_ending_if_alone();
  void watch_for_idleness();
  void fail(std::string_view text);
  Viewer* player() const;
  std::shared_ptr<Viewer> take_player();

  GameHub& hub_;
  std::string name_;
  ScreenCopy screen_;
  Phase phase_ = Phase::waiting_for_lock;
  std::shared_ptr<GameProcess> process_;
  std::vector<Attached> viewers_;
  // The save a restore started from, to tell a restore that failed (and left
  // it as it was) from a game saved again.
  std::optional<std::filesystem::file_time_type> restored_save_time_;
  bool hung_up_by_host_ = false;
  bool shut_down_ = false;
  bool ending_answered_ = false;
  std::chrono::steady_clock::time_point last_key_ = std::chrono::steady_clock::now();
  boost::asio::steady_timer idle_timer_;
  boost::asio::steady_timer lock_timer_;
};

int clamp_columns(int columns);
int clamp_lines(int lines);

}  // namespace grolt_server
