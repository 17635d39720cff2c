// The tests' page: a WebSocket to /play/socket that speaks the play
// protocol and draws the game's output on a terminal copy (libvterm), as
// the browser's terminal would.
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

class PlayClient {
 public:
  // Opens the socket with this cookie and Origin (empty: none); see
  // upgrade_status for the host's answer.
  PlayClient(unsigned short port, const std::string& cookie, const std::string& origin);
  ~PlayClient();
  PlayClient(const PlayClient&) = delete;
  PlayClient& operator=(const PlayClient&) = delete;

  // 101 when the socket is open, else the host's HTTP status (0: none).
  int upgrade_status() const { return upgrade_status_; }

  // "size COLS ROWS", and the page's terminal takes that size.
  void send_size(int columns, int lines);
  void send_keys(std::string_view keys) { send_text("key " + std::string(keys)); }
  void send_text(std::string_view text);
  void send_binary(std::string_view bytes);
  void close();

  // Reads what the host sends until the condition holds; false at the deadline.
  bool wait_until(const std::function<bool()>& happened,
                  std::chrono::steady_clock::duration deadline = std::chrono::seconds(30));
  bool wait_for_screen(std::string_view text) {
    return wait_until([&] { return screen_shows(text); });
  }
  bool wait_for_message(std::string_view text) {
    return wait_until([&] { return got_message(text); });
  }
  bool wait_for_close() {
    return wait_until([&] { return closed_; });
  }

  bool screen_shows(std::string_view text) const { return screen_ && screen_->shows(text); }
  std::string row(int line) const { return screen_ ? screen_->row_text(line) : std::string(); }
  std::vector<std::string> rows() const;
  // The page's terminal, cell by cell (null before the size is sent).
  const ScreenCopy* screen() const { return screen_.get(); }
  // The text frames so far ("state playing", "watchers 0").
  const std::vector<std::string>& messages() const { return messages_; }
  bool got_message(std::string_view text) const;
  bool got_output() const { return output_bytes_ > 0; }
  bool closed() const { return closed_; }
  int close_code() const { return close_code_; }
  const std::string& close_reason() const { return close_reason_; }

 private:
  void read_next();
  void send_frame(std::string_view data, bool binary);

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer buffer_;
  std::unique_ptr<ScreenCopy> screen_;
  std::vector<std::string> messages_;
  std::size_t output_bytes_ = 0;
  int upgrade_status_ = 0;
  bool closed_ = false;
  int close_code_ = 0;
  std::string close_reason_;
};

// The page's rows, each with its line end: what a failed test shows.
std::string screen_of(const PlayClient& page);

}  // namespace grolt_server::testing
