// What the load client reads of the host from /proc: its own CPU time and
// memory, and the memory of the games it runs (its child processes).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace grolt_load {

struct ProcessMemory {
  std::int64_t rss_kb = 0;
  std::int64_t pss_kb = 0;
};

// The host's own user and system time, in seconds (its children apart).
double own_cpu_seconds(pid_t pid);
// Resident and proportional set sizes of one process (0 when it is gone).
ProcessMemory memory_of(pid_t pid);
// The host's children: one grolt process per running game.
std::vector<pid_t> children_of(pid_t pid);
// The machine's load average over one minute.
double load_average();

// The q-quantile (0..1) of samples, in the samples' unit; 0 when empty.
double quantile(std::vector<double> samples, double q);

}  // namespace grolt_load
