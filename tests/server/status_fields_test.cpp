// The lobby's numbers of a game, read from its status line as the game
// prints it, and nothing from a line that is not the status line.
#include "status_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace grolt_server {
namespace {

struct StatusCase {
  const char* line;
  std::optional<StatusFields> fields;
};

constexpr StatusCase status_cases[] = {
    {"Level: 1  Gold: 0      Hp: 12(12)  Str: 16(16)  Ac: 4   Exp: 1/0", StatusFields{1, 0, 12, 12}},
    {"Level: 12  Gold: 1234   Hp:  9(15)  Str: 18(18)  Ac: -1  Exp: 8/1500  Hungry", StatusFields{12, 1234, 9, 15}},
    {"Level: 3  Gold: 123456  Hp: 7(7)  Str: 3(16)  Ac: 10  Exp: 1/4  Faint", StatusFields{3, 123456, 7, 7}},
    {"Level: 2  Gold: 5      Hp: -3(104)  Str: 16(16)  Ac: 4   Exp: 1/0", StatusFields{2, 5, -3, 104}},
    {"Level: 1  Gold: 0      Hp: 12(12", std::nullopt},
    {"Level: 1  Hp: 12(12)", std::nullopt},
    {"[Press return to continue]", std::nullopt},
    {"", std::nullopt},
    {"Level: one  Gold: 0      Hp: 12(12)", std::nullopt},
    {" Level: 1  Gold: 0      Hp: 12(12)", std::nullopt},
};

TEST(StatusFields, AreReadFromTheStatusLineAndFromNothingElse) {
  for (const StatusCase& test : status_cases) {
    std::optional<StatusFields> read = read_status_fields(test.line);
    ASSERT_EQ(read.has_value(), test.fields.has_value()) << test.line;
    if (read) {
      EXPECT_TRUE(*read == *test.fields) << test.line;
    }
  }
}

}  // namespace
}  // namespace grolt_server
