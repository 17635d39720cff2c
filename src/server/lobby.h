// The lobby: the games in progress (each player's level, gold and hit
// points from the status line of the host's screen copy, the time since
// the last key, the watchers) and the last games that ended. It looks at
// the hub every interval and tells its listeners (the lobby's sockets) of
// every change; the front page shows the same lists without JavaScript.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive.h"
#include "game_hub.h"
#include "status_fields.h"

namespace grolt_server {

// A finished game as the lobby lists it (the archive knows them).
struct EndedGameLine {
  std::string player;
  std::int64_t ended_unix = 0;
  std::string result;  // the ending's result line
  int level = 0;
  std::int64_t gold = 0;
  std::string link;  // its archive page, or ""
  bool operator==(const EndedGameLine&) const = default;
};

// The archive's finished games as the lobby lists them, each with the
// address of its archive page.
std::vector<EndedGameLine> ended_game_lines(const std::vector<ArchivedGame>& games);

struct LobbyGame {
  std::string name;
  std::optional<StatusFields> fields;  // none seen yet
  std::chrono::steady_clock::time_point last_key;
  std::size_t watchers = 0;
  bool operator==(const LobbyGame&) const = default;
};

inline constexpr std::size_t lobby_ended_games = 20;

// The lists as the lobby's sockets send them, and as the front page shows
// them; NOW gives the time since each game's last key.
std::string lobby_json(const std::vector<LobbyGame>& games, const std::vector<EndedGameLine>& ended,
                       std::chrono::steady_clock::time_point now);
std::string lobby_html(const std::vector<LobbyGame>& games, const std::vector<EndedGameLine>& ended,
                       std::chrono::steady_clock::time_point now);
// "5 s", "3 min", "2 h 5 min".
std::string time_since_text(std::chrono::seconds since);
// "2027-01-04 04:10 UTC".
std::string utc_time_text(std::int64_t unix_seconds);

class LobbyListener {
 public:
  virtual ~LobbyListener() = default;
  virtual void lobby_changed(std::string_view json) = 0;
};

class Lobby {
 public:
  // The newest ended games, at most lobby_ended_games of them.
  using EndedGames = std::function<std::vector<EndedGameLine>()>;

  Lobby(boost::asio::io_context& io, const GameHub& hub, EndedGames ended_games,
        std::chrono::milliseconds interval = std::chrono::seconds(1));
  Lobby(const Lobby&) = delete;
  Lobby& operator=(const Lobby&) = delete;

  void start();
  void stop();

  void add(std::shared_ptr<LobbyListener> listener);
  void remove(const LobbyListener* listener);
  std::size_t listeners() const { return listeners_.size(); }

  // The lists as they are now.
  std::string json();
  std::string html();

 private:
  void look_again();
  // Reads the hub, and the ended games when a game came or went.
  void refresh();

  const GameHub& hub_;
  EndedGames ended_games_;
  std::chrono::milliseconds interval_;
  boost::asio::steady_timer timer_;
  std::vector<std::shared_ptr<LobbyListener>> listeners_;
  std::vector<LobbyGame> games_;
  std::vector<EndedGameLine> ended_;
  // What the listeners were last told of; a page made in between reads the
  // lists too, and must not keep a change from them.
  std::vector<LobbyGame> told_games_;
  std::vector<EndedGameLine> told_ended_;
  // The fields last read for each game, while another screen covers them.
  std::map<std::string, StatusFields> last_fields_;
  bool read_once_ = false;
  int looks_since_ended_read_ = 0;
};

}  // namespace grolt_server
