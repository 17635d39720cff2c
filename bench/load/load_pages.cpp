/*
 * Plays the browser's part for players and watchers over WebSockets. Accounts come from blocking
 * form posts; after that the pages run as callbacks that change the page and its Tally without a
 * lock, so the io_context must be run by one thread. A playing state from the server starts a
 * player's key timer, output ends the open round trip, and a page that reads replaces a closed
 * socket. Each new player socket raises a generation number, by which callbacks of an earlier one
 * know to return. Watchers read the player's key count and time to measure their own delay.
 */
#include "load_pages.h"

#include <boost/asio/connect.hpp>
#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>

namespace grolt_load {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr auto key_every = std::chrono::milliseconds(200);
// A page that never reads makes the game draw whole screens, one key a
// message (a game does not draw for keys that wait behind others): the list
// of all commands, page after page, and the map drawn again after it. The
// kernel's send buffer grows to some megabytes for such a page before the
// host's own queue fills, so the output must be plenty.
constexpr auto stalled_key_every = std::chrono::milliseconds(1);
constexpr const char* stalled_keys[] = {"?", "*", " ", " ", " ", "\x0c"};
constexpr std::size_t stalled_key_count = std::size(stalled_keys);
static_assert(stalled_key_count == 6);
constexpr auto no_change_after = std::chrono::milliseconds(500);
constexpr auto reconnect_after = std::chrono::seconds(1);
constexpr std::size_t error_texts_kept = 8;
constexpr int columns = 80, lines = 24;
// A page that never reads keeps a small window, so the host's queue fills.
constexpr int stalled_receive_buffer = 4096;

// Keys a player presses: steps most, then the spaces, escapes and returns
// that answer the game's pauses, prompts and endings, then the commands.
std::vector<std::string> key_choices() {
  // Repeats in the list are the weights, since a key is drawn evenly by index. The eight step
  // letters add 8 x 7 = 56 entries, and the spaces, escape, returns, commands and quit answer
  // bring the list to 100, so one entry stands for one random press in a hundred.
  std::vector<std::string> keys;
  for (char step : std::string("hjklyubn")) {
    for (int weight = 0; weight < 6; ++weight) keys.emplace_back(1, step);
    keys.push_back(std::string(1, static_cast<char>(step - 'a' + 'A')));
  }
  for (int weight = 0; weight < 12; ++weight) keys.emplace_back(" ");
  keys.emplace_back("\x1b");
  for (int weight = 0; weight < 4; ++weight) keys.emplace_back("\r");
  for (const char* key : {"s", ".", "i", "q", "r", "e", "w", "W", "T", "P", "R", "d", "t", "z", "^", ">", "<", "/",
                          "?", "a", "b", "c", "f", "g", "\x0c", "\x12"})
    keys.emplace_back(key);
  // The quit question answered no: the player stays.
  keys.emplace_back("Q\x1b");
  return keys;
}

const std::vector<std::string>& keys_to_press() {
  static const std::vector<std::string> keys = key_choices();
  return keys;
}

// Escapes a byte other than a letter, digit, dash or underscore as percent and two hex digits: "a
// b" becomes "a%20b". The casts matter for bytes above 127, which as negative chars are outside
// what isalnum accepts and would print as more than two digits.
std::string form_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

// One blocking request on a connection and io_context of its own, so sign-up threads can run it
// side by side. Only a 303 with a Set-Cookie header gives a result; status is set for other
// answers too, and network failures are thrown.
std::optional<std::string> post_form(const HostAddress& address, const std::string& path, const std::string& body,
                                     int& status) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.connect(tcp::endpoint(asio::ip::make_address(address.host), address.port));
  http::request<http::string_body> request{http::verb::post, path, 11};
  request.set(http::field::host, address.host + ":" + std::to_string(address.port));
  request.set(http::field::origin, address.origin());
  request.set(http::field::content_type, "application/x-www-form-urlencoded");
  request.body() = body;
  request.prepare_payload();
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  status = response.result_int();
  std::string cookie(response[http::field::set_cookie]);
  std::size_t end = cookie.find(';');
  if (status != 303 || cookie.empty()) return std::nullopt;
  return cookie.substr(0, end);
}

}  // namespace

void Tally::error(const std::string& text) {
  ++errors;
  if (error_texts.size() < error_texts_kept) error_texts.push_back(text);
}

// Gives the cookie of a new account, or of the existing one when the name is taken. Network
// failures do not reach the caller as exceptions: they put a text in fault, which stays untouched
// on success.
std::optional<std::string> sign_up(const HostAddress& address, const std::string& name, const std::string& password,
                                   std::string& fault) {
  std::string body = "name=" + form_escaped(name) + "&password=" + form_escaped(password);
  try {
    int status = 0;
    if (auto cookie = post_form(address, "/signup", body, status)) return cookie;
    // An account of an earlier run: its password is the same.
    if (status == 409)
      if (auto cookie = post_form(address, "/signin", body, status)) return cookie;
    fault = name + ": sign-up answered " + std::to_string(status);
  } catch (const std::exception& failure) {
    fault = name + ": sign-up failed: " + failure.what();
  }
  return std::nullopt;
}

PlayerPage::PlayerPage(asio::io_context& io, HostAddress address, std::string name, std::string cookie, Tally& tally,
                       unsigned seed, bool stalled)
    : io_(io),
      address_(std::move(address)),
      name_(std::move(name)),
      cookie_(std::move(cookie)),
      tally_(tally),
      random_(seed),
      stalled_(stalled),
      key_timer_(io) {}

// The page must already be held by a shared_ptr, since open_socket calls shared_from_this; the
// callbacks' copies then keep it alive.
void PlayerPage::start() { open_socket(); }

// A WebSocket close reads on until the other side's close frame, which a page that never reads
// would find behind all its unread output; such a page, or one not yet open, just drops the
// connection.
void PlayerPage::stop() {
  stopping_ = true;
  key_timer_.cancel();
  if (socket_ && socket_->is_open() && !stalled_)
    socket_->async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) {});
  else if (socket_)
    beast::get_lowest_layer(*socket_).close();
}

void PlayerPage::open_socket() {
  ++generation_;
  // State of the last connection must not leak into the next: a pending key would record a round
  // trip across two games, and queued messages would go out ahead of the size message.
  playing_ = ended_ = writing_ = false;
  pending_.reset();
  outgoing_.clear();
  buffer_.clear();
  socket_ = std::make_unique<websocket::stream<beast::tcp_stream>>(io_);
  if (!stalled_) screen_ = std::make_unique<grolt_server::ScreenCopy>(columns, lines);
  auto& tcp_socket = beast::get_lowest_layer(*socket_).socket();
  // Opened by hand because the receive buffer can only be set on an open socket, and must be set
  // before connecting to bound the window the host is offered.
  tcp_socket.open(tcp::v4());
  if (stalled_) tcp_socket.set_option(asio::socket_base::receive_buffer_size(stalled_receive_buffer));
  socket_->set_option(websocket::stream_base::decorator([this](websocket::request_type& request) {
    request.set(http::field::cookie, cookie_);
    request.set(http::field::origin, address_.origin());
  }));
  tcp::endpoint endpoint(asio::ip::make_address(address_.host), address_.port);
  unsigned generation = generation_;
  beast::get_lowest_layer(*socket_).async_connect(
      endpoint, [self = shared_from_this(), generation](beast::error_code error) {
        if (generation != self->generation_ || self->stopping_) return;
        if (error) return self->closed(false);
        self->socket_->async_handshake(self->address_.host + ":" + std::to_string(self->address_.port),
                                       "/play/socket", [self, generation](beast::error_code error) {
                                         if (generation != self->generation_ || self->stopping_) return;
                                         if (error) {
                                           self->tally_.error(self->name_ + ": upgrade: " + error.message());
                                           return self->closed(false);
                                         }
                                         self->send("size " + std::to_string(columns) + " " + std::to_string(lines));
                                         if (self->stalled_) {
                                           // A page that never reads cannot see the playing state,
                                           // so it marks itself as playing and starts its keys at
                                           // once.
                                           self->playing_ = true;
                                           self->schedule_key();
                                         } else {
                                           self->read_next();
                                         }
                                       });
      });
}

void PlayerPage::read_next() {
  unsigned generation = generation_;
  socket_->async_read(buffer_, [self = shared_from_this(), generation](beast::error_code error, std::size_t) {
    if (generation != self->generation_ || self->stopping_) return;
    if (error) return self->closed(self->ended_);
    std::string data = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    if (self->socket_->got_text()) {
      self->take_text(data);
    } else {
      if (self->screen_) self->screen_->feed(data);
      if (self->tally_.measuring) {
        ++self->tally_.frames;
        self->tally_.bytes += static_cast<long>(data.size());
      }
      // The first output after a key ends its round trip, whatever drew it. pending_ is cleared
      // outside the measured window as well, or the next key would be held back.
      if (self->pending_) {
        if (self->tally_.measuring)
          self->tally_.round_trips_ms.push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - *self->pending_).count());
        self->pending_.reset();
      }
    }
    self->read_next();
  });
}

void PlayerPage::take_text(const std::string& text) {
  if (text == "state playing") {
    // playing_ is cleared for each new socket, so a repeated state on one connection counts one
    // game; schedule_key then only moves the timer, as setting a new expiry cancels the wait in
    // progress.
    if (!playing_) ++tally_.games_started;
    playing_ = true;
    schedule_key();
  } else if (text == "state ended") {
    ended_ = true;
    ++tally_.endings;
  } else if (text.rfind("state ", 0) == 0) {
    tally_.error(name_ + ": " + text);
  }
}

// Decides what follows a lost connection: nothing when stopping, a final count for a stalled page,
// a new socket at once after an ended game, and otherwise a disconnect and a new try a second
// later.
void PlayerPage::closed(bool ended) {
  key_timer_.cancel();
  playing_ = false;
  if (stopping_) return;
  if (stalled_) {
    ++tally_.dropped;
    tally_.stalled_keys += keys_sent_;
    tally_.longest_until_dropped_s = std::max(
        tally_.longest_until_dropped_s, std::chrono::duration<double>(Clock::now() - first_key_time_).count());
    return;
  }
  if (ended) return open_socket();  // a new game at once, as a player would
  ++tally_.disconnects;
  key_timer_.expires_after(reconnect_after);
  key_timer_.async_wait([self = shared_from_this(), generation = generation_](beast::error_code error) {
    if (!error && !self->stopping_ && generation == self->generation_) self->open_socket();
  });
}

void PlayerPage::schedule_key() {
  // A random phase, so that the players' keys do not come in step.
  std::uniform_int_distribution<int> phase(0, static_cast<int>(key_every.count()) - 1);
  key_timer_.expires_after(std::chrono::milliseconds(phase(random_)));
  key_timer_.async_wait([self = shared_from_this(), generation = generation_](beast::error_code error) {
    if (!error && generation == self->generation_) self->send_key();
  });
}

void PlayerPage::send_key() {
  if (stopping_ || !playing_) return;
  Clock::time_point now = Clock::now();
  // A player waits for the screen to answer before the next key.
  if (pending_ && now - *pending_ > no_change_after) {
    if (tally_.measuring) ++tally_.unanswered;
    pending_.reset();
  }
  if (!paused_ && (!pending_ || stalled_)) {
    std::string key = stalled_ ? stalled_keys[keys_sent_ % stalled_key_count] : next_key();
    pending_ = now;
    if (keys_sent_ == 0) first_key_time_ = now;
    last_key_time_ = now;
    ++keys_sent_;
    if (tally_.measuring && !stalled_) ++tally_.keys;
    send("key " + key);
  }
  // Counted from the last expiry, not from now, so a late callback does not slow the pace of the
  // keys.
  key_timer_.expires_at(key_timer_.expiry() + (stalled_ ? stalled_key_every : key_every));
  key_timer_.async_wait([self = shared_from_this(), generation = generation_](beast::error_code error) {
    if (!error && generation == self->generation_) self->send_key();
  });
}

// The game's pauses are answered as a player would; otherwise a key at random.
std::string PlayerPage::next_key() {
  if (screen_ && screen_->shows("[Press return to continue]")) return "\r";
  if (screen_ && screen_->shows("--More--")) return " ";
  const auto& keys = keys_to_press();
  return keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(random_)];
}

void PlayerPage::send(std::string text) {
  outgoing_.push_back(std::move(text));
  write_next();
}

// A WebSocket stream allows one write at a time, so writing_ holds the others back and each
// completion starts the next. The message stays at the front of the queue until then because the
// buffer only points to its text.
void PlayerPage::write_next() {
  if (writing_ || outgoing_.empty() || !socket_) return;
  writing_ = true;
  socket_->text(true);
  unsigned generation = generation_;
  socket_->async_write(asio::buffer(outgoing_.front()),
                       [self = shared_from_this(), generation](beast::error_code error, std::size_t) {
                         if (generation != self->generation_) return;
                         self->writing_ = false;
                         self->outgoing_.pop_front();
                         if (error) {
                           // With no read running, a failed write is how a stalled page learns
                           // that the host has dropped it; other pages leave that to read_next.
                           if (self->stalled_ && !self->stopping_) self->closed(false);
                           return;
                         }
                         self->write_next();
                       });
}

WatcherPage::WatcherPage(asio::io_context& io, HostAddress address, const PlayerPage& player, Tally& tally)
    : address_(std::move(address)), player_(player), tally_(tally), socket_(io) {}

void WatcherPage::start() {
  socket_.set_option(websocket::stream_base::decorator(
      [origin = address_.origin()](websocket::request_type& request) { request.set(http::field::origin, origin); }));
  tcp::endpoint endpoint(asio::ip::make_address(address_.host), address_.port);
  beast::get_lowest_layer(socket_).async_connect(endpoint, [self = shared_from_this()](beast::error_code error) {
    if (error) return self->tally_.error("watcher: connect: " + error.message());
    self->socket_.async_handshake(self->address_.host + ":" + std::to_string(self->address_.port),
                                  "/watch/" + self->player_.name() + "/socket", [self](beast::error_code error) {
                                    if (error) return self->tally_.error("watcher: upgrade: " + error.message());
                                    self->open_ = true;
                                    self->read_next();
                                  });
  });
}

void WatcherPage::stop() {
  stopping_ = true;
  if (open_) socket_.async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) {});
}

void WatcherPage::read_next() {
  socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    if (error) {
      self->open_ = false;
      // Watchers do not reconnect: a lost connection is counted once, unless stop() asked for it.
      if (!self->stopping_) ++self->tally_.disconnects;
      return;
    }
    std::string data = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    if (self->socket_.got_text()) {
      int watched_columns = 0, watched_lines = 0;
      if (std::sscanf(data.c_str(), "size %d %d", &watched_columns, &watched_lines) == 2)
        self->screen_ = std::make_unique<grolt_server::ScreenCopy>(watched_columns, watched_lines);
    } else {
      if (self->screen_) self->screen_->feed(data);
      // One sample for each advance of the key count, timed from the newest key: going from 10 to
      // 12 keys gives a single sample, from the 12th. Keys outside the measured window are marked
      // as seen too, so they are not timed later.
      if (self->player_.keys_sent() > self->keys_seen_) {
        self->keys_seen_ = self->player_.keys_sent();
        if (self->tally_.measuring)
          self->tally_.round_trips_ms.push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - self->player_.last_key_time()).count());
      }
    }
    self->read_next();
  });
}

}  // namespace grolt_load
