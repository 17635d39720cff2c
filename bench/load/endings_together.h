// The drill's endings at the same moment: players gather gold by playing,
// then a handful of them quit together, round after round, and the host's
// score list must hold every one of their results.
#pragma once

#include <filesystem>
#include <vector>

#include "load_pages.h"

namespace grolt_load {

struct EndingsDrill {
  int together = 0;                    // the games that end at one moment (0: no such drill)
  int rounds = 50;
  std::filesystem::path data_folder;  // the host's --data, whose score list is emptied each round
};

// The pages that gather gold are the accounts given (more than `together`,
// so that a round need not wait for the slowest). Prints a line per round
// and a "figures:" line; status 1 when a result was lost or the rounds could
// not be played.
int run_endings_together(const HostAddress& address, const std::vector<Account>& accounts,
                         const EndingsDrill& drill);

}  // namespace grolt_load
