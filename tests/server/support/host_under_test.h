// The real grolt-server, run by a test: a data folder of its own, any free
// port (the host prints the one it got), the real game. The host's access
// log goes to a file the test can read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace grolt_server::testing {

// Long enough for a sanitized host on a busy machine; a test that waits
// this long has failed.
constexpr std::chrono::seconds host_deadline{30};

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct HostExit {
  bool exited = false;  // false: still running at the deadline
  int status = -1;      // the exit status, or 128 + the signal
};

class HostUnderTest {
 public:
  // Starts the host on data_folder with these options besides --listen,
  // --data, --grolt and --web.
  // The web folder is data_folder's sibling "web".
  HostUnderTest(const std::filesystem::path& data_folder, std::vector<std::string> options = {});
  ~HostUnderTest();
  HostUnderTest(const HostUnderTest&) = delete;
  HostUnderTest& operator=(const HostUnderTest&) = delete;

  bool listening() const { return port_ != 0; }
  unsigned short port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string host_header() const { return "127.0.0.1:" + std::to_string(port_); }
  // Everything the host wrote to its standard output and error so far.
  std::string output() const;
  std::string log() const;

  void signal(int number);
  HostExit wait_for_exit(std::chrono::steady_clock::duration deadline = host_deadline);

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  unsigned short port_ = 0;
  int output_fd_ = -1;
  mutable std::string output_;
  std::filesystem::path log_file_;
  bool reaped_ = false;
  int exit_status_ = -1;
};

// The test's own web folder (a style sheet, a script, xterm's two files),
// which the tests of the static files read back.
void write_test_web_folder(const std::filesystem::path& folder);
inline constexpr const char* test_style_sheet = "body { color: #ccc; }\n";

// Polls for a condition of the file system (a save written): the event is
// a file, which gives no notice of its own.
bool wait_for(const std::function<bool()>& happened, std::chrono::steady_clock::duration deadline = host_deadline);

}  // namespace grolt_server::testing
