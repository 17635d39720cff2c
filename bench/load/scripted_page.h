// A player's page that the drill steers key by key, instead of the load's
// random keys: it keeps the game's screen and what the host told it, and a
// script (a coroutine polling it) decides what to type next.
#pragma once

// Asio 1.74's awaitable takes std::exchange for granted.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "load_pages.h"
#include "screen_copy.h"

namespace grolt_load {

// Where the map shows something, in screen rows and columns.
struct Place {
  int row = 0, column = 0;
  bool operator==(const Place&) const = default;
};

// What a script reads of a game's screen.
// The gold on the status line, or nothing when no status line is shown.
std::optional<int> gold_shown(const grolt_server::ScreenCopy& screen);
// The player's '@' on the map (the message and status lines apart).
std::optional<Place> player_shown(const grolt_server::ScreenCopy& screen);
// The nearest place showing `mark` on the map, by the king's moves.
std::optional<Place> nearest_shown(const grolt_server::ScreenCopy& screen, char mark, Place from);
// The message line, in small letters (the game writes its first letter big).
std::string message_line(const grolt_server::ScreenCopy& screen);

class ScriptedPage;
// The game waits for a command: the cursor is on the player, not on the
// message line, no pause is shown, the map and the status line are.
bool waits_for_command(const ScriptedPage& page);

// A script's pause between two looks at its pages.
boost::asio::awaitable<void> pause_for(std::chrono::milliseconds time);

// Runs a script on an io_context of its own until it has finished; its
// exit status, or 1 when it threw.
int run_script(const std::function<boost::asio::awaitable<int>(boost::asio::io_context&)>& script);

// A GET of the host's page at `path` (such as /scores.json): its body, and
// its status in `status` (0 when the host could not be reached).
std::string fetch_page(const HostAddress& address, const std::string& path, int& status);

class ScriptedPage : public std::enable_shared_from_this<ScriptedPage> {
 public:
  ScriptedPage(boost::asio::io_context& io, HostAddress address, std::string name, std::string cookie);
  // Opens a play socket: the host starts a game, or restores the saved one.
  void open();
  void close();
  void send(const std::string& keys);

  const std::string& name() const { return name_; }
  const grolt_server::ScreenCopy& screen() const { return *screen_; }
  bool playing() const { return playing_; }
  bool ended() const { return ended_; }  // told "state ended"
  bool gone() const { return gone_; }    // the socket closed
  // Every other state the host told, such as "error ..." (empty: none).
  const std::string& trouble() const { return trouble_; }
  // How many output frames arrived, so that a script sees that the screen
  // answered its last key.
  long frames() const { return frames_; }

 private:
  void send_text(std::string text);
  void read_next();
  void take_text(const std::string& text);
  void write_next();

  boost::asio::io_context& io_;
  HostAddress address_;
  std::string name_, cookie_;
  std::unique_ptr<boost::beast::websocket::stream<boost::beast::tcp_stream>> socket_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> outgoing_;
  std::unique_ptr<grolt_server::ScreenCopy> screen_;
  bool writing_ = false, playing_ = false, ended_ = false, gone_ = false;
  std::string trouble_;
  long frames_ = 0;
  unsigned generation_ = 0;  // a socket's handlers that outlive it see a newer generation
};

}  // namespace grolt_load
