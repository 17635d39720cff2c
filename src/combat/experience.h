// Experience levels and strength.
#pragma once

#include <array>
#include <cstdint>

// Entry i starts level i + 2: 40 experience passes three entries, giving level 4. Keep the values
// ascending.
constexpr std::array<int32_t, 19> experience_thresholds = {
    10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10240, 20480,
    40920, 81920, 163840, 327680, 655360, 1310720, 2621440,
};

void update_player_level();
void gain_level();
void change_strength(int amount);
void adjust_strength_value(int32_t& strength, int amount);
