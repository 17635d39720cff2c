// The start of a program under its own pseudo-terminal, seen from outside:
// what the program holds (session, controlling terminal, descriptors,
// signals), what the host keeps, and the starts that fail.
#include "pseudo_terminal.h"

#include "support/game_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace grolt_server::testing {
namespace {

bool no_child_left() {
  int status;
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

// A program started under a pseudo-terminal; killed and reaped if the test
// leaves it running.
class TerminalRun {
 public:
  explicit TerminalRun(const LaunchPlan& plan) : child_(start_in_pseudo_terminal(plan)) {}
  ~TerminalRun() {
    if (!reaped_) {
      ::kill(-child_.pid, SIGKILL);
      ::waitpid(child_.pid, nullptr, 0);
    }
    ::close(child_.master);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  pid_t pid() const { return child_.pid; }
  int master() const { return child_.master; }

  // Reads the program's output until it holds the text, or the deadline.
  bool wait_for(const std::string& text) {
    while (output.find(text) == std::string::npos) {
      if (!read_some()) return false;
    }
    return true;
  }

  // Reads the program's output until it has closed its terminal.
  bool read_to_end() {
    while (read_some()) {
    }
    return ended_;
  }

  int exit_status() {
    int status = -1;
    ::waitpid(child_.pid, &status, 0);
    reaped_ = true;
    return status;
  }

  std::string output;

 private:
  // False at the end of the output (EIO once the program has closed its
  // terminal) or at the deadline.
  bool read_some() {
    while (std::chrono::steady_clock::now() < give_up_) {
      pollfd ready{child_.master, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char bytes[4096];
      ssize_t got = ::read(child_.master, bytes, sizeof bytes);
      if (got > 0) {
        output.append(bytes, static_cast<std::size_t>(got));
        return true;
      }
      ended_ = true;
      return false;
    }
    return false;
  }

  PseudoTerminalChild child_;
  std::chrono::steady_clock::time_point give_up_ = std::chrono::steady_clock::now() + event_deadline;
  bool reaped_ = false, ended_ = false;
};

class PseudoTerminalTest : public ::testing::Test {
 protected:
  LaunchPlan plan_for(const std::filesystem::path& program, std::vector<std::string> arguments = {}) {
    LaunchPlan plan;
    plan.program = program;
    plan.arguments = std::move(arguments);
    plan.environment = {"PATH=/usr/bin:/bin"};
    plan.working_folder = folder.path();
    return plan;
  }

  TemporaryFolder folder;
};

// The fields of /proc/PID/stat after the command's name.
std::vector<std::string> stat_fields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream after_name(text.substr(text.rfind(')') + 2));
  std::vector<std::string> fields;
  for (std::string field; after_name >> field;) fields.push_back(field);
  return fields;
}

std::set<int> open_descriptors(pid_t pid) {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    fds.insert(std::stoi(entry.path().filename().string()));
  return fds;
}

TEST_F(PseudoTerminalTest, TheProgramLeadsASessionWhoseTerminalIsItsOwnAndHoldsNoDescriptorOfTheHost) {
  std::filesystem::path lock_path = folder.path() / "lock";
  std::ofstream(lock_path) << "";
  int lock = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
  // Descriptors of the host's, low and high, that nothing marked close-on-exec.
  int low_file = ::open("/dev/null", O_RDONLY);
  int high_file = ::fcntl(low_file, F_DUPFD, 900);
  ASSERT_GE(high_file, 900);
  LaunchPlan plan = plan_for("/bin/sh", {"-c", "echo ready; read answer"});
  plan.inherited_fd = lock;
  TerminalRun run(plan);
  ::close(low_file);
  ::close(high_file);
  ::close(lock);
  ASSERT_TRUE(run.wait_for("ready")) << run.output;

  // After the name: state, parent, process group, session, terminal, its foreground group.
  std::vector<std::string> fields = stat_fields(run.pid());
  ASSERT_GE(fields.size(), 6u);
  std::string pid = std::to_string(run.pid());
  EXPECT_EQ(fields[2], pid) << "process group";
  EXPECT_EQ(fields[3], pid) << "session";
  EXPECT_EQ(fields[5], pid) << "foreground process group of its terminal";
  struct stat input {};
  ASSERT_EQ(::stat(("/proc/" + pid + "/fd/0").c_str(), &input), 0);
  EXPECT_EQ(std::stoul(fields[4]), input.st_rdev) << "the controlling terminal is not its input";
  unsigned int terminal_number = 0;
  ASSERT_EQ(::ioctl(run.master(), TIOCGPTN, &terminal_number), 0);
  EXPECT_EQ(minor(input.st_rdev), terminal_number) << "the host's master is not the program's terminal";

  EXPECT_EQ(open_descriptors(run.pid()), (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + pid + "/fd/3"), lock_path);
  EXPECT_TRUE(::fcntl(run.master(), F_GETFL) & O_NONBLOCK);
  EXPECT_TRUE(::fcntl(run.master(), F_GETFD) & FD_CLOEXEC);

  ASSERT_EQ(::write(run.master(), "\r", 1), 1);
  int status = run.exit_status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The hexadecimal mask of a "Sig...:" line of /proc/self/status as the program saw it.
std::string signal_mask(const std::string& status, const std::string& label) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(label + ":")) return line.substr(label.size() + 2, 16);
  }
  return "(no " + label + ")";
}

TEST_F(PseudoTerminalTest, SignalsReachTheProgramAtTheirDefaultsAndTheHostKeepsItsMask) {
  // A host that blocks some signals in the starting thread and ignores others.
  sigset_t host_mask, before;
  sigemptyset(&host_mask);
  sigaddset(&host_mask, SIGUSR1);
  sigaddset(&host_mask, SIGTERM);
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, &host_mask, &before), 0);
  struct sigaction ignore {}, old_pipe {}, old_hang_up {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  ::sigaction(SIGHUP, &ignore, &old_hang_up);

  std::string status;
  sigset_t after;
  {
    TerminalRun run(plan_for("/bin/cat", {"/proc/self/status"}));
    int asked = ::pthread_sigmask(SIG_SETMASK, &before, &after);
    ::sigaction(SIGPIPE, &old_pipe, nullptr);
    ::sigaction(SIGHUP, &old_hang_up, nullptr);
    ASSERT_EQ(asked, 0);
    ASSERT_TRUE(run.read_to_end()) << run.output;
    status = run.output;
  }
  EXPECT_EQ(signal_mask(status, "SigBlk"), "0000000000000000");
  EXPECT_EQ(signal_mask(status, "SigIgn"), "0000000000000000");
  for (int signal = 1; signal < NSIG; ++signal)
    EXPECT_EQ(sigismember(&after, signal), sigismember(&host_mask, signal)) << "signal " << signal;
}

struct FailedStartCase {
  const char* what;
  const char* program;  // in the test's folder
  const char* folder;   // the working folder, in the test's folder
  int error;
};

const FailedStartCase failed_start_cases[] = {
    {"a missing program", "no-such-program", ".", ENOENT},
    {"a program that may not be run", "not-executable", ".", EACCES},
    {"a missing working folder", "/bin/true", "no-such-folder", ENOENT},
};

TEST_F(PseudoTerminalTest, AStartThatFailsThrowsItsErrorAndLeavesNoChild) {
  std::ofstream(folder.path() / "not-executable") << "#!/bin/sh\n";
  for (const FailedStartCase& failed : failed_start_cases) {
    LaunchPlan plan = plan_for(folder.path() / failed.program);
    plan.working_folder = folder.path() / failed.folder;
    try {
      PseudoTerminalChild child = start_in_pseudo_terminal(plan);
      ::close(child.master);
      ::waitpid(child.pid, nullptr, 0);
      ADD_FAILURE() << failed.what << " started";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code().value(), failed.error) << failed.what;
    }
    EXPECT_TRUE(no_child_left()) << failed.what;
  }
}

}  // namespace
}  // namespace grolt_server::testing
