/*
 * Holds one WebSocket connection and keeps what arrives on it: text frames go to a message list,
 * binary frames to a byte count and a terminal copy. After a successful upgrade one read stays
 * pending, each handler starting the next, until an error ends the chain. No thread runs behind
 * the object, so frames are taken in only while wait_until, or a send or close that calls it, runs
 * the io_context. Output that arrives before send_size is counted but not drawn.
 */
#include "play_client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include "socket_client.h"

namespace grolt_server::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

PlayClient::PlayClient(unsigned short port, const std::string& cookie, const std::string& origin) : socket_(io_) {
  upgrade_status_ = connect_and_upgrade(io_, socket_, port, "/play/socket",
                                        {{beast::http::field::cookie, cookie}, {beast::http::field::origin, origin}});
  if (upgrade_status_ == 101) read_next();
}

PlayClient::~PlayClient() {
  beast::error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
}

void PlayClient::read_next() {
  buffer_.clear();
  socket_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
    if (error) {
      closed_ = true;
      close_code_ = static_cast<int>(socket_.reason().code);
      close_reason_ = std::string(socket_.reason().reason.c_str());
      return;
    }
    std::string data = beast::buffers_to_string(buffer_.data());
    if (socket_.got_text()) {
      messages_.push_back(data);
    } else {
      output_bytes_ += data.size();
      if (screen_) screen_->feed(data);
    }
    read_next();
  });
}

void PlayClient::send_size(int columns, int lines) {
  // The copy must exist before the message goes out, since send_text already reads frames while it
  // waits, and output without a copy is not drawn later. A second call starts from a new screen.
  screen_ = std::make_unique<ScreenCopy>(columns, lines);
  send_text("size " + std::to_string(columns) + " " + std::to_string(lines));
}

void PlayClient::send_text(std::string_view text) { send_frame(text, false); }

void PlayClient::send_binary(std::string_view bytes) { send_frame(bytes, true); }

// Written while the read waits, as a browser does.
void PlayClient::send_frame(std::string_view data, bool binary) {
  if (closed_) return;
  // Shared with the handler, because the wait may give up after ten seconds and the handler run
  // later.
  auto done = std::make_shared<bool>(false);
  auto copy = std::make_shared<std::string>(data);
  socket_.binary(binary);
  socket_.async_write(asio::buffer(*copy), [done, copy](beast::error_code, std::size_t) { *done = true; });
  // Waiting here also keeps writes apart: Beast allows one at a time on a stream.
  wait_until([&] { return *done; }, std::chrono::seconds(10));
}

void PlayClient::close() {
  auto done = std::make_shared<bool>(false);
  socket_.async_close(websocket::close_code::normal, [done](beast::error_code) { *done = true; });
  // closed_ also ends the wait, as the pending read may fail first.
  wait_until([&] { return *done || closed_; }, std::chrono::seconds(10));
}

bool PlayClient::wait_until(const std::function<bool()>& happened, std::chrono::steady_clock::duration deadline) {
  return run_until(io_, happened, deadline);
}

std::vector<std::string> PlayClient::rows() const {
  std::vector<std::string> all;
  if (screen_)
    for (int line = 0; line < screen_->lines(); ++line) all.push_back(screen_->row_text(line));
  return all;
}

std::string screen_of(const PlayClient& page) {
  std::string text;
  for (const std::string& row : page.rows()) text += row + "\n";
  return text;
}

bool PlayClient::got_message(std::string_view text) const { return has_message(messages_, text); }

}  // namespace grolt_server::testing
