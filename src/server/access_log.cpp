/*
 * Writes one line per call to standard error, led by the UTC time; address, method and path are
 * filtered first, so each stays one space-free field.
 */
#include "access_log.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace grolt_server {
namespace {

constexpr std::size_t most_logged_path = 200;

// A request's path may hold anything; the log gets only printable ASCII.
std::string printable(std::string_view text) {
  std::string shown;
  // Bytes above 126 fail whether char is signed or not: negative ones fall below the space, which
  // itself becomes '?'.
  for (char c : text.substr(0, most_logged_path)) shown += (c > ' ' && c < 127) ? c : '?';
  if (text.size() > most_logged_path) shown += "...";
  return shown;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  // The format yields 20 characters plus the null, which fits in 32.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

void log_request(std::string_view address, std::string_view method, std::string_view path, unsigned status) {
  std::fprintf(stderr, "%s %s %s %s %u\n", timestamp().c_str(), printable(address).c_str(), printable(method).c_str(),
               printable(path).c_str(), status);
}

void log_event(std::string_view address, std::string_view text) {
  std::fprintf(stderr, "%s %s %s\n", timestamp().c_str(), printable(address).c_str(), std::string(text).c_str());
}

}  // namespace grolt_server
