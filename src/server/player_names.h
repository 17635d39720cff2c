// The rules for account names and passwords. An account's name is also the
// game's player name and the name of the player's folder, so it is kept to
// letters, digits, '-' and '_'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace grolt_server {

inline constexpr std::size_t max_name_length = 20;
inline constexpr std::size_t min_password_length = 8;
inline constexpr std::size_t max_password_length = 256;

enum class NameFault { none, empty, too_long, bad_character, reserved };
enum class PasswordFault { none, too_short, too_long };

NameFault check_player_name(std::string_view name);
PasswordFault check_new_password(std::string_view password);

// A sentence for the sign-up page.
std::string_view name_fault_text(NameFault fault);
std::string_view password_fault_text(PasswordFault fault);

// Names are unique regardless of case: the folded form is the one compared.
std::string folded_name(std::string_view name);

}  // namespace grolt_server
