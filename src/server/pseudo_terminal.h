// Starts a program under a new pseudo-terminal, in a session of its own,
// with exactly the environment, folder, descriptors and limits of its plan.
#pragma once

#include "game_launch.h"

#include <sys/types.h>

namespace grolt_server {

struct PseudoTerminalChild {
  pid_t pid = -1;
  int master = -1;  // non-blocking, close-on-exec; the caller owns it
};

// Throws std::system_error, also when the program cannot be executed (the
// child is reaped then).
PseudoTerminalChild start_in_pseudo_terminal(const LaunchPlan& plan);

// The game's terminal becomes that size; the kernel tells the game by SIGWINCH.
bool set_window_size(int master, int columns, int lines);

}  // namespace grolt_server
