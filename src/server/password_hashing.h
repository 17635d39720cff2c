// Passwords are kept only as Argon2id hashes (libsodium's interactive cost),
// and compared in constant time by libsodium.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace grolt_server {

// Must be called once before any other routine of libsodium.
void start_sodium();

// Nothing when the system cannot spare the memory for the hash.
std::optional<std::string> hash_password(std::string_view password);
bool password_matches(const std::string& hash, std::string_view password);

}  // namespace grolt_server
