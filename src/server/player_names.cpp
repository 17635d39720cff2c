/*
 * Decides which names and passwords a new account may have, and words each fault for the page. The
 * checks return the first fault they meet, so a name that is both too long and badly spelt is only
 * called too long. folded_name gives the lower-case form by which the reserved names are compared
 * here.
 */
#include "player_names.h"

#include <array>

namespace grolt_server {
namespace {

bool is_name_character(char c) {
  // The ASCII ranges are spelt out, so no locale can widen them; without '.' and '/' a name cannot
  // lead out of its folder.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The game asks on its screen for another name when it is given this one,
// which a hosted game must never do.
constexpr std::array<std::string_view, 1> reserved_names = {"dosuser"};

}  // namespace

NameFault check_player_name(std::string_view name) {
  if (name.empty()) return NameFault::empty;
  if (name.size() > max_name_length) return NameFault::too_long;
  for (char c : name)
    if (!is_name_character(c)) return NameFault::bad_character;
  // Folding comes first, so "DosUser" is caught too; entries of reserved_names must therefore be
  // in lower case.
  std::string folded = folded_name(name);
  for (std::string_view reserved : reserved_names)
    if (folded == reserved) return NameFault::reserved;
  return NameFault::none;
}

PasswordFault check_new_password(std::string_view password) {
  // Both bounds are inclusive: sizes 8 and 256 pass, 7 and 257 do not.
  if (password.size() < min_password_length) return PasswordFault::too_short;
  if (password.size() > max_password_length) return PasswordFault::too_long;
  return PasswordFault::none;
}

std::string_view name_fault_text(NameFault fault) {
  switch (fault) {
    case NameFault::none:
      return "";
    case NameFault::empty:
      return "Please choose a name.";
    case NameFault::too_long:
      // The number is written out and must change together with max_name_length.
      return "A name has at most 20 characters.";
    case NameFault::bad_character:
      return "A name has only letters, digits, '-' and '_'.";
    case NameFault::reserved:
      return "That name cannot be used; please choose another.";
  }
  return "";
}

std::string_view password_fault_text(PasswordFault fault) {
  switch (fault) {
    case PasswordFault::none:
      return "";
    case PasswordFault::too_short:
      return "A password has at least 8 characters.";
    case PasswordFault::too_long:
      return "A password has at most 256 characters.";
  }
  return "";
}

std::string folded_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

}  // namespace grolt_server
