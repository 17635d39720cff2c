#include "pseudo_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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
constexpr int exec_failed_status = 127;
// The child runs a few system calls on it before exec; a guard page below
// stops an overflow from reaching anything else.
constexpr std::size_t child_stack_bytes = 64 * 1024;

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

// The argument and environment arrays of execve, made before the start.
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

struct Limit {
  int resource;
  rlimit value;
};

// A game past its CPU time is warned (SIGXCPU) and saves itself; only this
// much later does the kernel kill it.
constexpr rlim_t cpu_seconds_to_save = 10;

// Everything the child reads. It shares the parent's memory until exec, so
// it may neither allocate nor write there: all is made here, before it starts.
struct ChildPlan {
  char* const* argv;
  char* const* envp;
  const char* working_folder;
  int terminal, inherited, report;  // inherited is -1 for none
  Limit limits[5] = {};
  int limit_count = 0;
  sigset_t no_signals = {};
  struct sigaction standard {};

  ChildPlan(const LaunchPlan& plan, const ExecArrays& exec, int terminal_fd, int inherited_fd, int report_fd)
      : argv(exec.argv.data()), envp(exec.envp.data()), working_folder(plan.working_folder.c_str()),
        terminal(terminal_fd), inherited(inherited_fd), report(report_fd) {
    const std::pair<int, long> chosen[] = {
        {RLIMIT_CPU, plan.limits.cpu_seconds},
        {RLIMIT_FSIZE, plan.limits.file_size_bytes},
        {RLIMIT_NOFILE, plan.limits.open_files},
        {RLIMIT_AS, plan.limits.address_space_bytes},
    };
    for (auto [resource, value] : chosen) {
      if (value <= 0) continue;  // zero: as the host has it
      rlim_t soft = static_cast<rlim_t>(value);
      add_limit(resource, soft, resource == RLIMIT_CPU ? soft + cpu_seconds_to_save : soft);
    }
    add_limit(RLIMIT_CORE, 0, 0);
    sigemptyset(&no_signals);
    standard.sa_handler = SIG_DFL;
  }

  void add_limit(int resource, rlim_t soft, rlim_t hard) { limits[limit_count++] = {resource, {soft, hard}}; }
};

// The master's end, non-blocking and close-on-exec from the start, so that
// no other program the host starts inherits it.
int open_master() {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) throw system_failure(errno, "cannot make a pseudo-terminal");
  return master;
}

// The game's end, opened here so that only system calls are left to the child.
int open_terminal(int master, int columns, int lines) {
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
    throw system_failure(errno, "cannot make a pseudo-terminal");
  OwnedFd terminal(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (terminal.get() < 0) throw system_failure(errno, "cannot make a pseudo-terminal");
  if (!set_window_size(master, columns, lines)) throw system_failure(errno, "cannot size the pseudo-terminal");
  return high_copy(terminal.get());
}

class ChildStack {
 public:
  ChildStack() {
    memory_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory_ == MAP_FAILED) throw system_failure(errno, "cannot make the game's stack");
    if (::mprotect(memory_, guard_size(), PROT_NONE) != 0) {
      int error = errno;
      ::munmap(memory_, size_);
      throw system_failure(error, "cannot make the game's stack");
    }
  }
  ~ChildStack() { ::munmap(memory_, size_); }
  ChildStack(const ChildStack&) = delete;
  ChildStack& operator=(const ChildStack&) = delete;
  void* top() const { return static_cast<char*>(memory_) + size_; }

 private:
  static std::size_t guard_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }
  std::size_t size_ = child_stack_bytes + guard_size();
  void* memory_;
};

// The errno of the step that failed goes to the parent, which reaps us.
// Both routines of the child are left out of AddressSanitizer's checks:
// they would write its shadow memory, which is the host's until exec.
[[noreturn, gnu::no_sanitize_address]] void report_failure(int report) {
  ssize_t ignored = ::write(report, &errno, sizeof errno);
  (void)ignored;
  ::_exit(exec_failed_status);
}

// Runs in the child until exec, on its own stack: system calls only. Its
// descriptors, folder, umask, limits and handlers are its own (none of
// CLONE_FILES, CLONE_FS, CLONE_SIGHAND), only the memory is shared.
[[gnu::no_sanitize_address]] int become_game(void* argument) {
  const ChildPlan& plan = *static_cast<const ChildPlan*>(argument);
  // Every signal is still blocked, as the parent left it: no handler of the
  // host may run here, so they are all reset before any is let through.
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &plan.standard, nullptr);
  ::sigprocmask(SIG_SETMASK, &plan.no_signals, nullptr);

  if (::setsid() < 0 || ::ioctl(plan.terminal, TIOCSCTTY, 0) != 0) report_failure(plan.report);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::dup2(plan.terminal, fd) < 0) report_failure(plan.report);
  }
  if (plan.inherited >= 0 && ::dup2(plan.inherited, inherited_target_fd) < 0) report_failure(plan.report);
  // The host's other descriptors are only marked: the exec closes them after
  // it has let the host go on, which then need not wait while thousands of
  // them (a busy host's) are closed here.
  int first_closed = plan.inherited >= 0 ? inherited_target_fd + 1 : inherited_target_fd;
  ::close_range(first_closed, plan.report - 1, CLOSE_RANGE_CLOEXEC);
  ::close_range(plan.report + 1, ~0U, CLOSE_RANGE_CLOEXEC);

  for (int i = 0; i < plan.limit_count; ++i) ::setrlimit(plan.limits[i].resource, &plan.limits[i].value);
  ::umask(077);
  if (::chdir(plan.working_folder) == 0) ::execve(plan.argv[0], plan.argv, plan.envp);
  report_failure(plan.report);
}

// CLONE_VM|CLONE_VFORK: the child borrows the host's memory instead of a
// copy of it (which costs the host's page tables at every start), and the
// parent waits until the child has exec'd or left.
pid_t start_child(ChildPlan& plan) {
  ChildStack stack;
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  pid_t pid = ::clone(become_game, stack.top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) throw system_failure(error, "cannot start the game's process");
  return pid;
}

}  // namespace

PseudoTerminalChild start_in_pseudo_terminal(const LaunchPlan& plan) {
  ExecArrays exec(plan);
  OwnedFd master(open_master());
  OwnedFd terminal(open_terminal(master.get(), plan.columns, plan.lines));
  OwnedFd inherited(plan.inherited_fd >= 0 ? high_copy(plan.inherited_fd) : -1);
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw system_failure(errno, "cannot make a pipe");
  OwnedFd report_read(pipe_ends[0]);
  OwnedFd report_write_low(pipe_ends[1]);
  OwnedFd report_write(high_copy(report_write_low.get()));
  ::close(report_write_low.release());

  ChildPlan child(plan, exec, terminal.get(), inherited.get(), report_write.get());
  pid_t pid = start_child(child);

  // The child has exec'd or left by now: the report is its errno, or nothing.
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
  return {pid, master.release()};
}

bool set_window_size(int master, int columns, int lines) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(lines);
  return ::ioctl(master, TIOCSWINSZ, &size) == 0;
}

}  // namespace grolt_server
