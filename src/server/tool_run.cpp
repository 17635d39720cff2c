/*
 * Runs one child process, collects its output and error through two pipes, and reports how it
 * ended. run_tool prepares argv and envp before the fork, because the child may make only system
 * calls; become_tool then sets up descriptors, folder and limits and execs. The parent reads both
 * pipes against one deadline, kills the process group when the run is cut short, and waits for the
 * child before it returns.
 */
#include "tool_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace grolt_server {
namespace {

constexpr std::size_t most_error_bytes = 4096;
// A child that fails before or at exec exits with this, so the parent sees a finished run with
// status 127 and succeeded() is false.
constexpr int exec_failed_status = 127;

void set_limit(int resource, long value) {
  // Zero or less keeps the limit inherited from the host. Otherwise the soft and hard limits are
  // set alike.
  if (value <= 0) return;
  struct rlimit limit {};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(value);
  ::setrlimit(resource, &limit);
}

// In the child between fork and exec: system calls only.
[[noreturn]] void become_tool(const ToolPlan& plan, char* const* argv, char* const* envp, int null_fd, int out_fd,
                              int error_fd) {
  ::setpgid(0, 0);
  // The copies made by dup2 lose close-on-exec and survive into the tool; the originals, from 3
  // up, are closed next.
  if (::dup2(null_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(error_fd, 2) < 0) ::_exit(exec_failed_status);
  ::close_range(3, ~0U, 0);
  if (::chdir(plan.working_folder.c_str()) != 0) ::_exit(exec_failed_status);
  set_limit(RLIMIT_CPU, plan.limits.cpu_seconds);
  set_limit(RLIMIT_FSIZE, plan.limits.file_size_bytes);
  set_limit(RLIMIT_NOFILE, plan.limits.open_files);
  set_limit(RLIMIT_AS, plan.limits.address_space_bytes);
  struct rlimit no_core {};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::execve(plan.program.c_str(), argv, envp);
  ::_exit(exec_failed_status);
}

// The pointers lead into the strings themselves, so TEXTS must outlive the result and stay
// unchanged. execve needs the closing null.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what is there into TEXT (at most MOST bytes in all); false at the end
// of the pipe.
bool read_some(int fd, std::string& text, std::size_t most, bool& too_much) {
  char buffer[16384];
  ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  // With MOST 4096 and 4000 bytes held, a read of 500 keeps 96 and sets too_much; filling it
  // exactly does not. The surplus is read and dropped, so a tool with a long complaint does not
  // block on a full pipe.
  std::size_t room = most > text.size() ? most - text.size() : 0;
  if (static_cast<std::size_t>(got) > room) too_much = true;
  text.append(buffer, std::min(room, static_cast<std::size_t>(got)));
  return true;
}

// True when the process exits before the deadline.
bool waits_for_exit(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // A pidfd becomes readable when the process exits, which lets poll wait with a time limit. The
  // process is not reaped here, so its status is left for waitpid.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return true;  // then waitpid waits for it
  bool exited = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd gone{pidfd, POLLIN, 0};
    // Past the deadline the wait is 0, which still notices a process that has already exited.
    int ready = ::poll(&gone, 1, static_cast<int>(std::max<long>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    exited = ready > 0;
    break;
  }
  ::close(pidfd);
  return exited;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

struct Pipes {
  int out[2] = {-1, -1};
  int error[2] = {-1, -1};
  int null_fd = -1;
  ~Pipes() {
    for (int fd : {out[0], out[1], error[0], error[1], null_fd})
      if (fd >= 0) ::close(fd);
  }
};

}  // namespace

ToolResult run_tool(const ToolPlan& plan) {
  ToolResult result;
  std::vector<std::string> argument_texts = {plan.program.string()};
  argument_texts.insert(argument_texts.end(), plan.arguments.begin(), plan.arguments.end());
  std::vector<std::string> environment_texts = plan.environment;
  std::vector<char*> argv = pointers_to(argument_texts);
  std::vector<char*> envp = pointers_to(environment_texts);

  Pipes pipes;
  pipes.null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (pipes.null_fd < 0 || ::pipe2(pipes.out, O_CLOEXEC) != 0 || ::pipe2(pipes.error, O_CLOEXEC) != 0) {
    result.reason = std::string("cannot start the game: ") + std::strerror(errno);
    return result;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    result.reason = std::string("cannot start the game: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) become_tool(plan, argv.data(), envp.data(), pipes.null_fd, pipes.out[1], pipes.error[1]);
  ::setpgid(pid, pid);  // also here, so that the kill below cannot miss it
  ::close(pipes.out[1]);
  ::close(pipes.error[1]);
  // An open write end in the parent would keep the reads from ever seeing the end of the pipes.
  // The -1 keeps the destructor from closing the same numbers twice.
  pipes.out[1] = pipes.error[1] = -1;

  auto deadline = std::chrono::steady_clock::now() + plan.deadline;
  std::string errors;
  bool too_much = false, out_open = true, error_open = true, late = false;
  bool errors_cut = false;  // a long complaint is only cut short
  while ((out_open || error_open) && !too_much) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    // poll skips an entry whose descriptor is -1, so a pipe that has ended does not wake the loop
    // again and again.
    pollfd fds[2] = {{out_open ? pipes.out[0] : -1, POLLIN, 0}, {error_open ? pipes.error[0] : -1, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    // Testing for any event also catches a hang-up without data, where read returns 0 and marks
    // the pipe ended. After EINTR, revents is still zero and nothing is read.
    if (out_open && fds[0].revents != 0) out_open = read_some(pipes.out[0], result.output, plan.most_output_bytes, too_much);
    if (error_open && fds[1].revents != 0) error_open = read_some(pipes.error[0], errors, most_error_bytes, errors_cut);
  }
  // A tool that shut its output may still be running: it gets what is left
  // of the deadline.
  if (!out_open && !error_open && !waits_for_exit(pid, deadline)) late = true;
  // The negative pid reaches the whole group, including processes the tool started. After too much
  // output a pipe is still marked open, so that case is killed here too. The child is not yet
  // reaped, so its pid cannot have passed to another process.
  if (out_open || error_open || late) ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // late and too_much are tested before the status, or a run killed above would be reported as
  // stopped on signal 9 instead of by its cause.
  if (late) {
    result.reason = "the game took too long";
  } else if (too_much) {
    result.reason = "the game wrote more than expected";
  } else if (WIFEXITED(status)) {
    result.finished = true;
    result.status = WEXITSTATUS(status);
    result.reason = first_line(errors);
  } else {
    result.reason = "the game stopped on signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

}  // namespace grolt_server
