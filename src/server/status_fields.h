// The numbers a visitor of the lobby wants to see of a game in progress,
// read from the status line of the host's copy of its screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace grolt_server {

struct StatusFields {
  int level = 0;
  std::int64_t gold = 0;
  int hit_points = 0;
  int max_hit_points = 0;
  bool operator==(const StatusFields&) const = default;
};

// The fields of a status line ("Level: 3  Gold: 120    Hp: 9(12)  ..."), or
// nothing when the line is not one (the game shows another screen there).
std::optional<StatusFields> read_status_fields(std::string_view line);

}  // namespace grolt_server
