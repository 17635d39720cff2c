/*
 * Reads process and machine figures from the text files under /proc, so a process that has ended
 * gives zeros or drops out of the list of children. CPU time and the child list share one parser
 * of the stat line, memory sizes are looked up by label, and quantile works on samples the caller
 * gathered.
 */
#include "host_figures.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace grolt_load {
namespace {

// The fields after the command's closing parenthesis, so that a command
// with blanks in its name cannot shift them.
std::vector<std::string> stat_fields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::size_t close = line.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  // Two characters are skipped, the parenthesis and the blank after it, so fields[0] is the state
  // and fields[1] the parent's id.
  std::istringstream rest(line.substr(close + 2));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

std::int64_t field_kb(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, name.size(), name) != 0) continue;
    // stoll skips the blanks after the label and stops at the unit, so "VmRSS:   5120 kB" gives
    // 5120.
    return std::stoll(line.substr(name.size()));
  }
  return 0;
}

}  // namespace

double own_cpu_seconds(pid_t pid) {
  std::vector<std::string> fields = stat_fields(pid);
  // utime and stime are the 14th and 15th fields of the line, 12th and 13th after the name.
  if (fields.size() < 13) return 0;
  double ticks = std::stod(fields[11]) + std::stod(fields[12]);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

ProcessMemory memory_of(pid_t pid) {
  std::string folder = "/proc/" + std::to_string(pid);
  return {field_kb(folder + "/status", "VmRSS:"), field_kb(folder + "/smaps_rollup", "Pss:")};
}

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::vector<std::string> fields = stat_fields(std::stoi(name));
    if (fields.size() > 1 && std::stoi(fields[1]) == pid) children.push_back(std::stoi(name));
  }
  return children;
}

double load_average() {
  std::ifstream in("/proc/loadavg");
  double one_minute = 0;
  in >> one_minute;
  return one_minute;
}

double quantile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  // Adding 0.5 rounds to the nearest rank: for five samples and q 0.99 that is 4.46, cut to 4, the
  // largest.
  std::size_t rank = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
  std::nth_element(samples.begin(), samples.begin() + static_cast<long>(rank), samples.end());
  return samples[rank];
}

}  // namespace grolt_load
