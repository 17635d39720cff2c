// The time the database keeps, in seconds since 1970; a test hands in a
// clock of its own to see expiry and limits without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace grolt_server {

using UnixClock = std::function<std::int64_t()>;

inline std::int64_t unix_seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace grolt_server
