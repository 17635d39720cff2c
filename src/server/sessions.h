// Signed-in sessions. A session's token (256 random bits, base64url) lives
// only in the player's cookie; the database keeps its BLAKE2b hash, so a
// copy of the database opens no session.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "accounts.h"
#include "database.h"
#include "unix_clock.h"

namespace grolt_server {

inline constexpr std::string_view session_cookie_name = "grolt_session";

class Sessions {
 public:
  Sessions(Database& db, UnixClock clock, std::chrono::seconds lifetime)
      : db_(db), clock_(std::move(clock)), lifetime_(lifetime) {}

  // A new session's token.
  std::string open(std::int64_t account_id);
  // The account of a token whose session is open and not expired.
  std::optional<Account> find(std::string_view token);
  void close(std::string_view token);
  // Every session of the account but the one of keep_token (a changed
  // password ends the others).
  void close_others(std::int64_t account_id, std::string_view keep_token);
  void forget_expired();

 private:
  Database& db_;
  UnixClock clock_;
  std::chrono::seconds lifetime_;
};

// The stored form of a token; empty for text that cannot be a token.
std::string token_hash(std::string_view token);

}  // namespace grolt_server
