/*
 * Keeps a map from player name to game session and passes the pages' calls on to the right one.
 * Attaching a player either joins the session in the map or creates and starts one; calls for a
 * name without a session do nothing or report that there is none. Sessions report back through
 * tell, game_killed and game_gone, the last of which takes them out of the map. Shutting down
 * hangs up the sessions and ends when the map is empty or a timer fires, whichever comes first.
 * There are no locks, so it must all run on the io_context's thread.
 */
#include "game_hub.h"

#include "game_session.h"

#include <algorithm>

namespace grolt_server {

namespace {

// After the games' own grace and their kill, the host stops waiting for any
// that the kernel still has not let go of.
constexpr std::chrono::seconds shut_down_backstop{2};

}  // namespace

GameHub::GameHub(boost::asio::io_context& io, GameSettings settings)
    : io_(io), settings_(std::move(settings)), shut_down_timer_(io) {}

GameHub::~GameHub() = default;

bool GameHub::attach_player(const std::string& name, std::shared_ptr<Viewer> viewer, int columns, int lines,
                            std::string_view where) {
  if (!viewer) return false;
  if (!is_player_name(name)) {
    viewer->state("error", "this name cannot play here");
    return false;
  }
  if (shutting_down_) {
    viewer->state("error", "the host is stopping");
    return false;
  }
  // Looked up before the limit is checked, so a player can return to a game in the map even when
  // the host is full.
  if (auto found = games_.find(name); found != games_.end()) {
    found->second->attach_player(std::move(viewer), where, columns, lines);
    return true;
  }
  // A negative max_games is raised to 0 first; converted to size_t as it is, it would become a
  // huge limit.
  if (games_.size() >= static_cast<std::size_t>(std::max(settings_.max_games, 0))) {
    viewer->state("full", "");
    return false;
  }
  auto session = std::make_shared<GameSession>(*this, name, columns, lines);
  // The session is in the map and has its viewer before it begins; if begin fails, the entry is
  // taken out again so that a later attach starts afresh.
  games_.emplace(name, session);
  session->attach_player(std::move(viewer), where, columns, lines);
  if (session->begin()) return true;
  games_.erase(name);
  return false;
}

void GameHub::keys(const std::string& name, const Viewer* viewer, std::string_view bytes) {
  if (auto found = games_.find(name); found != games_.end()) found->second->keys(viewer, bytes);
}

void GameHub::resize(const std::string& name, const Viewer* viewer, int columns, int lines) {
  if (auto found = games_.find(name); found != games_.end()) found->second->resize(viewer, columns, lines);
}

bool GameHub::attach_watcher(const std::string& name, std::shared_ptr<Viewer> viewer) {
  if (!viewer) return false;
  auto found = games_.find(name);
  if (found == games_.end() || shutting_down_) {
    viewer->state("none", "");
    return false;
  }
  found->second->attach_watcher(std::move(viewer));
  return true;
}

void GameHub::catch_up(const std::string& name, const Viewer* viewer) {
  if (auto found = games_.find(name); found != games_.end()) found->second->catch_up(viewer);
}

void GameHub::detach(const std::string& name, const Viewer* viewer) {
  if (auto found = games_.find(name); found != games_.end()) found->second->detach(viewer);
}

void GameHub::shut_down(std::function<void(std::vector<std::string> not_exited)> done) {
  shutting_down_ = true;
  shut_down_done_ = std::move(done);
  std::vector<std::shared_ptr<GameSession>> sessions;
  // Copied first, because a session that calls game_gone while it is hung up would erase itself
  // from the map under the loop. The copies also keep the sessions alive until the loop is done.
  for (const auto& [name, session] : games_) sessions.push_back(session);
  for (const std::shared_ptr<GameSession>& session : sessions) session->hang_up_for_shut_down();
  // With no game left, done is still called from the io_context, not from here.
  shut_down_timer_.expires_after(games_.empty() ? std::chrono::milliseconds(0)
                                                : settings_.exit_grace + shut_down_backstop);
  // When the last game goes early, finish_shut_down cancels this timer and the handler sees an
  // error, which it ignores. With an exit_grace of 5 s the wait would last 7 s at most.
  shut_down_timer_.async_wait([this](boost::system::error_code error) {
    if (!error) finish_shut_down();
  });
}

std::size_t GameHub::running_games() const {
  // The map may also hold sessions that are not running; these are left out here but do count
  // against max_games in attach_player.
  return static_cast<std::size_t>(
      std::count_if(games_.begin(), games_.end(), [](const auto& game) { return game.second->running(); }));
}

std::vector<GameInProgress> GameHub::games_in_progress() const {
  std::vector<GameInProgress> games;
  for (const auto& [name, session] : games_) {
    if (session->running())
      games.push_back({name, session->status_line(), session->last_key(), session->watcher_count()});
  }
  return games;
}

std::string GameHub::screen_row(const std::string& name, int row) const {
  auto found = games_.find(name);
  return found == games_.end() ? std::string() : found->second->row_text(row);
}

void GameHub::tell(const std::string& name, std::string_view how) {
  // The callback is optional; without one the event is dropped.
  if (on_game_event) on_game_event(name, how);
}

void GameHub::game_gone(const std::string& name) {
  games_.erase(name);
  // The last game to go ends the shutdown without waiting for the timer.
  if (shutting_down_ && games_.empty()) finish_shut_down();
}

void GameHub::game_killed(const std::string& name) {
  tell(name, "killed");
  // Noted by name, because the session may have left the map by the time the shutdown reports.
  if (shutting_down_) killed_in_shut_down_.push_back(name);
}

void GameHub::finish_shut_down() {
  // The callback is empty before a shutdown and after its report, so whichever of the timer and
  // the last game comes second does nothing.
  if (!shut_down_done_) return;
  shut_down_timer_.cancel();
  std::vector<std::string> not_exited = killed_in_shut_down_;
  for (const auto& [name, session] : games_) {
    // A killed game may still be in the map and must not be listed twice: with ann killed and ann
    // and bob in the map, the result is ann, bob.
    if (std::find(not_exited.begin(), not_exited.end(), name) == not_exited.end()) not_exited.push_back(name);
  }
  std::function<void(std::vector<std::string>)> done = std::move(shut_down_done_);
  // Cleared before the call, so that done cannot be called again from within itself; a moved-from
  // std::function is not guaranteed to be empty.
  shut_down_done_ = nullptr;
  done(std::move(not_exited));
}

}  // namespace grolt_server
