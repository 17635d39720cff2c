#include "pseudo_terminal.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace grolt_server {

namespace {

// The child's descriptors below this are the terminal and the lock; the
// parent keeps its own working descriptors above it, so none is overwritten.
constexpr int lowest_parent_fd = 10;
constexpr int inherited_target_fd = 3;

std::system_error system_failure(int error, const char* what) {
  return std::system_error(error, std::generic_category(), what);
}

// A descriptor of the parent's, moved above the child's fixed numbers.
int high_copy(int fd) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, lowest_parent_fd);
  if (copy < 0) throw system_failure(errno, "cannot copy a descriptor");
  return copy;
}

class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The argument and environment arrays of execve, made before the fork.
struct ExecArrays {
  std::vector<std::string> texts;
  std::vector<char*> argv, envp;

  explicit ExecArrays(const LaunchPlan& plan) {
    texts.push_back(plan.program.string());
    texts.insert(texts.end(), plan.arguments.begin(), plan.arguments.end());
    std::size_t argument_count = texts.size();
    texts.insert(texts.end(), plan.environment.begin(), plan.environment.end());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      (i < argument_count ? argv : envp).push_back(texts[i].data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }
};

void set_limit(int resource, long value) {
  if (value <= 0) return;
  rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  ::setrlimit(resource, &limit);
}

// Runs in the child between fork and exec: system calls only.
[[noreturn]] void become_game(const LaunchPlan& plan, const ExecArrays& exec, int inherited, int report) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);

  if (inherited >= 0) ::dup2(inherited, inherited_target_fd);
  int first_closed = inherited >= 0 ? inherited_target_fd + 1 : inherited_target_fd;
  ::close_range(first_closed, report - 1, 0);
  ::close_range(report + 1, ~0U, 0);

  set_limit(RLIMIT_CPU, plan.limits.cpu_seconds);
  set_limit(RLIMIT_FSIZE, plan.limits.file_size_bytes);
  set_limit(RLIMIT_NOFILE, plan.limits.open_files);
  set_limit(RLIMIT_AS, plan.limits.address_space_bytes);
  rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::umask(077);

  if (::chdir(plan.working_folder.c_str()) == 0) ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
  int error = errno;
  ssize_t ignored = ::write(report, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

PseudoTerminalChild start_in_pseudo_terminal(const LaunchPlan& plan) {
  ExecArrays exec(plan);
  OwnedFd inherited(plan.inherited_fd >= 0 ? high_copy(plan.inherited_fd) : -1);
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw system_failure(errno, "cannot make a pipe");
  OwnedFd report_read(pipe_ends[0]);
  OwnedFd report_write_low(pipe_ends[1]);
  OwnedFd report_write(high_copy(report_write_low.get()));
  ::close(report_write_low.release());

  winsize size{};
  size.ws_col = static_cast<unsigned short>(plan.columns);
  size.ws_row = static_cast<unsigned short>(plan.lines);
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw system_failure(errno, "cannot make a pseudo-terminal");
  if (pid == 0) become_game(plan, exec, inherited.get(), report_write.get());

  OwnedFd master_fd(master);
  ::close(report_write.release());
  int exec_error = 0;
  ssize_t got;
  do {
    got = ::read(report_read.get(), &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    ::waitpid(pid, nullptr, 0);
    throw system_failure(exec_error, "cannot start the game");
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  return {pid, master_fd.release()};
}

bool set_window_size(int master, int columns, int lines) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(lines);
  return ::ioctl(master, TIOCSWINSZ, &size) == 0;
}

}  // namespace grolt_server
