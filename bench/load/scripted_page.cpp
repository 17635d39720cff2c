/*
 * Plays one game over a WebSocket at a script's bidding and reads the screen that comes back.
 * open() connects, upgrades, sends the screen size and starts a chain of reads; binary messages
 * feed the screen copy and text messages set the state flags, which a script polls between the
 * keys it queues with send(). The flags carry no lock, so script and handlers belong on the one
 * thread that runs the io_context. Each socket handler holds a shared pointer to the page and the
 * generation it began in, and does nothing once open() or close() has raised that number.
 */
#include "scripted_page.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace grolt_load {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr int columns = 80, lines = 24;

}  // namespace

bool waits_for_command(const ScriptedPage& page) {
  const auto& screen = page.screen();
  // playing() stays true after the socket ends, so gone() is asked as well. The two optionals at
  // the end count as true when they hold a value, so a purse of 0 gold still passes.
  return page.playing() && !page.gone() && screen.cursor().row != 0 && !screen.shows("--More--") &&
         !screen.shows("--Press space to continue--") && !screen.shows("[Press return to continue]") &&
         player_shown(screen) && gold_shown(screen);
}

asio::awaitable<void> pause_for(std::chrono::milliseconds time) {
  // The timer runs on the calling coroutine's own executor: only this script is suspended, and the
  // pages' reads go on meanwhile.
  asio::steady_timer timer(co_await asio::this_coro::executor, time);
  co_await timer.async_wait(asio::use_awaitable);
}

int run_script(const std::function<asio::awaitable<int>(asio::io_context&)>& script) {
  asio::io_context io;
  int status = 1;
  // Reads left waiting on open pages would keep run() from returning, so the script's end has to
  // stop the context itself. A throw leaves status at its initial 1.
  asio::co_spawn(io, script(io), [&io, &status](std::exception_ptr failure, int result) {
    // The pages' reads that are still waiting end with the context.
    io.stop();
    if (!failure) {
      status = result;
      return;
    }
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& what) {
      std::cerr << "grolt-load: " << what.what() << "\n";
    }
  });
  io.run();
  return status;
}

// Blocks until the answer is read, on a context of its own. The host must be a numeric address,
// since make_address looks up no names and throws. An answer such as 404 is no failure here: its
// body and status are returned like any other.
std::string fetch_page(const HostAddress& address, const std::string& path, int& status) {
  status = 0;
  try {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address(address.host), address.port));
    http::request<http::empty_body> request{http::verb::get, path, 11};
    request.set(http::field::host, address.host + ":" + std::to_string(address.port));
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    // Set only after the whole answer is read, so a connection lost halfway still leaves 0.
    status = response.result_int();
    return response.body();
  } catch (const std::exception&) {
    return "";
  }
}

std::optional<int> gold_shown(const grolt_server::ScreenCopy& screen) {
  std::string status = screen.row_text(screen.lines() - 1);
  std::size_t at = status.find("Gold: ");
  if (!status.starts_with("Level: ") || at == std::string::npos) return std::nullopt;
  // Steps over the six characters of "Gold: ". In "Level: 3 Gold: 120" the find gives 9, the
  // number starts at 15 and atoi reads 120. Without the digit test, atoi would turn other text
  // into 0 gold.
  at += 6;
  if (at >= status.size() || !std::isdigit(static_cast<unsigned char>(status[at]))) return std::nullopt;
  return std::atoi(status.c_str() + at);
}

std::optional<Place> player_shown(const grolt_server::ScreenCopy& screen) {
  // On 24 lines this looks at rows 1 to 22; the topmost '@' wins, and the leftmost within its row.
  for (int row = 1; row < screen.lines() - 1; ++row) {
    std::size_t column = screen.row_text(row).find('@');
    if (column != std::string::npos) return Place{row, static_cast<int>(column)};
  }
  return std::nullopt;
}

std::optional<Place> nearest_shown(const grolt_server::ScreenCopy& screen, char mark, Place from) {
  std::optional<Place> nearest;
  int best = 0;
  for (int row = 1; row < screen.lines() - 1; ++row) {
    std::string text = screen.row_text(row);
    for (std::size_t column = text.find(mark); column != std::string::npos; column = text.find(mark, column + 1)) {
      // The larger of the two offsets, as a diagonal step covers both at once: from row 5, column
      // 10 to row 8, column 12 is max(3, 2) = 3. On a tie the first in reading order stays, and a
      // mark on `from` itself counts, at distance 0.
      int distance = std::max(std::abs(row - from.row), std::abs(static_cast<int>(column) - from.column));
      if (!nearest || distance < best) {
        nearest = Place{row, static_cast<int>(column)};
        best = distance;
      }
    }
  }
  return nearest;
}

std::string message_line(const grolt_server::ScreenCopy& screen) {
  std::string text = screen.row_text(0);
  // The cast to unsigned char matters: tolower is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

ScriptedPage::ScriptedPage(asio::io_context& io, HostAddress address, std::string name, std::string cookie)
    : io_(io), address_(std::move(address)), name_(std::move(name)), cookie_(std::move(cookie)) {
  // Made here already, so that screen() has something to refer to before the first open().
  screen_ = std::make_unique<grolt_server::ScreenCopy>(columns, lines);
}

void ScriptedPage::open() {
  // Raised before the old socket is replaced, so that its cancelled handlers cannot mark the new
  // game as gone. frames_ is not reset and counts on across sockets.
  ++generation_;
  playing_ = ended_ = gone_ = writing_ = false;
  trouble_.clear();
  outgoing_.clear();
  buffer_.clear();
  screen_ = std::make_unique<grolt_server::ScreenCopy>(columns, lines);
  socket_ = std::make_unique<websocket::stream<beast::tcp_stream>>(io_);
  // Captures a plain `this`: the page owns the socket, and a shared pointer kept in it would be a
  // cycle that never frees either.
  socket_->set_option(websocket::stream_base::decorator([this](websocket::request_type& request) {
    request.set(http::field::cookie, cookie_);
    request.set(http::field::origin, address_.origin());
  }));
  tcp::endpoint endpoint(asio::ip::make_address(address_.host), address_.port);
  unsigned generation = generation_;
  beast::get_lowest_layer(*socket_).async_connect(endpoint, [self = shared_from_this(),
                                                              generation](beast::error_code error) {
    if (generation != self->generation_) return;
    if (error) {
      self->gone_ = true;
      return;
    }
    self->socket_->async_handshake(self->address_.host + ":" + std::to_string(self->address_.port), "/play/socket",
                                   [self, generation](beast::error_code error) {
                                     if (generation != self->generation_) return;
                                     if (error) {
                                       self->trouble_ = "upgrade: " + error.message();
                                       self->gone_ = true;
                                       return;
                                     }
                                     self->send_text("size " + std::to_string(columns) + " " + std::to_string(lines));
                                     self->read_next();
                                   });
  });
}

void ScriptedPage::close() {
  // The aborted handlers now return early, so gone_ has to be set here by hand.
  ++generation_;
  if (socket_) beast::get_lowest_layer(*socket_).close();
  gone_ = true;
}

void ScriptedPage::send(const std::string& keys) { send_text("key " + keys); }

void ScriptedPage::send_text(std::string text) {
  outgoing_.push_back(std::move(text));
  write_next();
}

void ScriptedPage::read_next() {
  unsigned generation = generation_;
  socket_->async_read(buffer_, [self = shared_from_this(), generation](beast::error_code error, std::size_t) {
    if (generation != self->generation_) return;
    if (error) {
      self->gone_ = true;
      return;
    }
    std::string data = beast::buffers_to_string(self->buffer_.data());
    // The next read appends to this buffer, so the message is copied out and consumed first;
    // otherwise it would be fed again.
    self->buffer_.consume(self->buffer_.size());
    if (self->socket_->got_text()) {
      self->take_text(data);
    } else {
      self->screen_->feed(data);
      ++self->frames_;
    }
    self->read_next();
  });
}

void ScriptedPage::take_text(const std::string& text) {
  if (text == "state playing") {
    playing_ = true;
  } else if (text == "state ended") {
    ended_ = true;
  } else if (text.starts_with("state ")) {
    // Cuts off the six characters of "state ", so "state full" leaves "full".
    trouble_ = text.substr(6);
  }
}

void ScriptedPage::write_next() {
  // Beast allows one write at a time. A text queued during a write waits for that write's handler,
  // which calls this again.
  if (writing_ || outgoing_.empty() || !socket_) return;
  writing_ = true;
  socket_->text(true);
  unsigned generation = generation_;
  // The buffer only points at the front string, which must stay in the queue until the handler
  // pops it; push_back on a deque leaves it in place.
  socket_->async_write(asio::buffer(outgoing_.front()),
                       [self = shared_from_this(), generation](beast::error_code error, std::size_t) {
                         if (generation != self->generation_) return;
                         self->writing_ = false;
                         self->outgoing_.pop_front();
                         if (!error) self->write_next();
                       });
}

}  // namespace grolt_load
