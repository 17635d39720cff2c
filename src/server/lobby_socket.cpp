/*
 * Serves the WebSockets of pages that only look. open_looking_socket refuses the request or hands
 * the connection to a LobbySocket or WatchSocket and waits for its run to finish. In a
 * LobbySocket, run reads until the connection fails, while lobby_changed puts lists in the queue
 * and write_next sends them, each finished write starting the next.
 */
#include "lobby_socket.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/write.hpp>

#include "access_log.h"
#include "http_text.h"
#include "socket_time.h"

namespace grolt_server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace {

constexpr std::size_t max_lobby_message_bytes = 64;

}  // namespace

// Tests only the two ends of the path, which may overlap: "/watch/socket" passes too. Whether a
// player is named is left to open_looking_socket.
bool is_looking_socket_path(std::string_view path) {
  return path == lobby_socket_path || (path.starts_with("/watch/") && path.ends_with("/socket"));
}

asio::awaitable<void> open_looking_socket(beast::tcp_stream& stream, Request request, ConnectionTicket& ticket,
                                          std::string address, bool same_origin, GameHub& hub, Lobby& lobby,
                                          WatchSocketLimits limits) {
  std::string_view path = path_of(request.target());
  std::string watched = watched_name(path);
  bool lobby_path = path == lobby_socket_path;
  std::optional<beast::http::status> refused;
  // The path is judged before the origin, so a path without a name gets 404 from anywhere.
  if (!lobby_path && watched.empty())
    refused = beast::http::status::not_found;
  else if (!same_origin)
    refused = beast::http::status::forbidden;
  log_request(address, "UPGRADE", path, refused ? static_cast<unsigned>(*refused) : 101);
  if (refused) {
    Response response = refusal(request.version(), *refused,
                                *refused == beast::http::status::not_found ? "There is no such socket."
                                                                           : "Only a page of this host may look.");
    add_security_headers(response);
    response.keep_alive(false);
    response.prepare_payload();
    beast::error_code error;
    // Errors are ignored here, since the connection ends either way.
    co_await beast::http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, error);
    co_return;
  }
  if (lobby_path) {
    // STREAM and TICKET are moved only once the request is accepted; after a refusal the caller
    // still holds them.
    auto socket = std::make_shared<LobbySocket>(std::move(stream), std::move(ticket), lobby, address, limits);
    co_await socket->run(std::move(request));
  } else {
    auto socket = std::make_shared<WatchSocket>(std::move(stream), std::move(ticket), hub, watched, address, limits);
    co_await socket->run(std::move(request));
  }
}

LobbySocket::LobbySocket(beast::tcp_stream stream, ConnectionTicket ticket, Lobby& lobby, std::string address,
                         WatchSocketLimits limits)
    : socket_(std::move(stream)),
      ticket_(std::move(ticket)),
      lobby_(lobby),
      address_(std::move(address)),
      limits_(limits),
      queue_(limits.max_queue_bytes) {}

asio::awaitable<void> LobbySocket::run(Request request) {
  // Keeps the object alive while the coroutine is suspended, even after the lobby has dropped it.
  auto self = shared_from_this();
  keep_socket_time(socket_, limits_.handshake, limits_.idle, max_lobby_message_bytes);
  // The decorator changes the handshake response, so it must be set before async_accept.
  socket_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set("X-Content-Type-Options", "nosniff"); }));
  beast::error_code error;
  co_await socket_.async_accept(request, asio::redirect_error(asio::use_awaitable, error));
  if (error) co_return;
  // Set before add, which calls lobby_changed at once and so starts the first write.
  listening_ = true;
  lobby_.add(shared_from_this());
  beast::flat_buffer buffer;
  for (;;) {
    buffer.clear();
    // What arrives is discarded, but the read must stay pending: Beast handles pings and close
    // frames inside it, and its error ends the loop.
    co_await socket_.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
  }
  if (listening_) {
    listening_ = false;
    // The lobby shares ownership of its listeners, so without this it would keep the socket alive
    // and go on telling it.
    lobby_.remove(this);
  }
}

void LobbySocket::lobby_changed(std::string_view json) {
  queue_.push({false, std::string(json)});
  write_next();
}

void LobbySocket::write_next() {
  if (closed_) return;
  // A stream allows one write at a time. lobby_changed may call this during a write, so the code
  // relies on start_writing to return null then.
  const WatcherQueue::Frame* frame = queue_.start_writing();
  if (!frame) return;
  socket_.text(true);
  // The buffer only points at the queue's frame, which must stay in place until written is called.
  socket_.async_write(asio::buffer(frame->data), [self = shared_from_this()](beast::error_code error, std::size_t) {
    self->queue_.written();
    if (error) {
      self->closed_ = true;
      // Closing the connection makes the pending read in run fail, and run then leaves the lobby.
      beast::get_lowest_layer(self->socket_).close();
      return;
    }
    // Fetches the lists afresh, so a slow page catches up with the present state and not with old
    // frames.
    if (self->queue_.ready_to_catch_up() && self->listening_) self->queue_.push({false, self->lobby_.json()});
    self->write_next();
  });
}

}  // namespace grolt_server
