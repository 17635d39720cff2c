#include "play_socket.h"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "access_log.h"
#include "play_protocol.h"
#include "socket_time.h"

namespace grolt_server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

PlaySocket::PlaySocket(beast::tcp_stream stream, ConnectionTicket ticket, GameHub& hub, std::string player,
                       std::string address, PlaySocketLimits limits)
    : socket_(std::move(stream)),
      ticket_(std::move(ticket)),
      hub_(hub),
      player_(std::move(player)),
      address_(std::move(address)),
      limits_(limits) {}

asio::awaitable<void> PlaySocket::run(Request request) {
  auto self = shared_from_this();
  keep_socket_time(socket_, limits_.handshake, limits_.idle, max_page_message_bytes);
  socket_.set_option(websocket::stream_base::decorator(add_security_headers));
  beast::error_code error;
  co_await socket_.async_accept(request, asio::redirect_error(asio::use_awaitable, error));
  if (error) co_return;
  log_event(address_, player_ + " opened a play socket");
  beast::flat_buffer buffer;
  bool open = true;
  while (open) {
    buffer.clear();
    co_await socket_.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    if (error) break;
    if (closing_) continue;
    if (!socket_.got_text()) {
      close_with(websocket::close_code::policy_error, "binary frames are not the protocol");
      break;
    }
    open = take_message(beast::buffers_to_string(buffer.data()));
  }
  // A message over the limit is answered by the socket itself (1009).
  if (error && error != websocket::error::closed) log_event(address_, player_ + "'s play socket: " + error.message());
  if (attached_) {
    attached_ = false;
    hub_.detach(player_, this);
  }
  // A queued close frame still goes out: its handler holds this socket.
  log_event(address_, player_ + " closed a play socket");
}

bool PlaySocket::take_message(std::string_view text) {
  ParsedPageMessage parsed = parse_page_message(text);
  if (!parsed.ok) {
    close_with(websocket::close_code::policy_error, std::string(parsed.fault));
    return false;
  }
  const PageMessage& message = parsed.message;
  if (message.kind == PageMessage::Kind::key) {
    if (!attached_) {
      close_with(websocket::close_code::policy_error, "the first message must be size");
      return false;
    }
    hub_.keys(player_, this, message.keys);
    return true;
  }
  if (attached_) {
    hub_.resize(player_, this, message.columns, message.lines);
    return true;
  }
  queue({FrameKind::text, watchers_message(0)});
  attached_ = hub_.attach_player(player_, shared_from_this(), message.columns, message.lines, "from " + address_);
  if (attached_) return true;
  // The hub has told the page why ("full", "error"), and that closes it.
  if (!closing_) close_with(websocket::close_code::try_again_later, "no game can run");
  return false;
}

void PlaySocket::output(std::string_view bytes) { queue({FrameKind::binary, std::string(bytes)}); }

void PlaySocket::state(std::string_view word, std::string_view text) {
  if (closing_) return;
  queue({FrameKind::text, state_message(word, text)});
  if (word == "playing") return;
  // Every other state ends this page's part: the hub no longer sends to it.
  if (word == "taken") attached_ = false;
  close_with(
      word == "ended" || word == "taken" || word == "signedout" ? websocket::close_code::normal : websocket::close_code::try_again_later,
      std::string(word));
}

void PlaySocket::watchers(std::size_t count) { queue({FrameKind::text, watchers_message(count)}); }

void PlaySocket::queue(Frame frame) {
  if (closing_) return;
  queued_bytes_ += frame.data.size();
  if (queued_bytes_ > limits_.max_queue_bytes) {
    drop();
    return;
  }
  bool closes = frame.kind == FrameKind::close;
  frames_.push_back(std::move(frame));
  if (closes) closing_ = true;
  write_next();
}

void PlaySocket::close_with(websocket::close_code code, std::string reason) {
  // A close frame's reason has room for 123 bytes.
  if (reason.size() > 120) reason.resize(120);
  queue({FrameKind::close, std::move(reason), code});
}

void PlaySocket::write_next() {
  if (writing_ || frames_.empty()) return;
  writing_ = true;
  Frame& frame = frames_.front();
  auto done = [self = shared_from_this()](beast::error_code error, std::size_t = 0) {
    self->writing_ = false;
    if (self->frames_.empty()) return;
    self->queued_bytes_ -= self->frames_.front().data.size();
    self->frames_.pop_front();
    if (error) {
      self->closing_ = true;
      self->frames_.clear();
      beast::get_lowest_layer(self->socket_).close();
      return;
    }
    self->write_next();
  };
  if (frame.kind == FrameKind::close) {
    socket_.async_close(websocket::close_reason(frame.code, frame.data),
                        [done](beast::error_code error) { done(error); });
    return;
  }
  socket_.binary(frame.kind == FrameKind::binary);
  socket_.async_write(asio::buffer(frame.data), done);
}

// A page that does not read its output is cut off, so that it cannot make
// the host keep a game's output without end.
void PlaySocket::drop() {
  closing_ = true;
  // The frame being written must stay until its write is done.
  while (frames_.size() > (writing_ ? 1u : 0u)) frames_.pop_back();
  queued_bytes_ = frames_.empty() ? 0 : frames_.front().data.size();
  log_event(address_, player_ + "'s page was dropped: it did not read the game's output");
  // The hub may be in the middle of sending: it hears of this after.
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (self->attached_) {
      self->attached_ = false;
      self->hub_.detach(self->player_, self.get());
    }
    beast::get_lowest_layer(self->socket_).close();
  });
}

}  // namespace grolt_server
