// The tests' watching page: a WebSocket to /watch/NAME/socket (or to the
// lobby's socket) that draws the game's output on a terminal copy of the
// size the host names before each repaint, and keeps the text frames. It
// reads only while a test waits on it, so a test that waits elsewhere has
// a watcher that reads nothing.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen_copy.h"

namespace grolt_server::testing {

class WatchClient {
 public:
  // receive_buffer_bytes > 0: the socket's receive buffer, so that a
  // watcher that reads nothing is soon one the host cannot write to.
  WatchClient(unsigned short port, const std::string& path, const std::string& origin,
              int receive_buffer_bytes = 0);
  ~WatchClient();
  WatchClient(const WatchClient&) = delete;
  WatchClient& operator=(const WatchClient&) = delete;

  int upgrade_status() const { return upgrade_status_; }

  bool wait_until(const std::function<bool()>& happened,
                  std::chrono::steady_clock::duration deadline = std::chrono::seconds(30));
  void send_text(std::string_view text);

  const ScreenCopy* screen() const { return screen_.get(); }
  bool screen_shows(std::string_view text) const { return screen_ && screen_->shows(text); }
  const std::vector<std::string>& messages() const { return messages_; }
  bool got_message(std::string_view text) const;
  // The "size" frames: one before each repaint.
  int repaints() const { return repaints_; }
  std::size_t output_bytes() const { return output_bytes_; }
  bool closed() const { return closed_; }
  int close_code() const { return close_code_; }

 private:
  void read_next();

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer buffer_;
  std::unique_ptr<ScreenCopy> screen_;
  std::vector<std::string> messages_;
  std::size_t output_bytes_ = 0;
  int repaints_ = 0;
  int upgrade_status_ = 0;
  bool closed_ = false;
  int close_code_ = 0;
};

}  // namespace grolt_server::testing
