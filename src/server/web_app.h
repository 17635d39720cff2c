// What the host answers to each HTTP request: the pages, the forms of the
// accounts, the static files. The transport (http_server) reads requests
// and writes these answers; the play socket has its own file.
#pragma once

#include <utility>  // Boost 1.74's awaitable needs std::exchange declared first.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/file.hpp>
#include <boost/beast/http.hpp>
#include <optional>
#include <string>

#include "accounts.h"
#include "attempt_limits.h"
#include "data_folder.h"
#include "server_options.h"
#include "sessions.h"
#include "signed_in_sockets.h"

namespace grolt_server {

class ArchiveSite;

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// An answer whose body may be a file of the host's, sent from the disk as
// it is read: a large file is never held whole while a slow client takes it.
struct Answer {
  Answer(Response plain) : response(std::move(plain)) {}  // every plain answer is one
  Answer(Response head, boost::beast::file body) : response(std::move(head)), body_file(std::move(body)) {}

  Response response;  // with body_file, its headers only
  std::optional<boost::beast::file> body_file;
};

struct Client {
  std::string address;
};

class Lobby;

class WebApp {
 public:
  WebApp(const ServerOptions& options, const DataFolder& data, Accounts& accounts, Sessions& sessions,
         AttemptLimits& limits, boost::asio::thread_pool& hashing)
      : options_(options), data_(data), accounts_(accounts), sessions_(sessions), limits_(limits), hashing_(hashing) {}

  boost::asio::awaitable<Answer> answer(const Request& request, const Client& client);
  // The front page shows the lobby's lists.
  void set_lobby(Lobby* lobby) { lobby_ = lobby; }
  // The score board and the archive, which main connects.
  void set_archive_site(ArchiveSite* site) { archive_site_ = site; }

  // The account of the request's session cookie.
  std::optional<Account> signed_in(const Request& request);
  // The request's Origin is the host's own (no cross-site form or socket).
  bool same_origin(const Request& request) const;
  // The stored form of the request's session token ("" without one).
  std::string session_of(const Request& request) const;
  // Play sockets end with the sign-in they were opened under.
  SignedInSockets& play_sockets() { return play_sockets_; }

 private:
  boost::asio::awaitable<Response> sign_up(const Request& request, const Client& client);
  boost::asio::awaitable<Response> sign_in(const Request& request, const Client& client);
  boost::asio::awaitable<Response> change_password(const Request& request, const Client& client);
  Response sign_out(const Request& request);
  Response get_page(const Request& request, std::string_view path);
  Response static_file(const Request& request, std::string_view path);
  // Without a public origin, a host on the loopback is reached by the
  // loopback's names only (no site whose name was pointed here).
  bool reached_by_own_name(const Request& request) const;
  // Checks the sign-in limits of an address and an account, and counts the attempt.
  bool sign_in_allowed(const Client& client, std::string_view name);
  std::string session_cookie(std::string_view token, bool remove) const;

  const ServerOptions& options_;
  const DataFolder& data_;
  Accounts& accounts_;
  Sessions& sessions_;
  AttemptLimits& limits_;
  boost::asio::thread_pool& hashing_;
  Lobby* lobby_ = nullptr;
  ArchiveSite* archive_site_ = nullptr;
  SignedInSockets play_sockets_;
};

// A plain answer with the page's headers; every answer passes
// add_security_headers on its way out.
Response page_response(const Request& request, boost::beast::http::status status, std::string body);
Response refusal(unsigned version, boost::beast::http::status status, std::string_view text);
void add_security_headers(Response& response);

}  // namespace grolt_server
