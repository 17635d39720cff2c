// The game run as a tool by the pages (the score list, a recording made
// into an asciicast): a short process without a terminal, with a clean
// environment, the games' limits and a deadline, whose output is read back.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game_launch.h"

namespace grolt_server {

struct ToolPlan {
  std::filesystem::path program;
  std::vector<std::string> arguments;    // without the program's own name
  std::vector<std::string> environment;  // NAME=VALUE, and nothing else
  std::filesystem::path working_folder;
  ResourceLimits limits;
  std::chrono::milliseconds deadline{std::chrono::seconds(30)};
  // More standard output than this is no answer of the game's: the tool is
  // stopped.
  std::size_t most_output_bytes = 1 << 20;
};

struct ToolResult {
  bool finished = false;  // false: it did not start, ran too long or wrote too much
  int status = -1;        // the exit status, when it finished
  std::string output;     // its standard output
  std::string reason;     // its standard error's first line, or why it did not finish
  bool succeeded() const { return finished && status == 0; }
};

// Runs the tool to its end (blocking the calling thread, so not the one
// that serves the connections). Its standard input is /dev/null, it gets no
// other descriptor of the host's, and it runs in a process group of its own
// that is killed at the deadline.
ToolResult run_tool(const ToolPlan& plan);

}  // namespace grolt_server
