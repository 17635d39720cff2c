// One running game: its pseudo-terminal's master side read and written
// asynchronously, its exit noticed through a process descriptor, its
// hang-up, and the kill of a game that does not leave after one.
#pragma once

#include "game_launch.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace grolt_server {

class GameProcess : public std::enable_shared_from_this<GameProcess> {
 public:
  struct Handlers {
    std::function<void(std::string_view bytes)> output;
    // The game has exited and is reaped; status as waitpid gives it.
    std::function<void(int status)> exited;
  };

  // Starts the plan's program; throws std::system_error when it cannot.
  static std::shared_ptr<GameProcess> start(boost::asio::io_context& io, const LaunchPlan& plan, Handlers handlers);
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Bytes typed into the game. Beyond a bound of bytes the game has not
  // read yet, more are dropped.
  void write(std::string_view bytes);
  void resize(int columns, int lines);
  // SIGHUP to the game's process group and its terminal closed, so the game
  // saves itself; after grace, SIGKILL and killed() is called.
  void hang_up(std::chrono::milliseconds grace, std::function<void()> killed);

  pid_t pid() const { return pid_; }

 private:
  GameProcess(boost::asio::io_context& io, pid_t pid, int master, int process_fd, Handlers handlers);
  void read_output();
  void write_next();
  void wait_for_exit();
  void reap();
  void report_exit_when_done();

  pid_t pid_;
  boost::asio::posix::stream_descriptor master_;
  boost::asio::posix::stream_descriptor process_;
  boost::asio::steady_timer kill_timer_;
  Handlers handlers_;
  // A pseudo-terminal's read never returns more than 4 KB, and the host
  // keeps one buffer for every game.
  std::array<char, 4 * 1024> buffer_{};
  std::deque<std::string> unwritten_;
  std::size_t unwritten_bytes_ = 0;
  bool writing_ = false;
  bool hung_up_ = false;
  bool exited_ = false;
  bool output_ended_ = false;
  bool exit_reported_ = false;
  int exit_status_ = 0;
};

}  // namespace grolt_server
