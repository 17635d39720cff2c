/*
 * Hashes and checks passwords with libsodium, which start_sodium must set up first.
 */
#include "password_hashing.h"

#include <sodium.h>

#include <stdexcept>

namespace grolt_server {

void start_sodium() {
  // A repeated call is harmless: sodium_init then returns 1.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::optional<std::string> hash_password(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return std::nullopt;
  // The text contains the salt and cost settings, so password_matches needs only this string.
  return std::string(hash);
}

bool password_matches(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace grolt_server
