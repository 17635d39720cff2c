#include "combat/experience.h"

#include <cstdint>

#include "core/game_state.h"
#include "core/item_tables.h"
#include "core/random.h"
#include "display/message_line.h"

namespace {

constexpr int32_t LOWEST_STRENGTH = 3;
constexpr int32_t HIGHEST_STRENGTH = 31;

int32_t clamp_strength(int32_t strength) {
    if (strength < LOWEST_STRENGTH) return LOWEST_STRENGTH;
    if (strength > HIGHEST_STRENGTH) return HIGHEST_STRENGTH;
    return strength;
}

}  // namespace

void update_player_level() {
    combat_stats& stats = game.player.creature.stats;
    int passed = 0;
    while (passed < static_cast<int>(experience_thresholds.size()) &&
           experience_thresholds[static_cast<std::size_t>(passed)] <= stats.experience)
        ++passed;
    int new_level = passed + 1;
    int old_level = stats.level;
    stats.level = static_cast<int8_t>(new_level);
    if (new_level <= old_level) return;
    int gain = roll(new_level - old_level, 10);
    // The maximum is an 8-bit field; wrapping would make it negative and kill
    // the player at the next blow, so it stops at the largest value it holds.
    int raised = stats.max_hit_points + gain;
    stats.max_hit_points = static_cast<int8_t>(raised > INT8_MAX ? INT8_MAX : raised);
    stats.hit_points = static_cast<int16_t>(stats.hit_points + gain);
    if (stats.hit_points > stats.max_hit_points) stats.hit_points = stats.max_hit_points;
    show_message("welcome to level %d", new_level);
}

void gain_level() {
    combat_stats& stats = game.player.creature.stats;
    // At the top level there is no next threshold to reach.
    if (stats.level < 1 || stats.level > static_cast<int>(experience_thresholds.size())) return;
    stats.experience = experience_thresholds[static_cast<std::size_t>(stats.level - 1)] + 1;
    update_player_level();
}

void change_strength(int amount) {
    if (amount == 0) return;
    int32_t& strength = game.player.creature.stats.strength;
    strength = clamp_strength(strength + amount);
    // The peak never counts what rings of add strength lend.
    int32_t own = strength;
    for (entity* ring : {game.left_ring, game.right_ring})
        if (ring != nullptr && ring->item.kind == R_ADD_STRENGTH) own = clamp_strength(own - ring->item.ac_or_charges);
    if (own > game.peak_stats.strength) game.peak_stats.strength = own;
}

void adjust_strength_value(int32_t& strength, int amount) { strength = clamp_strength(strength + amount); }
