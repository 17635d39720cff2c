/*
 * Opens, looks up and deletes sign-in sessions in the sessions table. open hands out a random
 * token and stores only its hash; find, close and close_others run the caller's token through
 * token_hash and match rows by the result. Expiry is compared with clock_ at each lookup, so
 * forget_expired only removes rows that find already refuses.
 */
#include "sessions.h"

#include <sodium.h>

namespace grolt_server {
namespace {

constexpr std::size_t token_bytes = 32;
constexpr int token_variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

}  // namespace

std::string token_hash(std::string_view token) {
  // 32 bytes encode to 43 characters without padding; the macro also counts the closing NUL (44),
  // hence the - 1.
  if (token.size() != sodium_base64_ENCODED_LEN(token_bytes, token_variant) - 1) return {};
  unsigned char bytes[token_bytes];
  std::size_t length = 0;
  if (sodium_base642bin(bytes, sizeof bytes, token.data(), token.size(), nullptr, &length, nullptr, token_variant) !=
          0 ||
      length != token_bytes)
    return {};
  unsigned char hash[crypto_generichash_BYTES];
  // The hash covers the decoded bytes rather than the text and uses no key, so one token gives the
  // same row key each time.
  crypto_generichash(hash, sizeof hash, bytes, sizeof bytes, nullptr, 0);
  return std::string(reinterpret_cast<const char*>(hash), sizeof hash);
}

std::string Sessions::open(std::int64_t account_id) {
  unsigned char bytes[token_bytes];
  randombytes_buf(bytes, sizeof bytes);
  char text[sodium_base64_ENCODED_LEN(token_bytes, token_variant)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, token_variant);
  sodium_memzero(bytes, sizeof bytes);
  std::string token(text);
  std::int64_t now = clock_();
  db_.prepare("INSERT INTO sessions (token_hash, account_id, created, expires) VALUES (?, ?, ?, ?)")
      .bind_blob(1, token_hash(token))
      .bind(2, account_id)
      .bind(3, now)
      .bind(4, now + lifetime_.count())
      .run();
  return token;
}

std::optional<Account> Sessions::find(std::string_view token) {
  std::string hash = token_hash(token);
  if (hash.empty()) return std::nullopt;
  Statement query = db_.prepare(
      "SELECT accounts.id, accounts.name FROM sessions JOIN accounts ON accounts.id = sessions.account_id "
      "WHERE sessions.token_hash = ? AND sessions.expires > ?");
  // With a lifetime of 60, a session opened at 1000 is found at 1059 and refused at 1060, the
  // second from which forget_expired deletes it.
  query.bind_blob(1, hash).bind(2, clock_());
  if (!query.step()) return std::nullopt;
  return Account{query.number(0), query.text(1)};
}

void Sessions::close(std::string_view token) {
  std::string hash = token_hash(token);
  if (hash.empty()) return;
  db_.prepare("DELETE FROM sessions WHERE token_hash = ?").bind_blob(1, hash).run();
}

void Sessions::close_others(std::int64_t account_id, std::string_view keep_token) {
  db_.prepare("DELETE FROM sessions WHERE account_id = ? AND token_hash != ?")
      .bind(1, account_id)
      .bind_blob(2, token_hash(keep_token))
      .run();
}

void Sessions::forget_expired() { db_.prepare("DELETE FROM sessions WHERE expires <= ?").bind(1, clock_()).run(); }

}  // namespace grolt_server
