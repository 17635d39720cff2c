/*
 * Reads and writes the accounts table with a statement prepared for each call and its values
 * bound, so a name or a hash never becomes part of the SQL.
 */
#include "accounts.h"

namespace grolt_server {

std::optional<Account> Accounts::create(std::string_view name, std::string_view password_hash) {
  Statement insert = db_.prepare("INSERT OR IGNORE INTO accounts (name, password_hash, created) VALUES (?, ?, ?)");
  insert.bind(1, name).bind(2, password_hash).bind(3, clock_()).run();
  // OR IGNORE turns a taken name into zero changed rows instead of an error, so the count is read
  // before another statement can replace it.
  if (db_.changes() == 0) return std::nullopt;
  return Account{db_.last_insert_id(), std::string(name)};
}

std::optional<StoredAccount> Accounts::find(std::string_view name) {
  Statement query = db_.prepare("SELECT id, name, password_hash FROM accounts WHERE name = ?");
  query.bind(1, name);
  if (!query.step()) return std::nullopt;
  return StoredAccount{{query.number(0), query.text(1)}, query.text(2)};
}

void Accounts::set_password_hash(std::int64_t account_id, std::string_view password_hash) {
  db_.prepare("UPDATE accounts SET password_hash = ? WHERE id = ?").bind(1, password_hash).bind(2, account_id).run();
}

}  // namespace grolt_server
