/*
 * Runs the server binary as a child process for a test and follows it through a pipe for its
 * standard output, a log file for its standard error and a pidfd for its end. The constructor
 * starts the child on a port the system picks, then reads the pipe until the first line is
 * complete and takes the port from it. Signalling and waiting share the pid and the reaped flag,
 * so a pid that was already waited for is not signalled. The web folder and the logs lie beside
 * the data folder, where hosts started on the same folder share them.
 */
#include "host_under_test.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace grolt_server::testing {
namespace {

// Ends right where the port number begins, so the constructor can parse what follows; it has to
// match the server's wording exactly.
constexpr std::string_view listening_line = "grolt-server: listening on http://127.0.0.1:";

std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads what the pipe holds now, or waits for it until the deadline.
bool read_some(int fd, std::string& into, std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  pollfd ready{fd, POLLIN, 0};
  // A negative timeout would make poll wait without limit, so a passed deadline is sorted out
  // before the call.
  if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[4096];
  ssize_t got = ::read(fd, buffer, sizeof buffer);
  // Zero means that every writer has closed the pipe, so the end of the output and an error both
  // end the caller's loop.
  if (got <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  // The pid keeps test processes apart and the counter keeps folders within one process apart. An
  // earlier process may have had the same pid, hence the removal first.
  static int made = 0;
  path_ = std::filesystem::temp_directory_path() /
          ("grolt-host-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code does not throw for a file it cannot remove, which matters in a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_test_web_folder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "static");
  std::filesystem::create_directories(folder / "node_modules/@xterm/xterm/lib");
  std::filesystem::create_directories(folder / "node_modules/@xterm/xterm/css");
  std::ofstream(folder / "static/style.css") << test_style_sheet;
  std::ofstream(folder / "static/play.js") << "// the page's script\n";
  std::ofstream(folder / "node_modules/@xterm/xterm/lib/xterm.js") << "// xterm\n";
  std::ofstream(folder / "node_modules/@xterm/xterm/css/xterm.css") << ".xterm {}\n";
  // Lies in the web folder but outside static and node_modules.
  std::ofstream(folder / "secret.txt") << "not to be served\n";
}

HostUnderTest::HostUnderTest(const std::filesystem::path& data_folder, std::vector<std::string> options) {
  std::filesystem::path web = data_folder.parent_path() / "web";
  // A folder that is already there is left as it is, so files a test put in it survive a second
  // host.
  if (!std::filesystem::exists(web)) write_test_web_folder(web);
  static int started = 0;
  log_file_ = data_folder.parent_path() / ("host-log-" + std::to_string(++started) + ".txt");
  std::vector<std::string> arguments = {GROLT_SERVER_BINARY,  "--listen", "127.0.0.1:0", "--data",
                                        data_folder.string(), "--grolt",  GROLT_BINARY,  "--web",
                                        web.string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  // These pointers lead into the strings of arguments, which must not change or go away before
  // execv.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int output[2];
  // Close-on-exec keeps the original descriptors out of the server; the copies dup2 makes do not
  // inherit the flag and stay open as its output and error.
  if (::pipe2(output, O_CLOEXEC) != 0) return;
  int log = ::open(log_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(output[1]);
  ::close(log);
  output_fd_ = output[0];
  // A pidfd becomes readable when the process ends, which lets poll wait for that with a time
  // limit; waitpid has none.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  auto deadline = std::chrono::steady_clock::now() + host_deadline;
  // Ends at the first newline, at the deadline, or when the child dies and its end of the pipe
  // closes.
  while (output_.find('\n') == std::string::npos && read_some(output_fd_, output_, deadline)) {
  }
  std::size_t at = output_.find(listening_line);
  if (at != std::string::npos)
    port_ = static_cast<unsigned short>(std::stoi(output_.substr(at + listening_line.size())));
}

HostUnderTest::~HostUnderTest() {
  if (!reaped_ && pid_ > 0) {
    signal(SIGTERM);
    // SIGTERM gives the server a chance to stop by itself; SIGKILL follows only if it is still
    // running after the default wait.
    if (!wait_for_exit().exited) {
      signal(SIGKILL);
      wait_for_exit();
    }
  }
  if (output_fd_ >= 0) ::close(output_fd_);
  if (pidfd_ >= 0) ::close(pidfd_);
}

std::string HostUnderTest::output() const {
  while (read_some(output_fd_, output_, std::chrono::steady_clock::now())) {
  }
  return output_;
}

std::string HostUnderTest::log() const { return file_text(log_file_); }

void HostUnderTest::signal(int number) {
  // Once reaped, the pid may belong to another process.
  if (!reaped_ && pid_ > 0) ::kill(pid_, number);
}

HostExit HostUnderTest::wait_for_exit(std::chrono::steady_clock::duration deadline) {
  if (pid_ <= 0) return {};
  if (!reaped_) {
    pollfd gone{pidfd_, POLLIN, 0};
    int milliseconds = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count());
    // On a timeout nothing is reaped, so the caller can wait again later.
    if (::poll(&gone, 1, milliseconds) <= 0) return {};
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    // Follows the shell's convention: a child ended by SIGKILL, signal 9, gives 137. A 127 can
    // also mean that execv failed.
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return {true, exit_status_};
}

bool wait_for(const std::function<bool()>& happened, std::chrono::steady_clock::duration deadline) {
  auto give_up = std::chrono::steady_clock::now() + deadline;
  // The condition is tested before the clock, so it gets at least one try even with a deadline of
  // zero.
  while (!happened()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace grolt_server::testing
