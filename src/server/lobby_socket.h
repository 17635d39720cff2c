// The WebSocket of the lobby (/lobby/socket), open to every visitor: the
// lobby's lists as a JSON text frame at once and after every change. A
// page that does not read is sent only the newest lists when it reads
// again; nothing it sends is read but to notice that it went.
#pragma once

#include <utility>  // Boost 1.74's awaitable needs std::exchange declared first.

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <memory>
#include <string>

#include "connection_limits.h"
#include "game_watchers.h"
#include "lobby.h"
#include "watch_socket.h"
#include "web_app.h"

namespace grolt_server {

inline constexpr std::string_view lobby_socket_path = "/lobby/socket";

// The sockets of pages that only look: the lobby's and the watch pages'.
bool is_looking_socket_path(std::string_view path);

// Opens the socket of a page that only looks, for anyone, from a page of
// this host (same_origin); refuses it with 403 else, or 404 for a path
// that names no player. Returns when the page goes.
boost::asio::awaitable<void> open_looking_socket(boost::beast::tcp_stream& stream, Request request,
                                                 ConnectionTicket& ticket, std::string address, bool same_origin,
                                                 GameHub& hub, Lobby& lobby, WatchSocketLimits limits);

class LobbySocket : public LobbyListener, public std::enable_shared_from_this<LobbySocket> {
 public:
  LobbySocket(boost::beast::tcp_stream stream, ConnectionTicket ticket, Lobby& lobby, std::string address,
              WatchSocketLimits limits);

  boost::asio::awaitable<void> run(Request request);

  void lobby_changed(std::string_view json) override;

 private:
  void write_next();

  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  ConnectionTicket ticket_;
  Lobby& lobby_;
  std::string address_;
  WatchSocketLimits limits_;
  WatcherQueue queue_;
  bool listening_ = false;
  bool closed_ = false;
};

}  // namespace grolt_server
