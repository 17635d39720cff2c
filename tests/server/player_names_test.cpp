// The rules for account names (which are also the game's player names and
// folder names) and for passwords.
#include "player_names.h"

#include <gtest/gtest.h>

namespace grolt_server {
namespace {

// Checks the account rules through plain function calls, with no host or game running. Names and
// new passwords each give a fault value, `none` when accepted; the text functions turn faults into
// sentences, and folded_name gives the form in which names are compared.
struct NameCase {
  std::string name;
  NameFault fault;
};

TEST(player_names, a_name_is_one_to_twenty_letters_digits_dashes_and_underscores) {
  // Lengths 20 and 21 mark the limit. The null byte case passes its length, or the name would end
  // at "a" and be accepted. The "\xc3\x89" literal is split because d and e are hex digits and
  // would be read into the escape.
  const std::vector<NameCase> cases = {
      {"Ede", NameFault::none},
      {"a", NameFault::none},
      {"A-b_9", NameFault::none},
      {"-", NameFault::none},
      {std::string(20, 'z'), NameFault::none},
      {"", NameFault::empty},
      {std::string(21, 'z'), NameFault::too_long},
      {"Ede Bo", NameFault::bad_character},
      {"Ede.", NameFault::bad_character},
      {"..", NameFault::bad_character},
      {"a/b", NameFault::bad_character},
      {"?", NameFault::bad_character},
      {std::string("a\0b", 3), NameFault::bad_character},
      {"\xc3\x89"
       "de",
       NameFault::bad_character},
      {"Ede\n", NameFault::bad_character},
      // The game would ask on its screen for another name.
      {"dosuser", NameFault::reserved},
      {"DOSUSER", NameFault::reserved},
      {"dosuser1", NameFault::none},
  };
  for (const NameCase& named : cases) EXPECT_EQ(check_player_name(named.name), named.fault) << named.name;
}

TEST(player_names, every_fault_has_a_sentence) {
  for (NameFault fault : {NameFault::empty, NameFault::too_long, NameFault::bad_character, NameFault::reserved})
    EXPECT_FALSE(name_fault_text(fault).empty());
  EXPECT_TRUE(name_fault_text(NameFault::none).empty());
  EXPECT_FALSE(password_fault_text(PasswordFault::too_short).empty());
  EXPECT_FALSE(password_fault_text(PasswordFault::too_long).empty());
}

TEST(player_names, a_password_has_eight_to_256_characters_of_any_kind) {
  EXPECT_EQ(check_new_password("1234567"), PasswordFault::too_short);
  EXPECT_EQ(check_new_password(""), PasswordFault::too_short);
  EXPECT_EQ(check_new_password("12345678"), PasswordFault::none);
  // The explicit length keeps the leading null from making this an empty password, which would be
  // too short.
  EXPECT_EQ(check_new_password(std::string("\0\x01 \xff\xfe \t\n", 9)), PasswordFault::none);
  // The upper limit is inclusive: 256 passes, 257 does not.
  EXPECT_EQ(check_new_password(std::string(256, 'p')), PasswordFault::none);
  EXPECT_EQ(check_new_password(std::string(257, 'p')), PasswordFault::too_long);
}

TEST(player_names, names_are_compared_folded_to_lower_case) {
  // Only letters change; digits, dashes and underscores stay as they are.
  EXPECT_EQ(folded_name("EdE_-9"), "ede_-9");
  EXPECT_EQ(folded_name("ede"), folded_name("EDE"));
}

}  // namespace
}  // namespace grolt_server
