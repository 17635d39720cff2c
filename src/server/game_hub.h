// The games the host runs: one grolt process per account, its screen kept
// in a terminal copy, and the pages that look at it.
#pragma once

#include "game_launch.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace grolt_server {

// A page attached to a game; http implements it for a WebSocket.
class Viewer {
 public:
  virtual ~Viewer() = default;
  // Terminal bytes; the first after attach is a full repaint.
  virtual void output(std::string_view bytes) = 0;
  // "playing", "ended", "taken", "full", "error"; to watchers also "saved"
  // (the game was saved, not ended) and "none" (no game in progress). The
  // play socket tells its page "signedout" itself.
  virtual void state(std::string_view word, std::string_view text) = 0;
  // How many watch the game; told on attach and whenever it changes.
  virtual void watchers(std::size_t /*count*/) {}
  // The game's screen size; a watcher is told it before each repaint.
  virtual void screen_size(int /*columns*/, int /*lines*/) {}
};

// A game in progress as the lobby shows it.
struct GameInProgress {
  std::string name;
  std::string status_line;  // the bottom row of the host's screen copy
  std::chrono::steady_clock::time_point last_key;  // or the game's start
  std::size_t watchers = 0;
};

class GameSession;

class GameHub {
 public:
  GameHub(boost::asio::io_context& io, GameSettings settings);
  ~GameHub();
  GameHub(const GameHub&) = delete;
  GameHub& operator=(const GameHub&) = delete;

  // The player's page attaches: restores or starts the game if none runs, or
  // takes the running one over (the page attached before gets
  // state("taken", where) and is detached). Returns false (and tells the
  // viewer "full"/"error") when no game can run. Everything runs on the
  // io_context's thread.
  bool attach_player(const std::string& name, std::shared_ptr<Viewer> viewer, int columns, int lines,
                     std::string_view where);
  // Ignored unless that viewer is the player's current page.
  void keys(const std::string& name, const Viewer* viewer, std::string_view bytes);
  // Clamped to 70x22..80x32; ignored unless that viewer is the current page.
  void resize(const std::string& name, const Viewer* viewer, int columns, int lines);
  // A read-only page of a game in progress: shown the screen at once, then
  // every change. False (and state("none")) when NAME has no game.
  bool attach_watcher(const std::string& name, std::shared_ptr<Viewer> viewer);
  // The watcher is sent the whole screen again (size, repaint, state,
  // watchers), as at its attach: for one that fell behind.
  void catch_up(const std::string& name, const Viewer* viewer);
  // The player's page or a watcher went away; the game goes on until idle.
  void detach(const std::string& name, const Viewer* viewer);
  // Hangs up every game and waits at most exit_grace; then calls done with
  // the names of the games that had not exited (they are killed).
  void shut_down(std::function<void(std::vector<std::string> not_exited)> done);
  std::size_t running_games() const;
  // By name.
  std::vector<GameInProgress> games_in_progress() const;
  // The plain text of a row of a running game's screen ("" when none runs).
  std::string screen_row(const std::string& name, int row) const;

  // "started", "restored", "saved", "ended", "killed" (a game that did
  // not exit within exit_grace of its hang-up) and "unsaved" (one the host
  // hung up that left no save: no room for it): http records it.
  std::function<void(const std::string& name, std::string_view how)> on_game_event;

 private:
  friend class GameSession;
  void tell(const std::string& name, std::string_view how);
  void game_gone(const std::string& name);
  void game_killed(const std::string& name);
  void finish_shut_down();

  boost::asio::io_context& io_;
  GameSettings settings_;
  std::map<std::string, std::shared_ptr<GameSession>> games_;
  bool shutting_down_ = false;
  std::function<void(std::vector<std::string>)> shut_down_done_;
  std::vector<std::string> killed_in_shut_down_;
  boost::asio::steady_timer shut_down_timer_;
};

}  // namespace grolt_server
