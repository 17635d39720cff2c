#include "game_process.h"

#include "pseudo_terminal.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <csignal>
#include <system_error>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace grolt_server {

namespace asio = boost::asio;

namespace {

// Through the system call itself: this C library's header of it does not
// declare it for C++.
int open_process_fd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Keys a game does not read (it is busy, or stuck) are not kept without end.
constexpr std::size_t unread_input_bound = 64 * 1024;

}  // namespace

std::shared_ptr<GameProcess> GameProcess::start(asio::io_context& io, const LaunchPlan& plan, Handlers handlers) {
  PseudoTerminalChild child = start_in_pseudo_terminal(plan);
  int process_fd = open_process_fd(child.pid);
  if (process_fd < 0) {
    int error = errno;
    ::kill(-child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
    ::close(child.master);
    throw std::system_error(error, std::generic_category(), "cannot watch the game's process");
  }
  std::shared_ptr<GameProcess> process(
      new GameProcess(io, child.pid, child.master, process_fd, std::move(handlers)));
  process->read_output();
  process->wait_for_exit();
  return process;
}

GameProcess::GameProcess(asio::io_context& io, pid_t pid, int master, int process_fd, Handlers handlers)
    : pid_(pid), master_(io, master), process_(io, process_fd), kill_timer_(io), handlers_(std::move(handlers)) {}

// A game still running when its owner lets go of it is ended at once, so
// that no process and no zombie is left behind.
GameProcess::~GameProcess() {
  if (exited_) return;
  ::kill(-pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void GameProcess::read_output() {
  master_.async_read_some(asio::buffer(buffer_), [weak = weak_from_this()](boost::system::error_code error,
                                                                            std::size_t length) {
    std::shared_ptr<GameProcess> self = weak.lock();
    if (!self) return;
    if (length > 0 && self->handlers_.output) self->handlers_.output(std::string_view(self->buffer_.data(), length));
    if (!error && self->master_.is_open()) {
      self->read_output();
      return;
    }
    // EIO once the game and all it started have closed their terminal.
    self->output_ended_ = true;
    self->report_exit_when_done();
  });
}

void GameProcess::write(std::string_view bytes) {
  if (exited_ || hung_up_ || bytes.empty()) return;
  if (unwritten_bytes_ + bytes.size() > unread_input_bound) return;
  unwritten_.emplace_back(bytes);
  unwritten_bytes_ += bytes.size();
  if (!writing_) write_next();
}

void GameProcess::write_next() {
  writing_ = true;
  asio::async_write(master_, asio::buffer(unwritten_.front()),
                    [weak = weak_from_this()](boost::system::error_code error, std::size_t) {
                      std::shared_ptr<GameProcess> self = weak.lock();
                      if (!self) return;
                      if (error) {
                        self->unwritten_.clear();
                        self->unwritten_bytes_ = 0;
                        self->writing_ = false;
                        return;
                      }
                      self->unwritten_bytes_ -= self->unwritten_.front().size();
                      self->unwritten_.pop_front();
                      if (self->unwritten_.empty()) {
                        self->writing_ = false;
                      } else {
                        self->write_next();
                      }
                    });
}

void GameProcess::resize(int columns, int lines) {
  if (master_.is_open()) set_window_size(master_.native_handle(), columns, lines);
}

void GameProcess::hang_up(std::chrono::milliseconds grace, std::function<void()> killed) {
  if (exited_ || hung_up_) return;
  hung_up_ = true;
  ::kill(-pid_, SIGHUP);
  boost::system::error_code ignored;
  master_.close(ignored);
  output_ended_ = true;
  kill_timer_.expires_after(grace);
  kill_timer_.async_wait([weak = weak_from_this(), killed = std::move(killed)](boost::system::error_code error) {
    std::shared_ptr<GameProcess> self = weak.lock();
    if (!self || error || self->exited_) return;
    ::kill(-self->pid_, SIGKILL);
    if (killed) killed();
  });
}

void GameProcess::wait_for_exit() {
  process_.async_wait(asio::posix::stream_descriptor::wait_read,
                      [weak = weak_from_this()](boost::system::error_code error) {
                        std::shared_ptr<GameProcess> self = weak.lock();
                        if (!self || error) return;
                        self->reap();
                      });
}

void GameProcess::reap() {
  int status = 0;
  pid_t reaped;
  do {
    reaped = ::waitpid(pid_, &status, WNOHANG);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == 0) {
    wait_for_exit();
    return;
  }
  exited_ = true;
  exit_status_ = status;
  kill_timer_.cancel();
  boost::system::error_code ignored;
  process_.close(ignored);
  report_exit_when_done();
}

// The exit is told once the game is reaped and all it wrote before it left
// has been read, so its last screen is complete.
void GameProcess::report_exit_when_done() {
  if (!exited_ || !output_ended_ || exit_reported_) return;
  exit_reported_ = true;
  boost::system::error_code ignored;
  master_.close(ignored);
  std::function<void(int)> exited = handlers_.exited;
  if (exited) exited(exit_status_);
}

}  // namespace grolt_server
