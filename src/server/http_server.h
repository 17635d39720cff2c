// The host's one port: accepts connections within the connection limits,
// reads each request within its time and size limits, answers malformed
// ones with 400, 413 or 431, hands pages to the web app and the play socket
// upgrade to a PlaySocket.
#pragma once

#include <utility>  // Boost 1.74's awaitable needs std::exchange declared first.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <memory>

#include "connection_limits.h"
#include "game_hub.h"
#include "server_options.h"
#include "web_app.h"

namespace grolt_server {

class Lobby;

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& io, const ServerOptions& options, WebApp& app, GameHub& hub);

  // Binds the listening socket and starts accepting; the address it got.
  boost::asio::ip::tcp::endpoint listen();
  void stop_accepting();
  // The lobby's socket and the watch pages' go to it.
  void set_lobby(Lobby* lobby) { lobby_ = lobby; }

 private:
  boost::asio::awaitable<void> accept_connections();
  boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket, ConnectionTicket ticket);
  boost::asio::awaitable<void> open_play_socket(boost::beast::tcp_stream& stream, Request request,
                                                ConnectionTicket& ticket, const Client& client);
  Client client_of(const Request& request, const std::string& peer) const;
  bool admit_forwarded(std::optional<ConnectionTicket>& place, const Client& client, const std::string& peer);

  boost::asio::io_context& io_;
  const ServerOptions& options_;
  WebApp& app_;
  GameHub& hub_;
  Lobby* lobby_ = nullptr;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<ConnectionCounts> counts_;
  std::shared_ptr<ConnectionCounts> forwarded_counts_;  // per client behind the trusted proxy
};

}  // namespace grolt_server
