#include "play_client.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

namespace grolt_server::testing {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

PlayClient::PlayClient(unsigned short port, const std::string& cookie, const std::string& origin) : socket_(io_) {
  beast::error_code error;
  beast::get_lowest_layer(socket_).expires_after(std::chrono::seconds(30));
  beast::get_lowest_layer(socket_).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
  if (error) return;
  beast::get_lowest_layer(socket_).expires_never();
  socket_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
  socket_.set_option(websocket::stream_base::decorator([cookie, origin](websocket::request_type& request) {
    if (!cookie.empty()) request.set(beast::http::field::cookie, cookie);
    if (!origin.empty()) request.set(beast::http::field::origin, origin);
  }));
  websocket::response_type response;
  bool done = false;
  socket_.async_handshake(response, "127.0.0.1:" + std::to_string(port), "/play/socket",
                          [&](beast::error_code) { done = true; });
  // The handshake's handler must have run before its variables go; its
  // timer may stay behind a refusal, so this does not wait for the io to end.
  while (!done && io_.run_one() > 0) {
  }
  upgrade_status_ = static_cast<int>(response.result_int());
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
  screen_ = std::make_unique<ScreenCopy>(columns, lines);
  send_text("size " + std::to_string(columns) + " " + std::to_string(lines));
}

void PlayClient::send_text(std::string_view text) { send_frame(text, false); }

void PlayClient::send_binary(std::string_view bytes) { send_frame(bytes, true); }

// Written while the read waits, as a browser does.
void PlayClient::send_frame(std::string_view data, bool binary) {
  if (closed_) return;
  auto done = std::make_shared<bool>(false);
  auto copy = std::make_shared<std::string>(data);
  socket_.binary(binary);
  socket_.async_write(asio::buffer(*copy), [done, copy](beast::error_code, std::size_t) { *done = true; });
  wait_until([&] { return *done; }, std::chrono::seconds(10));
}

void PlayClient::close() {
  auto done = std::make_shared<bool>(false);
  socket_.async_close(websocket::close_code::normal, [done](beast::error_code) { *done = true; });
  wait_until([&] { return *done || closed_; }, std::chrono::seconds(10));
}

bool PlayClient::wait_until(const std::function<bool()>& happened, std::chrono::steady_clock::duration deadline) {
  auto give_up = std::chrono::steady_clock::now() + deadline;
  while (!happened()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    io_.restart();
    io_.run_one_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::vector<std::string> PlayClient::rows() const {
  std::vector<std::string> all;
  if (screen_)
    for (int line = 0; line < screen_->lines(); ++line) all.push_back(screen_->row_text(line));
  return all;
}

bool PlayClient::got_message(std::string_view text) const {
  for (const std::string& message : messages_)
    if (message == text || message.rfind(std::string(text) + " ", 0) == 0) return true;
  return false;
}

}  // namespace grolt_server::testing
