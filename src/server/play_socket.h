// The play WebSocket of one page: reads the page's messages (play_protocol)
// and hands them to the game hub; as the hub's Viewer it queues the game's
// output for the page. A page that lets too much wait is dropped.
#pragma once

#include <utility>  // Boost 1.74's awaitable needs std::exchange declared first.

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <string>

#include "connection_limits.h"
#include "game_hub.h"
#include "web_app.h"

namespace grolt_server {

struct PlaySocketLimits {
  std::size_t max_queue_bytes = 1 << 20;
  std::chrono::seconds handshake{10};
  std::chrono::seconds idle{60};
};

class PlaySocket : public Viewer, public std::enable_shared_from_this<PlaySocket> {
 public:
  PlaySocket(boost::beast::tcp_stream stream, ConnectionTicket ticket, GameHub& hub, std::string player,
             std::string address, PlaySocketLimits limits);

  // Accepts the upgrade and plays until the page or the game goes.
  boost::asio::awaitable<void> run(Request request);

  void output(std::string_view bytes) override;
  void state(std::string_view word, std::string_view text) override;
  void watchers(std::size_t count) override;
  // The sign-in this page plays under has ended: the page is told and
  // closed, and the game waits for another page as when one is closed.
  void sign_out() { state("signedout", ""); }

 private:
  enum class FrameKind { text, binary, close };
  struct Frame {
    FrameKind kind;
    std::string data;
    boost::beast::websocket::close_code code = boost::beast::websocket::close_code::normal;
  };

  void queue(Frame frame);
  void close_with(boost::beast::websocket::close_code code, std::string reason);
  void write_next();
  void drop();
  // Handles one message of the page; false when the socket is to close.
  bool take_message(std::string_view text);

  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  ConnectionTicket ticket_;
  GameHub& hub_;
  std::string player_;
  std::string address_;
  PlaySocketLimits limits_;
  std::deque<Frame> frames_;
  std::size_t queued_bytes_ = 0;
  bool writing_ = false;
  bool closing_ = false;   // a close is queued or done: nothing more is sent
  bool attached_ = false;  // the hub knows this page as the player's
};

}  // namespace grolt_server
