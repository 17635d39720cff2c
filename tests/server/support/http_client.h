// The tests' HTTP client: one request on a connection of its own, from any
// loopback address, within a deadline; and raw bytes for malformed requests.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grolt_server::testing {

struct HttpReply {
  int status = 0;                              // 0: no answer (refused, closed, or the deadline passed)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string header(const std::string& lower_name) const;
};

struct HttpCall {
  std::string method = "GET";
  std::string target = "/";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

HttpReply http_call(unsigned short port, const HttpCall& call, const std::string& from_address = "127.0.0.1",
                    std::chrono::steady_clock::duration deadline = std::chrono::seconds(30));

// Sends the bytes and returns what comes back until the host closes the
// connection (closed = true) or the deadline passes.
struct RawExchange {
  std::string reply;
  bool closed = false;
};
RawExchange raw_exchange(unsigned short port, std::string_view bytes,
                         std::chrono::steady_clock::duration deadline = std::chrono::seconds(30));

std::string form_body(const std::vector<std::pair<std::string, std::string>>& fields);
// "grolt_session=TOKEN" from a reply's Set-Cookie, for the next requests.
std::string session_cookie(const HttpReply& reply);

// A form posted as the host's own page would post it.
HttpReply post_form(unsigned short port, const std::string& target,
                    const std::vector<std::pair<std::string, std::string>>& fields, const std::string& cookie = "",
                    const std::string& origin = "");
// Signs up (or fails the test's expectations later): the session cookie.
std::string sign_up(unsigned short port, const std::string& name, const std::string& password);

}  // namespace grolt_server::testing
