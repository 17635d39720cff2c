// The WebSocket of a page that watches a game (/watch/NAME/socket): as one
// of the hub's viewers it is sent the game's screen and every change, and
// nothing it sends reaches the game. One that does not read is caught up
// with the whole screen once it reads again (game_watchers).
//   host -> page: "size COLS ROWS" before each repaint, binary frames (the
//   game's output), "state playing|ended|saved|none|error[ TEXT]",
//   "watchers N".
#pragma once

#include <utility>  // Boost 1.74's awaitable needs std::exchange declared first.

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "connection_limits.h"
#include "game_hub.h"
#include "game_watchers.h"
#include "web_app.h"

namespace grolt_server {

struct WatchSocketLimits {
  std::size_t max_queue_bytes = 1 << 20;
  std::chrono::seconds handshake{10};
  std::chrono::seconds idle{60};
};

// The name watched in a watch socket's path ("" when it is not one).
std::string watched_name(std::string_view path);
// The name watched in a watch page's path, /watch/NAME ("" when it is not one).
std::string watched_page_name(std::string_view path);
std::string size_message(int columns, int lines);

class WatchSocket : public Viewer, public std::enable_shared_from_this<WatchSocket> {
 public:
  WatchSocket(boost::beast::tcp_stream stream, ConnectionTicket ticket, GameHub& hub, std::string player,
              std::string address, WatchSocketLimits limits);

  // Accepts the upgrade and shows the game until the page or the game goes.
  boost::asio::awaitable<void> run(Request request);

  void output(std::string_view bytes) override;
  void state(std::string_view word, std::string_view text) override;
  void watchers(std::size_t count) override;
  void screen_size(int columns, int lines) override;

 private:
  void write_next();
  void close_when_written();

  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  ConnectionTicket ticket_;
  GameHub& hub_;
  std::string player_;
  std::string address_;
  WatchSocketLimits limits_;
  WatcherQueue queue_;
  bool attached_ = false;  // the hub sends to this page
  bool ending_ = false;    // the last state is queued: close once it is written
  bool closed_ = false;
};

}  // namespace grolt_server
