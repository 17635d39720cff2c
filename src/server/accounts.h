// The accounts table: names (unique regardless of case) and password hashes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database.h"
#include "unix_clock.h"

namespace grolt_server {

struct Account {
  std::int64_t id = 0;
  std::string name;  // as signed up
};

struct StoredAccount {
  Account account;
  std::string password_hash;
};

class Accounts {
 public:
  Accounts(Database& db, UnixClock clock) : db_(db), clock_(std::move(clock)) {}

  // Nothing when the name is taken, in any case.
  std::optional<Account> create(std::string_view name, std::string_view password_hash);
  std::optional<StoredAccount> find(std::string_view name);
  void set_password_hash(std::int64_t account_id, std::string_view password_hash);

 private:
  Database& db_;
  UnixClock clock_;
};

}  // namespace grolt_server
