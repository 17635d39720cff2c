/*
 * Streams one player's game to a watching page over a WebSocket, and picks the watched name out of
 * request paths. WatchSocket::run accepts the upgrade, attaches to the hub and reads until the
 * socket fails. Meanwhile the hub's calls add frames to one queue, which write_next drains one
 * asynchronous write at a time. The flags attached_, ending_ and closed_ are shared by these paths
 * and settle whether to detach, take more frames or start another write. The object must already
 * be owned by a shared_ptr when run starts.
 */
#include "watch_socket.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "access_log.h"
#include "play_protocol.h"
#include "player_names.h"
#include "socket_time.h"

namespace grolt_server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace {

constexpr std::string_view watch_prefix = "/watch/";
constexpr std::string_view socket_suffix = "/socket";
// A watching page has nothing to say; a longer message closes its socket.
constexpr std::size_t max_watcher_message_bytes = 64;

}  // namespace

std::string watched_name(std::string_view path) {
  if (!path.starts_with(watch_prefix) || !path.ends_with(socket_suffix)) return {};
  std::string_view name = path.substr(watch_prefix.size(), path.size() - watch_prefix.size() - socket_suffix.size());
  if (check_player_name(name) != NameFault::none) return {};
  return std::string(name);
}

// Everything after the prefix counts as the name, slashes included, so check_player_name alone
// decides whether a longer path is refused.
std::string watched_page_name(std::string_view path) {
  if (!path.starts_with(watch_prefix)) return {};
  std::string_view name = path.substr(watch_prefix.size());
  if (check_player_name(name) != NameFault::none) return {};
  return std::string(name);
}

std::string size_message(int columns, int lines) {
  return "size " + std::to_string(columns) + " " + std::to_string(lines);
}

WatchSocket::WatchSocket(beast::tcp_stream stream, ConnectionTicket ticket, GameHub& hub, std::string player,
                         std::string address, WatchSocketLimits limits)
    : socket_(std::move(stream)),
      ticket_(std::move(ticket)),
      hub_(hub),
      player_(std::move(player)),
      address_(std::move(address)),
      limits_(limits),
      queue_(limits.max_queue_bytes) {}

asio::awaitable<void> WatchSocket::run(Request request) {
  // Keeps the object alive while the coroutine is suspended, even if the hub lets go of it.
  auto self = shared_from_this();
  keep_socket_time(socket_, limits_.handshake, limits_.idle, max_watcher_message_bytes);
  // Set before the accept, because the decorator changes the handshake response that async_accept
  // sends.
  socket_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set("X-Content-Type-Options", "nosniff"); }));
  beast::error_code error;
  co_await socket_.async_accept(request, asio::redirect_error(asio::use_awaitable, error));
  if (error) co_return;
  log_event(address_, "a page watches " + player_);
  // A false result does not end the session: reading goes on, and the detach below is skipped.
  attached_ = hub_.attach_watcher(player_, shared_from_this());
  // What the page sends is read only to notice that it went; keys go nowhere.
  beast::flat_buffer buffer;
  for (;;) {
    buffer.clear();
    co_await socket_.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
  }
  if (attached_) {
    // Cleared before detaching, so a write that finishes later does not ask the hub to catch this
    // page up.
    attached_ = false;
    hub_.detach(player_, this);
  }
  log_event(address_, "a page stopped watching " + player_);
}

void WatchSocket::output(std::string_view bytes) {
  if (ending_) return;
  // The bytes are copied because the write may happen after the caller's view is gone; true marks
  // a binary frame.
  queue_.push({true, std::string(bytes)});
  write_next();
}

void WatchSocket::state(std::string_view word, std::string_view text) {
  if (ending_) return;
  if (word == "playing") {
    queue_.push({false, state_message(word, text)});
    write_next();
    return;
  }
  // Every other state is the hub's last word to this page.
  attached_ = false;
  // With attached_ false, run skips its detach, and with ending_ true later frames are dropped.
  ending_ = true;
  queue_.push_last({false, state_message(word, text)});
  write_next();
}

void WatchSocket::watchers(std::size_t count) {
  if (ending_) return;
  queue_.push({false, watchers_message(count)});
  write_next();
}

void WatchSocket::screen_size(int columns, int lines) {
  if (ending_) return;
  queue_.push({false, size_message(columns, lines)});
  write_next();
}

void WatchSocket::write_next() {
  if (closed_) return;
  const WatcherQueue::Frame* frame = queue_.start_writing();
  if (!frame) {
    // No frame can also mean that a write is still under way; its handler calls here again, so the
    // close waits for it.
    if (ending_ && !queue_.writing() && queue_.empty()) close_when_written();
    return;
  }
  socket_.binary(frame->binary);
  socket_.async_write(asio::buffer(frame->data), [self = shared_from_this()](beast::error_code error, std::size_t) {
    self->queue_.written();
    if (error) {
      self->closed_ = true;
      // Closing the TCP stream makes the pending read in run fail, and the detaching happens
      // there.
      beast::get_lowest_layer(self->socket_).close();
      return;
    }
    // Its backlog forgotten and the last frame out, a watcher that fell
    // behind is sent the screen as it is now.
    if (self->queue_.ready_to_catch_up() && self->attached_) {
      log_event(self->address_, "a page watching " + self->player_ + " fell behind and is shown the screen again");
      self->hub_.catch_up(self->player_, self.get());
    }
    self->write_next();
  });
}

void WatchSocket::close_when_written() {
  // Set before the close starts, so no further write follows it.
  closed_ = true;
  socket_.async_close(websocket::close_reason(websocket::close_code::normal, "the game is not in progress"),
                      [self = shared_from_this()](beast::error_code) {});
}

}  // namespace grolt_server
