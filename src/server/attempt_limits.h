// Counts attempts (sign-ins, sign-ups) per address or account in the
// database, so a restart of the host does not open the gate again.
#pragma once

#include <chrono>
#include <string_view>

#include "database.h"
#include "unix_clock.h"

namespace grolt_server {

struct AttemptLimit {
  int most = 10;
  std::chrono::seconds window{60};
};

class AttemptLimits {
 public:
  AttemptLimits(Database& db, UnixClock clock) : db_(db), clock_(std::move(clock)) {}

  // True while fewer than limit.most attempts of this kind and key were
  // counted within limit.window.
  bool allows(std::string_view kind, std::string_view key, AttemptLimit limit);
  void count(std::string_view kind, std::string_view key);
  // Drops what no limit looks at any more.
  void forget_older_than(std::chrono::seconds age);

 private:
  Database& db_;
  UnixClock clock_;
};

}  // namespace grolt_server
