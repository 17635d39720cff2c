// The tests' one way to wait for an event on an io_context: run its
// handlers until the event has happened, or give up at a deadline.
#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>

namespace grolt_server::testing {

// Long enough for a sanitized game on a busy machine; a test that waits this
// long has failed.
constexpr std::chrono::seconds event_deadline{30};

// False when the event did not happen within the deadline.
inline bool run_until(boost::asio::io_context& io, const std::function<bool()>& happened,
                      std::chrono::steady_clock::duration deadline = event_deadline) {
  auto give_up = std::chrono::steady_clock::now() + deadline;
  while (!happened()) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    io.restart();
    io.run_one_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace grolt_server::testing
