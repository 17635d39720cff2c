/*
 * Holds one WebSocket to a path of the caller's choice and rebuilds the screen sent over it. The
 * size comes from the host: a text frame such as "size 80 24" creates or replaces the terminal
 * copy, and binary frames after it are drawn there. The read handler restarts itself until an
 * error, and it runs only inside wait_until or send_text, so a test that calls neither leaves the
 * host's data unread.
 */
#include "watch_client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <cstdio>

#include "socket_client.h"

namespace grolt_server::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

WatchClient::WatchClient(unsigned short port, const std::string& path, const std::string& origin,
                         int receive_buffer_bytes)
    : socket_(io_) {
  beast::error_code error;
  tcp::socket& raw = beast::get_lowest_layer(socket_).socket();
  raw.open(tcp::v4(), error);
  // Set before the connection, so that the window the host sees is small.
  if (!error && receive_buffer_bytes > 0) raw.set_option(asio::socket_base::receive_buffer_size(receive_buffer_bytes));
  upgrade_status_ = connect_and_upgrade(io_, socket_, port, path, {{beast::http::field::origin, origin}});
  if (upgrade_status_ == 101) read_next();
}

WatchClient::~WatchClient() {
  beast::error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
}

void WatchClient::read_next() {
  buffer_.clear();
  socket_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
    if (error) {
      closed_ = true;
      close_code_ = static_cast<int>(socket_.reason().code);
      return;
    }
    std::string data = beast::buffers_to_string(buffer_.data());
    if (socket_.got_text()) {
      int columns = 0, lines = 0;
      if (std::sscanf(data.c_str(), "size %d %d", &columns, &lines) == 2) {
        // Counted even when the size is unchanged, in which case the copy and what it shows stay:
        // "size 80 24" twice gives two repaints and one screen.
        ++repaints_;
        if (!screen_ || screen_->columns() != columns || screen_->lines() != lines)
          screen_ = std::make_unique<ScreenCopy>(columns, lines);
      }
      messages_.push_back(data);
    } else {
      output_bytes_ += data.size();
      if (screen_) screen_->feed(data);
    }
    read_next();
  });
}

void WatchClient::send_text(std::string_view text) {
  if (closed_) return;
  auto done = std::make_shared<bool>(false);
  // The handler owns the copy too, so the bytes outlive a wait that gives up after ten seconds.
  auto copy = std::make_shared<std::string>(text);
  socket_.text(true);
  socket_.async_write(asio::buffer(*copy), [done, copy](beast::error_code, std::size_t) { *done = true; });
  wait_until([&] { return *done; }, std::chrono::seconds(10));
}

bool WatchClient::wait_until(const std::function<bool()>& happened, std::chrono::steady_clock::duration deadline) {
  return run_until(io_, happened, deadline);
}

bool WatchClient::got_message(std::string_view text) const { return has_message(messages_, text); }

}  // namespace grolt_server::testing
