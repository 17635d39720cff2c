// The load client's pages: players that sign up and play a game over the
// play WebSocket at a player's pace, and watchers of one game. Everything
// runs on one io_context thread; the tally is read when it has stopped.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "screen_copy.h"

namespace grolt_load {

using Clock = std::chrono::steady_clock;

struct HostAddress {
  std::string host = "127.0.0.1";
  unsigned short port = 0;
  std::string origin() const { return "http://" + host + ":" + std::to_string(port); }
};

struct Tally {
  bool measuring = false;  // keys and round trips count only inside the measured window
  std::vector<double> round_trips_ms;
  long keys = 0;
  long frames = 0, bytes = 0;  // the game's output received
  long unanswered = 0;  // keys that changed nothing on the screen within a second
  long games_started = 0;
  long endings = 0;  // "state ended": a death, a quit or a save; the page starts again
  long errors = 0;   // refused sign-ups or sockets, "state error|full|taken"
  long disconnects = 0;  // a socket that closed with no ending
  long dropped = 0;      // pages that never read and were cut off by the host
  long stalled_keys = 0;  // the keys those pages had sent when they were cut off
  double longest_until_dropped_s = 0;  // from such a page's first key to its end
  std::vector<std::string> error_texts;  // the first few, to be shown
  void error(const std::string& text);
};

struct Account {
  std::string name, cookie;
};

// Signs the name up (or in, when the account exists) and returns the session cookie.
std::optional<std::string> sign_up(const HostAddress& address, const std::string& name, const std::string& password,
                                   std::string& fault);

// One page of a player, with its terminal copy to answer the game's
// pauses. A page that never reads (stalled) only asks for whole screens, to
// fill what the host keeps for it.
class PlayerPage : public std::enable_shared_from_this<PlayerPage> {
 public:
  PlayerPage(boost::asio::io_context& io, HostAddress address, std::string name, std::string cookie, Tally& tally,
             unsigned seed, bool stalled = false);
  void start();
  void stop();
  const std::string& name() const { return name_; }
  // The time of the newest key sent and how many were sent (for the watchers).
  Clock::time_point last_key_time() const { return last_key_time_; }
  long keys_sent() const { return keys_sent_; }
  void pause_keys(bool paused) { paused_ = paused; }
  const grolt_server::ScreenCopy* screen() const { return screen_.get(); }

 private:
  void open_socket();
  void read_next();
  void take_text(const std::string& text);
  void closed(bool ended);
  void schedule_key();
  void send_key();
  std::string next_key();
  void send(std::string text);
  void write_next();

  boost::asio::io_context& io_;
  HostAddress address_;
  std::string name_, cookie_;
  Tally& tally_;
  std::mt19937 random_;
  bool stalled_;
  std::unique_ptr<boost::beast::websocket::stream<boost::beast::tcp_stream>> socket_;
  boost::beast::flat_buffer buffer_;
  boost::asio::steady_timer key_timer_;
  std::deque<std::string> outgoing_;
  std::unique_ptr<grolt_server::ScreenCopy> screen_;
  bool writing_ = false, stopping_ = false, playing_ = false, ended_ = false, paused_ = false;
  unsigned generation_ = 0;  // a socket's handlers that outlive it see a newer generation
  std::optional<Clock::time_point> pending_;  // a key sent, no change seen yet
  Clock::time_point first_key_time_{}, last_key_time_{};
  long keys_sent_ = 0;
};

// A watcher of one player's game: its delay is from the player's newest key
// to the first change it is shown after it.
class WatcherPage : public std::enable_shared_from_this<WatcherPage> {
 public:
  WatcherPage(boost::asio::io_context& io, HostAddress address, const PlayerPage& player, Tally& tally);
  void start();
  void stop();
  const grolt_server::ScreenCopy* screen() const { return screen_.get(); }

 private:
  void read_next();

  HostAddress address_;
  const PlayerPage& player_;
  Tally& tally_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer buffer_;
  std::unique_ptr<grolt_server::ScreenCopy> screen_;
  long keys_seen_ = 0;
  bool open_ = false, stopping_ = false;
};

}  // namespace grolt_load
